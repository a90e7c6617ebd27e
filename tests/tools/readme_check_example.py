#!/usr/bin/env python3
"""The make rule of the README's check-mode section works as written: taken
from README.md unchanged, it fails on a broken library, passes once the
library is mended, and then checks nothing again until a library changes.
  readme_check_example.py KESTRIN_BINARY"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from readme_blocks import the_readme_block  # noqa: E402

binary = os.path.abspath(sys.argv[1])
rule = the_readme_block("make", "# Makefile: check every library")

GOOD = 'name: "A"\n  units: MIL\n  sel_rect: -10 -10 10 10\n  n_pins: 0\n'
BROKEN = 'name: "B"\n  units: MIL\n  sel_rect: -10 -10 10\n'


def make(work):
    result = subprocess.run(["make", "-s", "KESTRIN=" + binary, "check"], cwd=work,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return result.returncode, result.stdout.decode("latin-1")


failures = []
with tempfile.TemporaryDirectory() as work:
    with open(os.path.join(work, "Makefile"), "w") as f:
        f.write(rule)
    os.mkdir(os.path.join(work, "libs"))
    for name, text in (("good.fpl", GOOD), ("broken.fpl", BROKEN)):
        with open(os.path.join(work, "libs", name), "w") as f:
            f.write(text)

    status, output = make(work)
    if status == 0 or 'libs/broken.fpl:3: error: "B" sel_rect record missing 1 parameter' not in output:
        failures.append("a broken library must fail make (status %d):\n%s" % (status, output))
    if os.path.exists(os.path.join(work, "libs", "broken.checked")):
        failures.append("the broken library got its stamp")

    with open(os.path.join(work, "libs", "broken.fpl"), "w") as f:
        f.write(GOOD.replace('"A"', '"B"'))
    status, output = make(work)
    if status != 0 or "libs/broken.fpl: 1 footprint" not in output:
        failures.append("the mended library must pass (status %d):\n%s" % (status, output))
    for stamp in ("good.checked", "broken.checked"):
        if not os.path.exists(os.path.join(work, "libs", stamp)):
            failures.append("missing stamp " + stamp)

    status, output = make(work)
    if status != 0 or output != "":
        failures.append("nothing changed, so nothing is checked (status %d):\n%s" % (status, output))

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
