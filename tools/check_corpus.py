#!/usr/bin/env python3
"""Every rule of check mode over KiCad's own footprint library.

Each .pretty folder of the installed library is imported with the real
binary into a library of its own (-I<folder>, as tests/kicad/import_corpus.py
does), then `kestrin -C -J --select=all` checks all of them at once, and the
script counts, for every rule, how many footprints it flags (a footprint
with three hits of a rule counts once) and how many findings it gives.

    tools/check_corpus.py --binary build/kestrin --font-dir data
    tools/check_corpus.py ... --sample F001      # a few hits of a rule
    tools/check_corpus.py ... --readme README.md # compare with the README's table

With --readme the counts must be the ones of the README's table (between
the lines `<!-- check-corpus -->` and `<!-- /check-corpus -->`), so the
table cannot go stale; --write-readme rewrites it. The checking run must end
with status 0 or 2, its report must parse, and it must not write to standard
error (under a sanitizer build a finding there fails the run).

As root (as CI runs) a missing library is a failure naming its package;
otherwise the script says SKIPPED and exits with 77."""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "tools"))
from test_outcome import SKIPPED, give_up  # noqa: E402
BEGIN = "<!-- check-corpus -->"
END = "<!-- /check-corpus -->"


def import_all(binary, env, corpus, folders, work):
    with open(os.path.join(work, "quit.txt"), "w") as script:
        script.write("Quit\n")
    libraries = []
    for folder in folders:
        name = re.sub(r"[^A-Za-z0-9_-]", "_", folder[:-len(".pretty")])
        result = subprocess.run([binary, "-I" + os.path.join(corpus, folder), "-Squit.txt", name],
                                cwd=work, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=600)
        path = os.path.join(work, name + ".fpl")
        # A folder whose footprints are all refused ends with Error 186 and writes none.
        refused = b"Error 186" in result.stdout and not os.path.exists(path)
        if (result.returncode != 0 and not refused) or result.stderr:
            raise SystemExit("FAILED: import of %s: status %d\n%s" % (
                folder, result.returncode, result.stderr.decode(errors="replace")[-1500:]))
        if not refused:
            libraries.append(name + ".fpl")
    return libraries


def count(report):
    flagged, findings, names = {}, {}, {}
    footprints = 0
    for library in report["libraries"]:
        if not library["readable"]:
            raise SystemExit("FAILED: %s was not read" % library["path"])
        footprints += len(library["footprints"])
        for d in library["diagnostics"]:
            rule = d["rule"]
            names[rule] = d["rule_name"]
            findings[rule] = findings.get(rule, 0) + 1
            flagged.setdefault(rule, set()).add((library["path"], d["footprint_index"]))
    return footprints, {r: (len(flagged[r]), findings[r], names[r]) for r in flagged}


def table(footprints, libraries, rules, counts):
    lines = ["%d footprints in %d libraries:" % (footprints, libraries), "",
             "| Rule | Default severity | Footprints flagged | Findings |", "|---|---|---|---|"]
    for rule in rules:
        n, f, _ = counts.get(rule["id"], (0, 0, ""))
        lines.append("| %s %s | %s | %d | %d |" % (
            rule["id"], rule["name"], rule["defaultConfiguration"]["level"], n, f))
    unknown = sorted(set(counts) - set(r["id"] for r in rules))
    if unknown:
        raise SystemExit("FAILED: findings of rules the SARIF log does not list: %s" % unknown)
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--font-dir", required=True)
    parser.add_argument("--corpus", default="/usr/share/kicad/footprints")
    parser.add_argument("--readme")
    parser.add_argument("--write-readme", action="store_true")
    parser.add_argument("--sample", action="append", default=[],
                        help="print hits of this rule (code), a few from each library")
    parser.add_argument("--keep", help="leave the imported libraries in this folder (which must be empty)")
    args = parser.parse_args()
    if not os.path.isdir(args.corpus):
        give_up("the KiCad footprint library is not installed at %s (Debian package "
                "kicad-footprints)" % args.corpus)
    folders = sorted(f for f in os.listdir(args.corpus) if f.endswith(".pretty"))
    binary = os.path.abspath(args.binary)
    env = dict(os.environ, GorvexFont=os.path.abspath(args.font_dir))
    work = args.keep or tempfile.mkdtemp(prefix="kestrin-check-corpus-")
    if args.keep:
        # The import adds to a library that exists: the folder must start empty.
        os.makedirs(work, exist_ok=True)
        if os.listdir(work):
            print("FAILED: %s is not empty" % work)
            return 1
    try:
        libraries = import_all(binary, env, args.corpus, folders, work)
        result = subprocess.run([binary, "-C", "-J", "--select=all", "--no-rules"] + libraries,
                                cwd=work, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
        # Every rule there is, with its default severity: the SARIF log lists them all.
        sarif = subprocess.run([binary, "-C", "--format=sarif", "--no-rules", libraries[0]],
                               cwd=work, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    if result.returncode not in (0, 2) or result.stderr:
        print("FAILED: the check ended with status %d\n%s" % (
            result.returncode, result.stderr.decode(errors="replace")[-3000:]))
        return 1
    if sarif.returncode not in (0, 2) or sarif.stderr:
        print("FAILED: the SARIF run ended with status %d\n%s" % (
            sarif.returncode, sarif.stderr.decode(errors="replace")[-3000:]))
        return 1
    report = json.loads(result.stdout)
    rules = json.loads(sarif.stdout)["runs"][0]["tool"]["driver"]["rules"]
    footprints, counts = count(report)
    text = table(footprints, len(libraries), rules, counts)
    print(text)
    for rule in args.sample:
        for library in report["libraries"]:
            hits = [d for d in library["diagnostics"] if d["rule"] == rule][:3]
            for d in hits:
                print("%s:%s: %s %s" % (library["path"], d["line"], d["footprint"], d["message"]))
    if args.readme:
        with open(args.readme, encoding="utf-8") as f:
            readme = f.read()
        if BEGIN not in readme or END not in readme:
            print("FAILED: %s has no table between %s and %s" % (args.readme, BEGIN, END))
            return 1
        head, rest = readme.split(BEGIN, 1)
        documented, tail = rest.split(END, 1)
        if args.write_readme:
            with open(args.readme, "w", encoding="utf-8") as f:
                f.write(head + BEGIN + "\n" + text + "\n" + END + tail)
        elif documented.strip() != text.strip():
            print("FAILED: the counts are not those of %s:\n%s" % (args.readme, documented.strip()))
            return 1
    print("PASSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())
