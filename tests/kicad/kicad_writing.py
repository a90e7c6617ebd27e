#!/usr/bin/python3
"""Proves that the KiCad export writes its files as KiCad itself writes them.

Runs under Debian's own /usr/bin/python3, for which KiCad's pcbnew module is
built. Every library given is exported with the real kestrin binary, then:

1. Each .kicad_mod is opened with pcbnew.FootprintLoad and written again with
   pcbnew.FootprintSave. KiCad's writing must give the same items: every
   item of the file (text, line, pad ...) with every number, layer and
   string as it was. KiCad orders the items in its own way and adds time
   stamps, which are not compared.
   With --generated N a library of N footprints made by tools/gen_library.py
   (every record kind, both units) is checked so too.
2. For each pair FOOTPRINT=FILE given with --like, the exported footprint is
   compared field by field with a file of KiCad's own library of the same
   part: how numbers are written (whole nanometres, at most six decimals, no
   trailing zeros, never an exponent), the layer of each kind of text, which
   words are quoted, and that a non-plated hole has no number.

As root (as CI runs) a missing pcbnew is a failure; otherwise the test says
SKIPPED and exits with 77.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from run_kestrin import run_kestrin  # noqa: E402

SKIPPED = 77

try:
    import pcbnew
except ImportError:
    pcbnew = None

TOKEN = re.compile(r'\s*(?:(\()|(\))|("(?:[^"\\]|\\.)*")|([^\s()"]+))')
NUMBER = re.compile(r"^-?[0-9]*\.?[0-9]+(?:[eE][-+]?[0-9]+)?$|^-?[0-9]+\.$")
KICAD_NUMBER = re.compile(r"^-?(?:0|[1-9][0-9]*)(?:\.[0-9]*[1-9])?$")
# Lists whose numbers are lengths, which KiCad holds in whole nanometres.
LENGTHS = {"at", "start", "end", "mid", "center", "xy", "size", "drill", "width",
           "thickness", "solder_mask_margin", "solder_paste_margin"}
NOT_COMPARED = {"tstamp", "tedit"}


def parse(text):
    stack = [[]]
    pos = 0
    while True:
        match = TOKEN.match(text, pos)
        if not match or match.end() == pos:
            break
        pos = match.end()
        if match.group(1):
            stack.append([])
        elif match.group(2):
            done = stack.pop()
            stack[-1].append(done)
        else:
            stack[-1].append(match.group(3) or match.group(4))
    if len(stack) != 1 or len(stack[0]) != 1 or text[pos:].strip():
        raise ValueError("not one balanced s-expression")
    return stack[0][0]


def canonical(item):
    if isinstance(item, list):
        return "(" + " ".join(canonical(x) for x in item
                              if not (isinstance(x, list) and x and x[0] in NOT_COMPARED)) + ")"
    return item


def items(tree):
    """The footprint's items in a comparable form; the generator names the
    writer and is left out."""
    return sorted(canonical(x) for x in tree[2:]
                  if isinstance(x, list) and x[0] not in NOT_COMPARED | {"generator"})


def walk(tree, visit, head=None):
    for index, x in enumerate(tree):
        if isinstance(x, list):
            walk(x, visit, x[0] if x else None)
        elif index > 0:
            visit(head, index, x)


def check_resave(folder, work, problems):
    saved = os.path.join(work, "saved.pretty")
    os.mkdir(saved)
    names = pcbnew.FootprintEnumerate(folder)
    for name in names:
        fp = pcbnew.FootprintLoad(folder, name)
        if fp is None:
            problems.append("%s: KiCad cannot load it" % name)
            continue
        pcbnew.FootprintSave(saved, fp)
        ours = items(parse(open(os.path.join(folder, name + ".kicad_mod"), encoding="utf-8").read()))
        theirs = items(parse(open(os.path.join(saved, name + ".kicad_mod"), encoding="utf-8").read()))
        if ours != theirs:
            only_ours = [x for x in ours if x not in theirs]
            only_theirs = [x for x in theirs if x not in ours]
            problems.append("%s: KiCad writes it otherwise:\n  ours:  %s\n  KiCad: %s" % (
                name, "\n         ".join(only_ours), "\n         ".join(only_theirs)))
    return len(names)


def number_problems(tree):
    found = []

    def visit(head, index, token):
        if token.startswith('"') or not NUMBER.match(token):
            return
        if not KICAD_NUMBER.match(token):
            found.append("%s %s" % (head, token))
        elif head in LENGTHS and "." in token and len(token.split(".")[1]) > 6:
            found.append("%s %s (more than six decimals)" % (head, token))
    walk(tree, visit)
    return found


def text_layers(tree):
    layers = {}
    for x in tree:
        if isinstance(x, list) and x[0] == "fp_text":
            kind = x[1] if x[1] != "user" or x[2] != '"${REFERENCE}"' else "user ${REFERENCE}"
            layer = [y[1] for y in x if isinstance(y, list) and y[0] == "layer"]
            if kind in ("reference", "value", "user ${REFERENCE}"):
                layers[kind] = layer
    return layers


def quoting(tree):
    """Whether each word is quoted: by its place in its list, and for layer
    names by the name."""
    quoted = {}

    def visit(head, index, token):
        key = (head, token.strip('"')) if head == "layers" else (head, index)
        quoted.setdefault(key, set()).add(token.startswith('"'))
    walk(tree, visit)
    return quoted


def unnumbered_holes(tree):
    return [x[1] for x in tree if isinstance(x, list) and x[0] == "pad" and x[2] == "np_thru_hole"]


def check_like(ours_path, theirs_path, problems):
    label = "%s beside %s" % (os.path.basename(ours_path), os.path.basename(theirs_path))
    ours = parse(open(ours_path, encoding="utf-8").read())
    theirs = parse(open(theirs_path, encoding="utf-8").read())
    for which, tree in (("ours", ours), ("KiCad's", theirs)):
        bad = number_problems(tree)
        if bad:
            problems.append("%s: numbers of %s not as KiCad writes them: %s" % (label, which, bad))
    if text_layers(ours) != text_layers(theirs):
        problems.append("%s: text layers %s, KiCad's %s" % (label, text_layers(ours),
                                                           text_layers(theirs)))
    q_ours, q_theirs = quoting(ours), quoting(theirs)
    differ = sorted("%s %s" % key for key in q_ours.keys() & q_theirs.keys()
                    if q_ours[key] != q_theirs[key])
    if differ:
        problems.append("%s: quoted otherwise than KiCad: %s" % (label, differ))
    if ours[0] != theirs[0] or ours[1][0] != '"' or theirs[1][0] != '"':
        problems.append("%s: the footprint's name is not written alike" % label)
    holes_ours, holes_theirs = unnumbered_holes(ours), unnumbered_holes(theirs)
    if holes_theirs and (not holes_ours or set(holes_ours) != set(holes_theirs)):
        problems.append("%s: non-plated holes numbered %s, KiCad's %s" % (label, holes_ours,
                                                                         holes_theirs))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--font-dir", required=True)
    parser.add_argument("--kicad-footprints", default="/usr/share/kicad/footprints")
    parser.add_argument("--like", action="append", default=[],
                        help="LIBRARY:FOOTPRINT_FILE=KICAD_FILE (relative to --kicad-footprints)")
    parser.add_argument("--generated", type=int, default=0,
                        help="also a library of this many footprints from tools/gen_library.py")
    parser.add_argument("libraries", nargs="*")
    args = parser.parse_args()
    if pcbnew is None:
        message = "KiCad's pcbnew Python module is not installed for %s (apt-get install kicad)" \
            % sys.executable
        if os.geteuid() == 0:
            print("FAILED: " + message)
            return 1
        print("SKIPPED: " + message)
        return SKIPPED
    problems = []
    exported = {}
    libraries = list(args.libraries)
    if args.generated:
        generated = os.path.join(tempfile.mkdtemp(prefix="kestrin-kicad-generated-"), "gen.fpl")
        subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                     "..", "..", "tools", "gen_library.py"),
                        generated, "--count", str(args.generated), "--seed", "28"],
                       check=True, stdout=subprocess.DEVNULL)
        libraries.append(generated)
    for library in libraries:
        work = tempfile.mkdtemp(prefix="kestrin-kicad-writing-")
        name = os.path.basename(library)
        shutil.copy(library, os.path.join(work, name))
        run_kestrin(os.path.abspath(args.binary), os.path.abspath(args.font_dir), work, name,
                    "KiCad out\nQuit\n")
        folder = os.path.join(work, "out.pretty")
        exported[name] = folder
        count = check_resave(folder, work, problems)
        print("%s: %d footprints opened and saved by KiCad and compared" % (name, count))
    for pair in args.like:
        ours, theirs = pair.split("=", 1)
        library, footprint_file = ours.split(":", 1)
        theirs_path = os.path.join(args.kicad_footprints, theirs)
        if not os.path.exists(theirs_path):
            problems.append("KiCad's %s is not installed (apt-get install kicad-footprints)"
                            % theirs_path)
            continue
        check_like(os.path.join(exported[library], footprint_file), theirs_path, problems)
        print("%s compared with KiCad's %s" % (footprint_file, theirs))
    for problem in problems:
        print("FAILED: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
