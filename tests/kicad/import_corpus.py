#!/usr/bin/env python3
"""Every folder of the installed KiCad footprint library imported with the
real binary, each into a new library (-I<folder>): every footprint file gets
exactly one line (imported, imported with warnings, or refused with a
reason); the program ends normally; the library it writes loads again
without an error, and Save As of it writes the same bytes.

The whole library (137 folders, about 12,500 footprints) takes seconds, so
CI runs all of it. --folders limits the run to the named folders.

As root (as CI runs) a missing library is a failure naming its package;
otherwise the test says SKIPPED and exits with 77."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from test_outcome import SKIPPED, give_up  # noqa: E402
LINE = re.compile(r"^  (\S+)\s+(imported with warnings|imported|refused: (.+) \((.+)\))(, replacing.*)?$")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--font-dir", required=True)
    parser.add_argument("--corpus", default="/usr/share/kicad/footprints")
    parser.add_argument("--folders", nargs="*")
    args = parser.parse_args()
    if not os.path.isdir(args.corpus):
        give_up("the KiCad footprint library is not installed at %s (Debian package "
                "kicad-footprints)" % args.corpus)
    folders = args.folders or sorted(f for f in os.listdir(args.corpus) if f.endswith(".pretty"))
    binary = os.path.abspath(args.binary)
    env = dict(os.environ, GorvexFont=os.path.abspath(args.font_dir))
    work = tempfile.mkdtemp(prefix="kestrin-import-corpus-")
    problems = []
    totals = {"imported": 0, "warned": 0, "refused": 0}
    try:
        with open(os.path.join(work, "save.txt"), "w") as script:
            script.write("Save again\nQuit\n")
        for folder in folders:
            path = os.path.join(args.corpus, folder)
            files = sorted(f[:-len(".kicad_mod")] for f in os.listdir(path)
                           if f.endswith(".kicad_mod"))
            for name in ("new.fpl", "again.fpl"):
                if os.path.exists(os.path.join(work, name)):
                    os.remove(os.path.join(work, name))
            result = subprocess.run([binary, "-I" + path, "-Ssave.txt", "new"], cwd=work, env=env,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, text=True, errors="replace",
                                    timeout=600)
            report = lambda message: problems.append("%s: %s" % (folder, message))
            seen = {}
            for line in result.stdout.split("\n"):
                m = LINE.match(line)
                if m:
                    status = "refused" if m.group(3) else \
                        "warned" if m.group(2) == "imported with warnings" else "imported"
                    if m.group(1) in seen:
                        report("two lines for %s" % m.group(1))
                    seen[m.group(1)] = status
                    if status == "refused" and not m.group(3).strip():
                        report("%s refused without a reason" % m.group(1))
            if sorted(seen) != files:
                report("lines for %d of %d files (missing: %s)" % (
                    len(seen), len(files), sorted(set(files) - set(seen))[:5]))
            for status in seen.values():
                totals[status] += 1
            if all(s == "refused" for s in seen.values()):
                if "Error 186" not in result.stdout or os.path.exists(os.path.join(work, "new.fpl")):
                    report("every footprint refused, yet the run did not end with Error 186")
                continue
            if result.returncode != 0:
                report("the program failed:\n" + result.stdout[-1500:])
                continue
            if "Warnings and Errors" in result.stdout:
                report("the new library loads with findings:\n" +
                       result.stdout.split("Warnings and Errors")[1][:1500])
            with open(os.path.join(work, "new.fpl"), "rb") as a:
                first = a.read()
            try:
                with open(os.path.join(work, "again.fpl"), "rb") as b:
                    second = b.read()
            except OSError:
                report("Save As wrote nothing:\n" + result.stdout[-800:])
                continue
            if first != second:
                report("Save As of the fresh load does not write the same bytes")
            count = first.count(b"\nname: ") + first.startswith(b"name: ")
            if count != sum(1 for s in seen.values() if s != "refused"):
                report("the library holds %d footprints, %d were imported" % (
                    count, sum(1 for s in seen.values() if s != "refused")))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d folders: %d footprints imported exactly, %d imported with warnings, %d refused" % (
        len(folders), totals["imported"], totals["warned"], totals["refused"]))
    for problem in problems[:50]:
        print("  " + problem)
    if problems:
        print("FAILED: %d problems" % len(problems))
        return 1
    print("PASSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())
