#!/usr/bin/env python3
"""The Gerber checker passes clean files and fails each kind of file that a
reader reads wrongly or with a warning (the small files in gerber_faults/).
Exits 77 (skipped) when the checker itself skips for a missing reader."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FAULTS = os.path.join(HERE, "gerber_faults")

# file, expected status, texts the report must contain
CASES = [
    ("clean.gbr", 0, ["2 flashes, 2 strokes, box (0.000000, 0.000000) to (1.000000, 0.500000)"]),
    ("nothing_drawn.gbr", 0, ["0 flashes, 0 strokes, box none"]),
    ("combined_header.gbr", 1, ["gerber-parser: line 9: cannot parse coordinate with format undefined",
                                "@tracespace/parser: 2 flashes or strokes with an undefined aperture",
                                "gerbv reads 3 flashes and 0 strokes, gerber-parser 0 and 0"]),
    ("long_coordinates.gbr", 1, ["has more digits than the format 2.6 holds",
                                 "gerbv puts the drawing in [0.0, -545.95, 0.0, 0.0], "
                                 "gerber-parser in [0, -54.595, 0, 0]"]),
    ("no_interpolation_mode.gbr", 1, ["gerber-parser: line 9: draw before any interpolation mode",
                                      "@tracespace/parser: line 10: draw before any interpolation"]),
    ("undefined_aperture.gbr", 1, ["gerbv: ** ", "Found undefined D code D12",
                                   "gerber-parser: 1 flashes or strokes with an undefined aperture",
                                   "@tracespace/parser: 1 flashes or strokes with an undefined"]),
]


def check_without_gerbv():
    """With gerbv not on the PATH the check fails as root, naming it, and is
    skipped for any other user. Returns the number of failures."""
    bin_dir = tempfile.mkdtemp(prefix="kestrin-path-")
    try:
        os.symlink(shutil.which("node"), os.path.join(bin_dir, "node"))
        env = dict(os.environ, PATH=bin_dir)
        command = [sys.executable, os.path.join(HERE, "check_gerber.py"),
                   os.path.join(FAULTS, "clean.gbr")]
        runs = []
        if os.geteuid() == 0:
            runs.append((command, 1, "FAILED: Gerber readers missing: gerbv"))
            # The same as the user nobody, with the system's Python (the
            # one running this may live in root's home) and a copy of the
            # checker in a folder nobody can read: the checkout may be in
            # root's home too, which no other user may enter.
            system_python = shutil.which("python3", path="/usr/bin:/bin")
            shared = os.path.join(bin_dir, "shared")
            os.makedirs(os.path.join(shared, "tools"))
            shutil.copy(os.path.join(HERE, "check_gerber.py"), os.path.join(shared, "tools"))
            shutil.copy(os.path.join(os.path.dirname(HERE), "package.json"), shared)
            shutil.copy(os.path.join(FAULTS, "clean.gbr"), shared)
            for folder, _, names in os.walk(bin_dir):
                os.chmod(folder, 0o755)
                for name in names:
                    if not os.path.islink(os.path.join(folder, name)):
                        os.chmod(os.path.join(folder, name), 0o644)
            runs.append(([shutil.which("setpriv"), "--reuid=65534", "--regid=65534",
                          "--clear-groups", system_python,
                          os.path.join(shared, "tools", "check_gerber.py"),
                          os.path.join(shared, "clean.gbr")],
                         77, "SKIPPED: Gerber files not checked, readers missing: gerbv"))
        else:
            runs.append((command, 77, "SKIPPED: Gerber files not checked, readers missing: gerbv"))
        failed = 0
        for run, status, text in runs:
            result = subprocess.run(run, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            report = result.stdout.decode("latin-1")
            if result.returncode != status or text not in report:
                failed += 1
                print("without gerbv: status %d (expected %d), report %r" %
                      (result.returncode, status, report))
        return failed
    finally:
        shutil.rmtree(bin_dir, ignore_errors=True)


def main():
    failed = check_without_gerbv()
    for name, status, texts in CASES:
        result = subprocess.run([sys.executable, os.path.join(HERE, "check_gerber.py"), "-v",
                                 os.path.join(FAULTS, name)],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        report = result.stdout.decode("latin-1")
        if result.returncode == 77:
            print(report, end="")
            return 77
        missing = [t for t in texts if t not in report]
        if result.returncode != status or missing:
            failed += 1
            print("%s: status %d (expected %d), missing from the report: %s\n%s" %
                  (name, result.returncode, status, missing, report))
    print("%d passed, %d failed" % (len(CASES) + 1 - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
