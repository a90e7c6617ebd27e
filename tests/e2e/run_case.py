#!/usr/bin/env python3
"""Runs one end-to-end case: the real kestrin binary in a fresh temporary
directory, with the case's files, arguments and standard input, and compares
its standard output, exit status and the files it leaves.

A case is a folder:
  args             command-line arguments, one per line (optional)
  stdin            standard input (optional; otherwise empty)
  env              extra environment, KEY=VALUE per line (optional; an empty
                   value sets the variable empty, KEY alone unsets it)
  files/           copied into the working directory first (optional)
  setup            shell commands run in the working directory first (optional)
  expected_stdout  the exact standard output
  expected_status  the exit status (optional; default 0)
  expected_files/  each file must exist afterwards with exactly this content
  absent_files     names that must not exist afterwards, one per line
  check            shell commands run afterwards in the working directory;
                   they must exit 0 (optional)

In expected texts a line may contain {{ANY}}, which matches any run of
characters within that line (for clock times). The work files of the program
must never remain, whatever the case says.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

WORK_FILES = ["KestrinDirList.txt", "KestrinCmdList.txt", "KestrinErrList.txt",
              "KestrinTempLib.fpt"]


def read(path, mode="rb"):
    with open(path, mode) as f:
        return f.read()


def line_matches(expected, actual):
    if "{{ANY}}" not in expected:
        return expected == actual
    parts = [re.escape(p) for p in expected.split("{{ANY}}")]
    return re.fullmatch(".*".join(parts), actual, re.S) is not None


def texts_match(expected, actual):
    if "{{ANY}}" not in expected:
        return expected == actual
    e_lines = expected.split("\n")
    a_lines = actual.split("\n")
    if len(e_lines) != len(a_lines):
        return False
    return all(line_matches(e, a) for e, a in zip(e_lines, a_lines))


def show_difference(label, expected, actual):
    import difflib
    diff = difflib.unified_diff(expected.splitlines(True), actual.splitlines(True),
                                "expected " + label, "actual " + label)
    sys.stdout.write("".join(diff))
    sys.stdout.write("\n--- actual %s (repr) ---\n%r\n" % (label, actual))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--font", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the working directory")
    parser.add_argument("case")
    options = parser.parse_args()
    case = os.path.abspath(options.case)
    binary = os.path.abspath(options.binary)

    work = tempfile.mkdtemp(prefix="kestrin-e2e-")
    font_dir = tempfile.mkdtemp(prefix="kestrin-font-")
    shutil.copy(options.font, os.path.join(font_dir, "font.xml"))
    try:
        if os.path.isdir(os.path.join(case, "files")):
            shutil.copytree(os.path.join(case, "files"), work, dirs_exist_ok=True)

        env = dict(os.environ)
        env["TZ"] = "UTC"
        env["LC_ALL"] = "C"
        env["GorvexFont"] = font_dir
        env["KESTRIN_CASE_DIR"] = case
        env["KESTRIN_BINARY"] = binary
        env_path = os.path.join(case, "env")
        if os.path.exists(env_path):
            for line in read(env_path, "r").splitlines():
                if not line.strip():
                    continue
                if "=" in line:
                    key, value = line.split("=", 1)
                    env[key] = value.replace("{{FONT_DIR}}", font_dir)
                else:
                    env.pop(line.strip(), None)

        if os.path.exists(os.path.join(case, "setup")):
            subprocess.run(["bash", os.path.join(case, "setup")], cwd=work, env=env, check=True)

        args = []
        if os.path.exists(os.path.join(case, "args")):
            args = [a for a in read(os.path.join(case, "args"), "r").split("\n") if a != ""]
        stdin = b""
        if os.path.exists(os.path.join(case, "stdin")):
            stdin = read(os.path.join(case, "stdin"))

        result = subprocess.run([binary] + args, cwd=work, env=env, input=stdin,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        ok = True
        actual = result.stdout.decode("latin-1")
        expected = read(os.path.join(case, "expected_stdout")).decode("latin-1")
        if not texts_match(expected, actual):
            ok = False
            show_difference("stdout", expected, actual)
        if result.stderr:
            ok = False
            print("standard error is not empty: %r" % result.stderr)

        status = 0
        if os.path.exists(os.path.join(case, "expected_status")):
            status = int(read(os.path.join(case, "expected_status"), "r").strip())
        if result.returncode != status:
            ok = False
            print("exit status %d, expected %d" % (result.returncode, status))

        expected_files = os.path.join(case, "expected_files")
        if os.path.isdir(expected_files):
            for root, _, names in os.walk(expected_files):
                for name in names:
                    want_path = os.path.join(root, name)
                    rel = os.path.relpath(want_path, expected_files)
                    got_path = os.path.join(work, rel)
                    if not os.path.exists(got_path):
                        ok = False
                        print("missing file: %s" % rel)
                        continue
                    want = read(want_path).decode("latin-1")
                    got = read(got_path).decode("latin-1")
                    if not texts_match(want, got):
                        ok = False
                        show_difference(rel, want, got)

        absent = list(WORK_FILES)
        if os.path.exists(os.path.join(case, "absent_files")):
            absent += [n for n in read(os.path.join(case, "absent_files"), "r").splitlines() if n]
        for name in absent:
            if os.path.exists(os.path.join(work, name)):
                ok = False
                print("file should not exist: %s" % name)

        if os.path.exists(os.path.join(case, "check")):
            check = subprocess.run(["bash", os.path.join(case, "check")], cwd=work, env=env)
            if check.returncode != 0:
                ok = False
                print("check script failed with status %d" % check.returncode)

        if not ok:
            print("case failed: %s (working directory %s)" % (case, work))
            options.keep = True
            return 1
        return 0
    finally:
        if not options.keep:
            shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(font_dir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
