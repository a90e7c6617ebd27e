#!/usr/bin/env python3
"""The Import command and the -I start-up switch on small fixtures cut down
from KiCad's own footprint library (tests/kicad/import/fixtures.pretty: one
file per refused feature, per warning and for what is only summarised) and
on damaged files (tests/kicad/import/damaged.pretty), run with the real
binary as a user would."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "import", "fixtures.pretty")
DAMAGED = os.path.join(HERE, "import", "damaged.pretty")

# file name -> (status, what the footprint's line or warning must say)
EXPECTED = {
    "exact_fitted_aperture": ("imported", None),
    "summarised_only": ("imported", None),
    "refused_chamfered": ("refused", "a chamfered pad"),
    "refused_copper_drawing": ("refused", "a drawing on the copper layer F.Cu"),
    "refused_custom": ("refused", "a custom pad shape"),
    "refused_drill_offset": ("refused", "a drill offset"),
    "refused_edge_cuts": ("refused", "a board-edge cut-out (Edge.Cuts)"),
    "refused_npth_copper": ("refused", "a non-plated hole with copper around it"),
    "refused_oval_drill": ("refused", "an oval drill"),
    "refused_trapezoid": ("refused", "a trapezoid pad"),
    "warned_back_silk": ("warned", "back silkscreen left out"),
    "warned_chords": ("warned", "arcs that are not whole quarters made into chords"),
    "warned_filled": ("warned", "filled shapes drawn as their outlines"),
    "warned_reanchored": ("warned", "texts re-anchored"),
    "warned_unfit_aperture": ("warned", "1 opening of aperture-only pads fit no pin's free mask or paste slot"),
}
DAMAGED_EXPECTED = {
    "bad_number": "a number that does not read in (at) at line",
    "deep": "not a readable s-expression file: lists nested too deeply at line 1",
    "empty": "not a readable s-expression file: the file holds no list",
    "later_version": "format version 20221018 is later than 20211014",
    "not_a_footprint": "not a KiCad footprint file",
    "unbalanced": "not a readable s-expression file: a",
    "huge": "the file is larger than 16 MB",
}
SUMMARISED = ["keep-outs", "fabrication layer", "3D models", "tags"]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def kestrin(args, binary, font, cwd, script=None):
    """The program's output for `args`, with the commands of `script` run as
    a script (echoed after "Script-> ")."""
    env = dict(os.environ, GorvexFont=font)
    with open(os.path.join(cwd, "commands.txt"), "w") as commands:
        commands.write(script or "Quit\n")
    return subprocess.run([binary, "-Scommands.txt"] + args, cwd=cwd, env=env,
                          stdin=subprocess.DEVNULL, text=True, errors="replace",
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)


def footprint_lines(output):
    """name -> (status, following warning lines, the line)"""
    result = {}
    lines = output.split("\n")
    for i, line in enumerate(lines):
        m = re.match(r"^  (\S+)\s+(imported with warnings|imported|refused: .*)$", line)
        if not m:
            continue
        status = "warned" if m.group(2) == "imported with warnings" else \
            "imported" if m.group(2).startswith("imported") else "refused"
        warnings = []
        for follow in lines[i + 1:]:
            if not follow.startswith("      warning: "):
                break
            warnings.append(follow)
        result[m.group(1)] = (status, warnings, line)
    return result


def check_fixture_output(output, label):
    found = footprint_lines(output)
    for name, (status, text) in EXPECTED.items():
        if name not in found:
            check(False, "%s: no line for %s" % (label, name))
            continue
        got, warnings, line = found[name]
        check(got == status, "%s: %s is %s, not %s: %s" % (label, name, got, status, line))
        if text and status == "refused":
            check(text in line and name + ".kicad_mod" in line,
                  "%s: %s refused without %r naming its file: %s" % (label, name, text, line))
        if text and status == "warned":
            check(any(text in w for w in warnings), "%s: %s lacks the warning %r: %s" %
                  (label, name, text, warnings))
    total = re.search(r"(\d+) footprints imported \((\d+) with warnings\), (\d+) refused", output)
    check(total and total.groups() == ("7", "5", "8"), "%s: total line %s" %
          (label, total.group(0) if total else None))
    for what in SUMMARISED:
        check(re.search(r"not kept \(the library has no place for it\): %s: 1 footprint "
                        r"\(summarised_only\)" % re.escape(what), output),
              "%s: no summary line for %s" % (label, what))
    check("warning: back silkscreen left out: 1 footprint (warned_back_silk)" in output,
          "%s: no summary line for the back silkscreen" % label)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--font-dir", required=True)
    parser.add_argument("--start-library", required=True)
    args = parser.parse_args()
    binary, font = os.path.abspath(args.binary), os.path.abspath(args.font_dir)
    work = tempfile.mkdtemp(prefix="kestrin-import-fixtures-")
    try:
        # A new library from the folder (-I), then a fresh load, Save As, and
        # a second Save As of that that writes the same bytes.
        made = kestrin(["-I" + FIXTURES, "fx"], binary, font, work, "Save fx2\nQuit\n")
        check(made.returncode == 0, "-I failed: " + made.stdout[-2000:])
        check_fixture_output(made.stdout, "-I")
        check("Warnings and Errors" not in made.stdout, "-I: the new library loads with errors")
        again = kestrin(["fx2"], binary, font, work, "Save fx3\nQuit\n")
        check("Warnings and Errors" not in again.stdout, "fx2 loads with errors")
        with open(os.path.join(work, "fx.fpl"), "rb") as a, \
                open(os.path.join(work, "fx2.fpl"), "rb") as b, \
                open(os.path.join(work, "fx3.fpl"), "rb") as c:
            first, second, third = a.read(), b.read(), c.read()
        check(first == second == third, "Save As after the import does not write the same bytes")
        check(first.count(b"\nname: ") + first.startswith(b"name: ") == 7,
              "fx.fpl does not hold the 7 imported footprints")
        # The aperture-only paste pad centred on the exposed pad is its paste slot.
        fitted = first.split(b'name: "exact_fitted_aperture"')[1].split(b"\nname:")[0]
        check(b"top_paste: 4 930000 465000 465000 232500" in fitted,
              "the paste-only pad is not the pin's paste slot: " + fitted.decode())

        # -I onto a library that exists replaces nothing.
        before = first
        refused = kestrin(["-I" + FIXTURES, "fx"], binary, font, work)
        check(refused.returncode == 1 and "Error 184" in refused.stdout,
              "-I onto an existing library: " + refused.stdout[-500:])
        with open(os.path.join(work, "fx.fpl"), "rb") as a:
            check(a.read() == before, "-I changed an existing library")

        # Import into an open library: the same lines; a second import of
        # the same footprints asks (a script answers yes) and replaces.
        shutil.copy(args.start_library, os.path.join(work, "start.fpl"))
        script = "Import %s\nImport %s warned_*\nSave out\nQuit\n" % (FIXTURES, FIXTURES[:-len(".pretty")])
        opened = kestrin(["start"], binary, font, work, script)
        first_import = opened.stdout.split("Script-> Import")[1]
        check_fixture_output(first_import, "Import")
        second_import = opened.stdout.split("Script-> Import")[2]
        check(second_import.count(", replacing the footprint of that name") == 5 and
              "5 footprints imported (5 with warnings), 0 refused" in second_import,
              "second Import: " + second_import[:1500])

        # At the keyboard a declined replacement adds nothing and is counted.
        env = dict(os.environ, GorvexFont=font)
        typed = "Import %s warned_back_silk\nImport %s warned_back_silk\nn\nQuit\ny\n" % (
            FIXTURES, FIXTURES)
        asked = subprocess.run([binary, "start"], cwd=work, env=env, input=typed, text=True,
                               errors="replace", stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, timeout=300).stdout
        check("warned_back_silk exists, replace?" in asked and
              "warned_back_silk     not replaced" in asked and
              "0 footprints imported (0 with warnings), 0 refused, 1 not replaced" in asked,
              "declined replacement: " + asked[-800:])

        # Damaged files are refused with a message naming the file; a 2 GB
        # file is refused without being read whole.
        damaged = os.path.join(work, "damaged.pretty")
        shutil.copytree(DAMAGED, damaged)
        with open(os.path.join(damaged, "huge.kicad_mod"), "wb") as huge:
            huge.truncate(2 << 30)
        out = kestrin(["start"], binary, font, work, "Import damaged\nQuit\n").stdout
        found = footprint_lines(out)
        for name, text in DAMAGED_EXPECTED.items():
            status, _, line = found.get(name, (None, None, ""))
            check(status == "refused" and text in line and name + ".kicad_mod" in line,
                  "damaged %s: %s" % (name, line or "no line"))
        check(found.get("module_format", ("",))[0] in ("imported", "warned"),
              "the older module form is not imported: %s" % (found.get("module_format"),))

        # The limit: an import that would pass 8192 footprints adds nothing.
        with open(os.path.join(work, "big.fpl"), "w") as big:
            for i in range(8190):
                big.write('name: "F%d"\n  units: NM\n  sel_rect: 0 0 1 1\n  ref_text: 1 0 0 0 1\n'
                          '  n_pins: 0\n\n' % i)
        out = kestrin(["big"], binary, font, work, "Import %s\nSave big2\nQuit\n" % FIXTURES).stdout
        check("7 new footprints would make the library hold more than 8192, nothing imported" in out
              and not footprint_lines(out), "limit: " + out[-800:])

        # Usage, a folder that is not there, a pattern that matches nothing.
        out = kestrin(["start"], binary, font, work,
                      "Import\nImport nowhere\nImport %s nothing*\nQuit\n" % FIXTURES).stdout
        check("Import <folder> [pname]" in out, "no usage")
        check("Unable to read folder nowhere.pretty" in out, "missing folder: " + out[-500:])
        check("No footprint of %s matches" % FIXTURES in out, "no match: " + out[-500:])
        help_text = kestrin(["start"], binary, font, work, "Help\nQuit\n").stdout
        check("Import" not in help_text, "Help lists Import")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("  " + failure)
    print("FAILED" if failures else "PASSED")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
