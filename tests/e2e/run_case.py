#!/usr/bin/env python3
"""Runs one end-to-end case: the real kestrin binary in a fresh temporary
directory, with the case's files, arguments and standard input, and compares
its standard output, exit status and the files it leaves.

Tests that cannot run (the convention of every test in this project: unit
test, end-to-end case, setup or check script, suite script): print one line
"SKIPPED: <reason>" and exit with status 77. ctest counts such a test as
skipped (every test has SKIP_RETURN_CODE 77), scripts/test.sh reports it in
its summary, and a run as root fails when anything was skipped. Skipping is
only for what cannot be helped: a tool that is missing when the run is not
root, a machine without a pseudo-terminal. As root (as CI is) a missing tool
is a failure that names it. A case's setup or check script that exits 77
makes the case skipped; such a script may source "$KESTRIN_E2E_DIR/require.sh"
and call `require_command <command> [<Debian package>]`, which does all this.

A case is a folder:
  args             command-line arguments, one per line (optional)
  stdin            standard input (optional; otherwise empty)
  env              extra environment, KEY=VALUE per line (optional; an empty
                   value sets the variable empty, KEY alone unsets it)
  fixtures         shared input files, one a line: a name in tests/e2e/fixtures/,
                   optionally followed by a blank and the name (a relative
                   path) it gets in the working directory; copied first, so a
                   file of the same name in files/ replaces it (optional)
  files/           copied into the working directory first (optional)
  setup            shell commands run in the working directory first (optional)
  expected_stdout  the exact standard output
  expected_status  the exit status (optional; default 0)
  expected_files/  each file must exist afterwards with exactly this content
  absent_files     names that must not exist afterwards, one per line
  check            shell commands run afterwards in the working directory;
                   they must exit 0 (optional)
  stdout_schema    the path (from the repository's top) of a JSON Schema that
                   standard output must be a valid document of (optional;
                   checked with Debian's /usr/bin/python3 and its jsonschema)
  variants         further argument lists that must give the very same result,
                   one run per line, its arguments separated by blanks (no
                   quoting); each runs afresh in its own directory (optional)

Every Gerber file (*.gbr) the case leaves is then read by three independent
readers (tests/tools/check_gerber.py), which must read it cleanly and alike;
when a reader is missing and the runner is not root, the case is reported
as skipped (77), never as passed.

With --wine the binary is kestrin.exe, run under Wine: every file above is
then first looked for with ".win" added to its name (args.win, stdin.win,
expected_stdout.win, expected_files.win/, ...), so that what differs between
the platforms (paths with backslashes) is data in the case. Texts are written
with LF line ends either way: the line ends the program writes are CR LF under
Wine (its standard output and the files it writes; a ".bak" file, which is a
renamed input, and a file equal to the case's input of that name are compared
unchanged). A case with a file "skip.win" does not apply to Windows; the
file says why in one line. scripts/test-windows.sh leaves such cases out of
its suite (and says how many); run here with --wine, such a case is skipped.

In expected texts a line may contain {{ANY}}, which matches any run of
characters within that line (for clock times). The work files of the program
(under their plain names, or the tagged ones an instance takes, such as
KestrinErrList-4711.txt) and the temporary files of its writes must never
remain, whatever the case says; only what the case itself put under a work
file's name stays (and its check says what must become of it).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77
GERBER_CHECK = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                            "tools", "check_gerber.py")

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")

WORK_FILES = ["KestrinDirList.txt", "KestrinCmdList.txt", "KestrinErrList.txt",
              "KestrinTempLib.fpt"]
TAGGED_WORK_FILE = re.compile(r"Kestrin(DirList|CmdList|ErrList)-[0-9]+(-[0-9]+)?\.txt|"
                              r"KestrinTempLib-[0-9]+(-[0-9]+)?\.fpt")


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
    parser.add_argument("--wine", action="store_true", help="run a Windows binary under Wine")
    parser.add_argument("case")
    options = parser.parse_args()
    status = run_case(options)
    variants_path = os.path.join(options.case, "variants")
    if options.wine and os.path.exists(variants_path + ".win"):
        variants_path += ".win"
    if status == 0 and os.path.exists(variants_path):
        for line in read(variants_path, "r").splitlines():
            if line.strip():
                print("variant: %s" % line.strip())
                status = run_case(options, line.split())
                if status != 0:
                    break
    return status


def run_case(options, variant_args=None):
    """One run of the case; `variant_args` replaces the case's arguments."""
    case = os.path.abspath(options.case)
    binary = os.path.abspath(options.binary)
    wine = options.wine
    if wine and os.path.exists(os.path.join(case, "skip.win")):
        print("SKIPPED: not run under Wine: %s" % read(os.path.join(case, "skip.win"), "r").strip())
        return SKIPPED

    def part(name):
        """The case's file `name`, or its Windows variant under Wine."""
        if wine and os.path.exists(os.path.join(case, name + ".win")):
            return os.path.join(case, name + ".win"), True
        return os.path.join(case, name), False

    def windows_text(text, variant):
        """Under Wine the program ends its lines with CR LF; a case text that
        has none is written with LF only and converted here."""
        if not wine or "\r\n" in text:
            return text
        return text.replace("\n", "\r\n")

    work = tempfile.mkdtemp(prefix="kestrin-e2e-")
    font_dir = tempfile.mkdtemp(prefix="kestrin-font-")
    shutil.copy(options.font, os.path.join(font_dir, "font.xml"))
    try:
        inputs = {}  # name in the working directory -> the file it was copied from
        fixtures_path, _ = part("fixtures")
        if os.path.exists(fixtures_path):
            for line in read(fixtures_path, "r").splitlines():
                if not line.strip():
                    continue
                fields = line.split(None, 1)
                source = os.path.join(FIXTURES, fields[0])
                rel = fields[1].strip() if len(fields) > 1 else fields[0]
                target = os.path.join(work, rel)
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copyfile(source, target)
                inputs[os.path.normpath(rel)] = source
        files_dir, _ = part("files")
        if os.path.isdir(files_dir):
            shutil.copytree(files_dir, work, dirs_exist_ok=True)
            for root, _, names in os.walk(files_dir):
                for name in names:
                    source = os.path.join(root, name)
                    inputs[os.path.relpath(source, files_dir)] = source

        env = dict(os.environ)
        env["TZ"] = "UTC"
        env["LC_ALL"] = "C"
        env["GorvexFont"] = font_dir
        if wine:
            env["GorvexFont"] = "Z:" + font_dir.replace("/", "\\")
            env["WINEDEBUG"] = "-all"
            env["KESTRIN_WINE"] = "1"
        env["KESTRIN_CASE_DIR"] = case
        env["KESTRIN_E2E_DIR"] = os.path.dirname(os.path.abspath(__file__))
        env["KESTRIN_BINARY"] = binary
        env_path, _ = part("env")
        if os.path.exists(env_path):
            for line in read(env_path, "r").splitlines():
                if not line.strip():
                    continue
                if "=" in line:
                    key, value = line.split("=", 1)
                    env[key] = value.replace("{{FONT_DIR}}", font_dir)
                else:
                    env.pop(line.strip(), None)

        setup_path, _ = part("setup")
        if os.path.exists(setup_path):
            setup = subprocess.run(["bash", setup_path], cwd=work, env=env)
            if setup.returncode == SKIPPED:
                return SKIPPED
            if setup.returncode != 0:
                print("setup script failed with status %d" % setup.returncode)
                options.keep = True
                return 1

        # What the case put under a work file's name itself.
        placed = set(n for n in WORK_FILES if os.path.lexists(os.path.join(work, n)))

        args = []
        args_path, _ = part("args")
        if os.path.exists(args_path):
            args = [a for a in read(args_path, "r").split("\n") if a != ""]
        if variant_args is not None:
            args = variant_args
        stdin = b""
        stdin_path, _ = part("stdin")
        if os.path.exists(stdin_path):
            stdin = read(stdin_path)

        command = (["wine", binary] if wine else [binary]) + args
        result = subprocess.run(command, cwd=work, env=env, input=stdin,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        ok = True
        actual = result.stdout.decode("latin-1")
        stdout_path, variant = part("expected_stdout")
        expected = windows_text(read(stdout_path).decode("latin-1"), variant)
        if not texts_match(expected, actual):
            ok = False
            show_difference("stdout", expected, actual)
        if result.stderr and not wine:
            ok = False
            print("standard error is not empty: %r" % result.stderr)

        schema_path, _ = part("stdout_schema")
        if os.path.exists(schema_path):
            repository = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
            schema = os.path.join(repository, read(schema_path, "r").strip())
            validator = os.path.join(repository, "tests", "e2e", "validate_json.py")
            checked = subprocess.run(["/usr/bin/python3", validator, schema], input=result.stdout,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            if checked.returncode != 0:
                ok = False
                print("standard output does not follow %s:" % schema)
                sys.stdout.write(checked.stdout.decode("utf-8", "replace"))

        status = 0
        status_path, _ = part("expected_status")
        if os.path.exists(status_path):
            status = int(read(status_path, "r").strip())
        if result.returncode != status:
            ok = False
            print("exit status %d, expected %d" % (result.returncode, status))

        expected_files, files_variant = part("expected_files")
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
                    input_path = inputs.get(os.path.normpath(rel))
                    unchanged_input = (input_path is not None and
                                       read(input_path).decode("latin-1") == want)
                    if not name.endswith(".bak") and not unchanged_input:
                        want = windows_text(want, files_variant)
                    got = read(got_path).decode("latin-1")
                    if not texts_match(want, got):
                        ok = False
                        show_difference(rel, want, got)

        absent = [n for n in WORK_FILES if n not in placed]
        absent += [n for n in os.listdir(work) if TAGGED_WORK_FILE.fullmatch(n)]
        absent_path, _ = part("absent_files")
        if os.path.exists(absent_path):
            absent += [n for n in read(absent_path, "r").splitlines() if n]
        for name in absent:
            if os.path.lexists(os.path.join(work, name)):
                ok = False
                print("file should not exist: %s" % name)
        # Nor may a temporary file of a write (".<name>.<random>.tmp").
        for root, _, names in os.walk(work):
            for name in names:
                if re.fullmatch(r"\..+\.[a-z0-9]{8}\.tmp", name):
                    ok = False
                    print("temporary file left behind: %s" %
                          os.path.relpath(os.path.join(root, name), work))

        check_path, _ = part("check")
        if os.path.exists(check_path):
            check = subprocess.run(["bash", check_path], cwd=work, env=env)
            if check.returncode == SKIPPED and ok:
                return SKIPPED
            if check.returncode != 0:
                ok = False
                print("check script failed with status %d" % check.returncode)

        gerber = subprocess.run([sys.executable, GERBER_CHECK, work])
        if gerber.returncode not in (0, SKIPPED):
            ok = False
            print("the Gerber files were not read alike by every reader")

        if not ok:
            print("case failed: %s (working directory %s)" % (case, work))
            options.keep = True
            return 1
        return SKIPPED if gerber.returncode == SKIPPED else 0
    finally:
        if not options.keep:
            shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(font_dir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
