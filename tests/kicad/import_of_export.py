#!/usr/bin/env python3
"""The import of the export gives every footprint back, with the real binary.

Each library named (and a generated one of --generated footprints, once
plain and once with every pad record on each through-hole pin) is exported
with `KiCad` into a fresh folder, and the folder is imported with -I into a
fresh library. The test-only dump program prints both libraries as Kestrin
holds them, and every footprint is compared with its import, field by
field, in whole nanometres, with only the normalisations stated in
docs/kicad-import.md ("Import of the export"):

- the name is the file name the export gave it (its name map says which);
- every length is whole nanometres, the units NM;
- a pad is its picture: shape, length along (len1 + len2, the pad centred),
  width across, radius; a square is a rectangle of equal sides, a rounded
  rectangle of radius 0 a rectangle; round, square and octagon pads have no
  length;
- a hole without copper is the pin "~"; a surface-mount pin with a top and a
  bottom pad is two pins, one a side; what the export leaves out (connect
  values, tags, inner pads of surface-mount pins, pins without pads, bottom
  shapes above 6, single-point outlines) is absent;
- outlines are compared as their sides, in any order and direction: a
  closed outline of straight sides, a side and a circular quarter arc to the
  nanometre; an elliptic side comes back as chords whose ends lie on its
  ellipse;
- the description is cut to 113 characters; a text holding a header keyword
  (`name:` ...) a reader could take for a record gets `;` for its colon, as
  the import's text rule says; a glue spot under 0.002 in is 0.02 in; angles
  are taken modulo 360.

tests/kicad/import_of_export.fpl holds what the fixtures and the generator
do not: colliding and Windows-reserved names, a long description, the
centroid's angle, a mirrored free text with a tag, connect values, inner and
bottom pads the export leaves out, a pin without pads, openings of shape 0.
"""
import argparse
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
NM_PER_INCH = 25400000
MAX_DESCRIPTION = 113
TOP_PAD, TOP_MASK, TOP_PASTE, INNER_PAD, BOTTOM_PAD, BOTTOM_MASK, BOTTOM_PASTE = range(7)
OPENING_FLAGS = {TOP_MASK: 0x4, TOP_PASTE: 0x8, BOTTOM_MASK: 0x10, BOTTOM_PASTE: 0x20}
EMPTY_NUMBER = "~"


KEYWORDS = ["name:", "author:", "source:", "description:", "units:", "sel_rect:", "ref_text:"]


def defused(text, tested):
    """The text with the first `tested` header keywords' colons made `;`."""
    for keyword in KEYWORDS[:tested]:
        text = text.replace(keyword, keyword[:-1] + ";")
    return text


def nm(inches):
    return int(math.floor(inches * NM_PER_INCH + 0.5)) if inches >= 0 else \
        -int(math.floor(-inches * NM_PER_INCH + 0.5))


def picture(pad):
    shape, w = pad["shape"], nm(pad["width"])
    if shape == 4 and nm(pad["radius"]) == 0:
        shape = 3
    if shape in (3, 4, 5):
        return (shape, nm(pad["len1"] + pad["len2"]), w, nm(pad["radius"]) if shape == 4 else 0)
    if shape == 2:
        return (3, w, w, 0)
    return (shape, w, w, 0)


def copper(pin, slot):
    return pin["pads"][slot]["shape"] != 0 and not (slot == BOTTOM_PAD and
                                                    pin["pads"][slot]["shape"] > 6)


def expected_pins(fp):
    """The original's pins as the import gives them back."""
    pins = []
    for pin in fp["pins"]:
        hole = nm(pin["hole"])
        base = {"at": (nm(pin["at"][0]), nm(pin["at"][1])), "angle": pin["angle"] % 360,
                "hole": hole, "name": pin["name"]}
        if hole:
            slots = [s for s in (TOP_PAD, INNER_PAD, BOTTOM_PAD) if copper(pin, s)]
            if not slots:
                base["name"] = EMPTY_NUMBER
            pins.append(dict(base, pads=pad_pictures(pin, slots)))
            continue
        for side in (TOP_PAD, BOTTOM_PAD):
            if copper(pin, side):
                pins.append(dict(base, pads=pad_pictures(pin, [side])))
    return pins


def pad_pictures(pin, copper_slots):
    """Copper slots as named, and the openings of the sides a pin is
    written with (an SMT pin's one side; a hole's both)."""
    result = {s: picture(pin["pads"][s]) for s in copper_slots}
    sides = {TOP_PAD: (TOP_MASK, TOP_PASTE), BOTTOM_PAD: (BOTTOM_MASK, BOTTOM_PASTE)}
    for side, openings in sides.items():
        if pin["hole"] == 0 and side not in copper_slots:
            continue
        for slot in openings:
            pad = pin["pads"][slot]
            if pin["flags"] & OPENING_FLAGS[slot] and pad["shape"] != 0 and \
                    nm(pad["width"]) > 0:
                result[slot] = picture(pad)
    return result


def imported_pins(fp):
    pins = []
    for pin in fp["pins"]:
        hole = nm(pin["hole"])
        slots = [s for s in (TOP_PAD, INNER_PAD, BOTTOM_PAD) if copper(pin, s)]
        pins.append({"at": (nm(pin["at"][0]), nm(pin["at"][1])), "angle": pin["angle"] % 360,
                     "hole": hole, "name": pin["name"], "pads": pad_pictures(pin, slots)})
    return pins


def sides(fp):
    """(straight sides, arc sides, elliptic sides) of the outlines, each a
    canonical tuple with the outline's width."""
    straight, arcs, elliptic = [], [], []
    for line in fp["polylines"]:
        width = nm(line["width"])
        points = [(nm(line["start"][0]), nm(line["start"][1]), 0)]
        points += [(nm(c[0]), nm(c[1]), c[2]) for c in line["corners"]]
        steps = list(zip(points, points[1:]))
        if line["closed"] and len(points) > 1:
            steps.append((points[-1], points[0][:2] + (line["closeStyle"],)))
        for a, b in steps:
            p, q, style = a[:2], b[:2], b[2]
            if style == 0 or p[0] == q[0] or p[1] == q[1]:
                straight.append((width,) + tuple(sorted((p, q))))
                continue
            if q < p:
                p, q, style = q, p, 3 - style
            if abs(abs(p[0] - q[0]) - abs(p[1] - q[1])) <= 1:
                arcs.append((width, p, q, style))
            else:
                elliptic.append((width, p, q, style))
    return straight, arcs, elliptic


def on_ellipse(point, side):
    """Whether a point lies (to 2 nm) on the quarter ellipse between a side's
    ends, about either centre the two ends allow."""
    _, p, q, _ = side
    for cx, cy in ((p[0], q[1]), (q[0], p[1])):
        rx, ry = abs(p[0] - q[0]), abs(p[1] - q[1])
        dx, dy = point[0] - cx, point[1] - cy
        if (dx == 0 and dy == 0) or not (min(p[0], q[0]) - 1 <= point[0] <= max(p[0], q[0]) + 1
                                         and min(p[1], q[1]) - 1 <= point[1] <= max(p[1], q[1]) + 1):
            continue
        t = math.atan2(dy / ry, dx / rx)
        if math.hypot(dx - rx * math.cos(t), dy - ry * math.sin(t)) <= 2:
            return True
    return False


def compare(a, b, file_name):
    """Differences between the original a and its import b."""
    out = []

    def check(field, mine, theirs):
        if mine != theirs:
            out.append("%s: %r, the import %r" % (field, mine, theirs))

    check("name", file_name, b["name"])
    check("errors", 0, b["errors"])
    check("author", defused(a["author"], 1), b["author"])
    check("source", defused(a["source"], 2), b["source"])
    check("description", defused(a["description"][:MAX_DESCRIPTION], 3), b["description"])
    check("selection rectangle", [nm(v) for v in a["selRect"]], [nm(v) for v in b["selRect"]])
    for field in ("ref", "value", "centroid"):
        check(field, [nm(v) for v in a[field]], [nm(v) for v in b[field]])
    for field in ("refHeight", "refWidth", "valueHeight", "valueWidth"):
        check(field, nm(a[field]), nm(b[field]))
    for field in ("refAngle", "valueAngle", "centroidAngle"):
        check(field, a[field] % 360, b[field] % 360)
    check("centroid type", a["centroidType"], b["centroidType"])
    # Which of the centroid (its angle too), the glue spots and the value
    # text the footprint has.
    check("flags", a["flags"] & 0x183, b["flags"] & 0x183)
    texts = lambda fp, n: [(defused(t["text"], n), nm(t["at"][0]), nm(t["at"][1]), t["angle"] % 360,
                         nm(t["height"]), nm(t["strokeWidth"]), t["mirror"]) for t in fp["texts"]]
    check("texts", texts(a, 7), texts(b, 0))
    glue = lambda fp, small: [(nm(g["at"][0]), nm(g["at"][1]),
                               nm(max(g["diameter"], 0.02) if small and g["diameter"] < 0.002
                                  else g["diameter"])) for g in fp["glue"]]
    check("glue spots", glue(a, True), glue(b, False))
    want, got = expected_pins(a), imported_pins(b)
    check("pin count", len(want), len(got))
    for i, (p, q) in enumerate(zip(want, got)):
        for field in ("name", "at", "angle", "hole", "pads"):
            if p[field] != q[field]:
                out.append("pin %d (%s) %s: %r, the import %r" % (i + 1, p["name"], field,
                                                                    p[field], q[field]))
                break
    s1, a1, e1 = sides(a)
    s2, a2, e2 = sides(b)
    check("arc sides", sorted(a1), sorted(a2))
    check("elliptic sides", [], e2)
    left = sorted(s2)
    for side in sorted(s1):
        if side in left:
            left.remove(side)
        else:
            out.append("straight side %r missing" % (side,))
            break
    chords = [s for s in left if any(s[0] == e[0] and on_ellipse(s[1], e) and on_ellipse(s[2], e)
                                     for e in e1)]
    if len(chords) != len(left):
        out.append("straight sides the original does not have: %r" %
                   ([s for s in left if s not in chords][:3],))
    if len(chords) > 256 * len(e1):
        out.append("%d chords for %d elliptic sides" % (len(chords), len(e1)))
    return out


def run(binary, args, cwd, font_dir, script="Quit\n"):
    env = dict(os.environ, GorvexFont=font_dir)
    return subprocess.run([binary] + args, cwd=cwd, env=env, input=script, text=True,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, errors="replace",
                          timeout=600)


def dump(program, path):
    return json.loads(subprocess.run([program, path], stdout=subprocess.PIPE, text=True,
                                     check=True, errors="replace").stdout)


def round_trip(args, library, work):
    """Problems of one library's round trip, and the count compared."""
    label = os.path.basename(library)
    folder = os.path.join(work, "lib")
    shutil.rmtree(folder, ignore_errors=True)
    os.mkdir(folder)
    shutil.copy(library, os.path.join(folder, "orig.fpl"))
    with open(os.path.join(folder, "export.txt"), "w") as script:
        script.write("KiCad out\nQuit\n")
    exported = run(args.binary, ["-Sexport.txt", "orig"], folder, args.font_dir)
    if exported.returncode != 0 or not os.path.isdir(os.path.join(folder, "out.pretty")):
        return ["%s: the export failed:\n%s" % (label, exported.stdout[-2000:])], 0
    imported = run(args.binary, ["-I" + os.path.join(folder, "out.pretty"), "back"], folder,
                   args.font_dir)
    if imported.returncode != 0:
        return ["%s: the import failed:\n%s" % (label, imported.stdout[-2000:])], 0
    files = {}
    with open(os.path.join(folder, "out.pretty", "kestrin-files.txt"), encoding="utf-8",
              errors="surrogateescape") as names:
        for line in names.read().splitlines()[1:]:
            file_name, quoted = line.split("\t", 1)
            files.setdefault(quoted, []).append(file_name[:-len(".kicad_mod")])
    originals = dump(args.dump, os.path.join(folder, "orig.fpl"))
    back = {fp["name"]: fp for fp in dump(args.dump, os.path.join(folder, "back.fpl"))}
    problems, compared = [], 0
    for fp in originals:
        if fp["errors"]:
            continue
        quoted = '"%s"' % fp["name"].replace("\\", "\\\\").replace('"', '\\"')
        candidates = [f for f in files.get(quoted, []) if f in back]
        if not candidates:
            problems.append("%s: %s: no file imported back" % (label, fp["name"]))
            continue
        file_name = candidates[0]
        files[quoted].remove(file_name)
        compared += 1
        for difference in compare(fp, back[file_name], file_name)[:4]:
            problems.append("%s: %s: %s" % (label, fp["name"], difference))
    return problems, compared


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--dump", required=True)
    parser.add_argument("--font-dir", required=True)
    parser.add_argument("--generated", type=int, default=300)
    parser.add_argument("libraries", nargs="*")
    args = parser.parse_args()
    args.binary, args.dump = os.path.abspath(args.binary), os.path.abspath(args.dump)
    args.font_dir = os.path.abspath(args.font_dir)
    work = tempfile.mkdtemp(prefix="kestrin-import-of-export-")
    try:
        libraries = [os.path.abspath(p) for p in args.libraries]
        for variant in ([], ["--all-pads"]):
            path = os.path.join(work, "generated%s.fpl" % "".join(v.strip("-") for v in variant))
            subprocess.run([sys.executable, os.path.join(ROOT, "tools", "gen_library.py"), path,
                            "--count", str(args.generated), "--seed", "28", "--min-pins", "1",
                            "--max-pins", "24"] + variant, check=True)
            libraries.append(path)
        problems, total = [], 0
        for library in libraries:
            found, compared = round_trip(args, library, work)
            print("%s: %d footprints compared, %d differences" %
                  (os.path.basename(library), compared, len(found)))
            problems += found
            total += compared
        for problem in problems[:80]:
            print("  " + problem)
        if problems or total == 0:
            print("FAILED: %d differences" % len(problems))
            return 1
        print("PASSED: %d footprints" % total)
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
