#!/usr/bin/env python3
"""Reads Gerber files with three independent readers and fails unless all
three read each file cleanly and alike.

  check_gerber.py [-v] PATH...     files, or folders searched for *.gbr

The readers are gerbv (its RS-274X export of what it read) and the two npm
readers of tests/package.json (through read_gerber.js). A file fails when
any reader reports an error or a warning (gerbv: anything on its standard
error), when a flash or stroke uses an aperture that is not defined, or
when the readers disagree on the number of flashes or strokes or on the box
around the flash points and stroke ends by more than 0.001 inch.

Exit status: 0 all files read alike; 1 a file failed, or a reader is
missing while running as root; 77 a reader is missing otherwise (the check
is skipped, not passed); 2 wrong usage.
"""
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

SKIPPED = 77
TOLERANCE = 0.001  # inch
HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
READERS = ["gerber-parser", "@tracespace/parser"]


def missing_tools():
    """Names of what is needed and not installed."""
    missing = []
    if not shutil.which("gerbv"):
        missing.append("gerbv (Debian package gerbv)")
    if not shutil.which("node"):
        missing.append("node (Debian package nodejs)")
    with open(os.path.join(TESTS, "package.json")) as f:
        pinned = json.load(f)["dependencies"]
    for name in READERS:
        installed = os.path.join(TESTS, "node_modules", name, "package.json")
        version = None
        if os.path.exists(installed):
            with open(installed) as f:
                version = json.load(f).get("version")
        if version != pinned[name]:
            missing.append("npm package %s %s (npm ci in tests/)" % (name, pinned[name]))
    return missing


def gerber_files(paths):
    files = []
    for path in paths:
        if os.path.isdir(path):
            for root, _, names in os.walk(path):
                files += [os.path.join(root, n) for n in names if n.endswith(".gbr")]
        else:
            files.append(path)
    # A name that is not a regular file (a test may link one to a device)
    # holds no plot to read.
    return sorted(f for f in files if os.path.isfile(f))


class Image:
    """What one reader made of one file."""

    def __init__(self, reader):
        self.reader = reader
        self.findings = []
        self.flashes = 0
        self.strokes = 0
        self.bbox = None

    def extend(self, x, y):
        if self.bbox is None:
            self.bbox = [x, y, x, y]
        else:
            self.bbox = [min(self.bbox[0], x), min(self.bbox[1], y),
                         max(self.bbox[2], x), max(self.bbox[3], y)]


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def read_export(image, text):
    """Counts gerbv's RS-274X export: every stroke and flash with both
    coordinates, in its own coordinate format and units."""
    fs = re.search(r"%FSLAX(\d)(\d)Y\d\d\*%", text)
    if not fs:
        image.findings.append("gerbv's export has no coordinate format")
        return
    scale = 10.0 ** int(fs.group(2))
    if "%MOMM*%" in text:
        scale *= 25.4
    x = y = 0.0
    for m in re.finditer(r"^(?:G0?1)?(?:X([+-]?\d+))?(?:Y([+-]?\d+))?D0?([123])\*$", text, re.M):
        nx = int(m.group(1)) / scale if m.group(1) is not None else x
        ny = int(m.group(2)) / scale if m.group(2) is not None else y
        if m.group(3) == "1":
            image.strokes += 1
            image.extend(x, y)
            image.extend(nx, ny)
        elif m.group(3) == "3":
            image.flashes += 1
            image.extend(nx, ny)
        x, y = nx, ny
    if re.search(r"^G0?[23]\b|^G36", text, re.M):
        image.findings.append("gerbv's export holds arcs or regions the file does not draw")


def run_gerbv(arguments, messages):
    result = subprocess.run(["gerbv"] + arguments, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=600)
    messages += [l.strip() for l in result.stderr.decode("latin-1").splitlines() if l.strip()]
    return result.returncode


def read_with_gerbv(path, scratch):
    """Counts from gerbv's RS-274X export of the file; its picture of the
    file must come out too, with nothing said on standard error."""
    image = Image("gerbv")
    export_messages, messages = [], []
    export = os.path.join(scratch, "export.gbr")
    picture = os.path.join(scratch, "picture.png")
    exported = run_gerbv(["-x", "rs274x", "-o", export, path], export_messages)
    if exported == 0 and os.path.exists(export):
        with open(export, encoding="latin-1") as f:
            read_export(image, f.read())
    # At most about 4000 pixels a side, whatever the size of the plot.
    extent = max(image.bbox[2] - image.bbox[0], image.bbox[3] - image.bbox[1]) if image.bbox else 0
    dpi = max(1, min(1000, int(4000 / extent))) if extent > 0 else 1000
    shown = run_gerbv(["-x", "png", "--dpi=%d" % dpi, "-o", picture, path], messages)
    size = png_size(picture) if shown == 0 and os.path.exists(picture) else None
    if size is None:
        image.findings.append("gerbv made no picture (status %d)" % shown)
    elif exported != 0 and size != (1, 1):
        image.findings.append("gerbv's export failed (status %d) on a file that draws" % exported)
    # gerbv's export dies on an image with nothing drawn in it; its picture
    # of such an image is a single pixel, which tells that it read the file
    # and found nothing to draw. The picture's run reads the same file and
    # says what gerbv has to say about it.
    if exported == 0 or size != (1, 1):
        messages = export_messages + messages
    for line in messages[:5]:
        image.findings.append("gerbv: " + line)
    if len(messages) > 5:
        image.findings.append("gerbv: ... %d more lines" % (len(messages) - 5))
    for name in (export, picture):
        if os.path.exists(name):
            os.remove(name)
    return image


def start_npm_readers(paths):
    """read_gerber.js on every file, running while gerbv reads them."""
    return subprocess.Popen(["node", os.path.join(HERE, "read_gerber.js")] + paths,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def npm_images(process, paths):
    """{path: [Image, Image]} from read_gerber.js, in the order of READERS."""
    images = {p: [] for p in paths}
    stdout, stderr = process.communicate(timeout=1800)
    if process.returncode != 0:
        raise RuntimeError("read_gerber.js failed (status %d): %s" %
                           (process.returncode, stderr.decode("latin-1")[-2000:]))
    for line in stdout.decode("latin-1").splitlines():
        r = json.loads(line)
        image = Image(r["reader"])
        image.findings += ["%s: %s" % (r["reader"], e) for e in r["errors"] + r["warnings"]]
        if r["undefinedApertures"]:
            image.findings.append("%s: %d flashes or strokes with an undefined aperture" %
                                  (r["reader"], r["undefinedApertures"]))
        image.flashes, image.strokes, image.bbox = r["flashes"], r["strokes"], r["bbox"]
        if r["units"] == "mm" and image.bbox:
            image.bbox = [v / 25.4 for v in image.bbox]
        images[r["file"]].append(image)
    return images


def disagreements(images):
    first = images[0]
    found = []
    for other in images[1:]:
        if (other.flashes, other.strokes) != (first.flashes, first.strokes):
            found.append("%s reads %d flashes and %d strokes, %s %d and %d" %
                         (first.reader, first.flashes, first.strokes,
                          other.reader, other.flashes, other.strokes))
        if (first.bbox is None) != (other.bbox is None) or (
                first.bbox and max(abs(a - b) for a, b in zip(first.bbox, other.bbox)) > TOLERANCE):
            found.append("%s puts the drawing in %s, %s in %s" %
                         (first.reader, first.bbox, other.reader, other.bbox))
    return found


def main():
    args = sys.argv[1:]
    verbose = "-v" in args
    paths = [a for a in args if a != "-v"]
    if not paths:
        sys.stderr.write(__doc__)
        return 2
    files = gerber_files(paths)
    if not files:
        return 0
    missing = missing_tools()
    if missing:
        if os.geteuid() == 0:
            print("FAILED: Gerber readers missing: %s" % ", ".join(missing))
            return 1
        print("SKIPPED: Gerber files not checked, readers missing: %s" % ", ".join(missing))
        return SKIPPED
    npm = start_npm_readers(files)
    scratch = tempfile.mkdtemp(prefix="kestrin-gerber-")
    try:
        gerbv = {path: read_with_gerbv(path, scratch) for path in files}
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    npm = npm_images(npm, files)
    failed = 0
    for path in files:
        images = [gerbv[path]] + npm[path]
        findings = [f for image in images for f in image.findings]
        findings += disagreements(images)
        if findings:
            failed += 1
            print("%s: not read alike by every reader:" % path)
            for finding in findings:
                print("  " + finding)
        elif verbose:
            box = images[0].bbox
            print("%s: %d flashes, %d strokes, box %s: read alike by gerbv, %s" %
                  (path, images[0].flashes, images[0].strokes,
                   "none" if box is None else "(%.6f, %.6f) to (%.6f, %.6f)" % tuple(box),
                   " and ".join(READERS)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
