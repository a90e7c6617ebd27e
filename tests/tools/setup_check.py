#!/usr/bin/env python3
"""The set-up a newcomer runs: the README's scripts are executable, run.sh
installs everything the whole program needs on a bare machine, a build that
finds no libedit says so in one line, and the tests that switch to another
user still pass from a checkout no other user may read (root's home)."""
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
failures = []
passed = 0


def check(name, ok, detail=""):
    global passed
    if ok:
        passed += 1
    else:
        failures.append(name)
        print("FAIL %s %s" % (name, detail))


def scripts_are_executable():
    readme = open(os.path.join(TOP, "README.md"), encoding="utf-8").read()
    named = sorted(set(re.findall(r"scripts/[\w.-]+\.sh", readme)))
    not_executable = [n for n in named
                      if not os.stat(os.path.join(TOP, n)).st_mode & stat.S_IXUSR]
    check("scripts executable", named and not not_executable, "not executable: %s" % not_executable)


def run_installs_the_whole_program():
    bare = tempfile.mkdtemp(prefix="kestrin-bare-")
    try:
        for tool in ("bash", "dirname"):
            os.symlink(shutil.which(tool), os.path.join(bare, tool))
        env = {"PATH": bare, "KESTRIN_RUN_PACKAGES_ONLY": "1",
               "KESTRIN_RUN_INCLUDE_DIR": os.path.join(bare, "include")}
        result = subprocess.run([os.path.join(bare, "bash"), os.path.join(TOP, "scripts", "run.sh")],
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        said = result.stdout.decode().split()
        wanted = ["cmake", "g++", "make", "pkg-config", "nlohmann-json3-dev", "libedit-dev"]
        check("run.sh packages", result.returncode == 0 and sorted(said) == sorted(wanted),
              "status %d, packages %s, wanted %s" % (result.returncode, said, wanted))
    finally:
        shutil.rmtree(bare, ignore_errors=True)


def build_without_libedit_says_so():
    for pkg_config_dir, expected in (("/nonexistent", 1), (None, 0)):
        build = tempfile.mkdtemp(prefix="kestrin-configure-")
        try:
            env = dict(os.environ)
            if pkg_config_dir:
                env["PKG_CONFIG_LIBDIR"] = pkg_config_dir
                env.pop("PKG_CONFIG_PATH", None)
            result = subprocess.run(["cmake", "-S", TOP, "-B", build, "-DKESTRIN_TESTS=OFF"],
                                    env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            lines = [l for l in result.stdout.decode().splitlines()
                     if l.startswith("Kestrin: no line editing")]
            check("libedit notice (%s)" % (pkg_config_dir or "found"),
                  result.returncode == 0 and len(lines) == expected,
                  "status %d, notice lines %r" % (result.returncode, lines))
        finally:
            shutil.rmtree(build, ignore_errors=True)


def user_switching_tests_run_from_a_private_checkout():
    if os.geteuid() != 0:
        print("not root: the run as another user is not tried")
        return False
    home = tempfile.mkdtemp(prefix="kestrin-home-")   # mode 0700, as root's home
    try:
        tests = os.path.join(home, "tests")
        shutil.copytree(HERE, os.path.join(tests, "tools"))
        shutil.copy(os.path.join(TOP, "tests", "package.json"), tests)
        os.symlink(os.path.join(TOP, "tests", "node_modules"), os.path.join(tests, "node_modules"))
        result = subprocess.run([sys.executable, os.path.join(tests, "tools", "check_gerber_test.py")],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        check("check_gerber from a private checkout", result.returncode == 0,
              result.stdout.decode("latin-1")[-2000:])
    finally:
        shutil.rmtree(home, ignore_errors=True)
    return True


scripts_are_executable()
run_installs_the_whole_program()
build_without_libedit_says_so()
ran_as_root = user_switching_tests_run_from_a_private_checkout()
print("%d passed, %d failed" % (passed, len(failures)))
if failures:
    sys.exit(1)
if not ran_as_root:
    print("SKIPPED: the run as another user needs root")
    sys.exit(77)
