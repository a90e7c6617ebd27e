#!/usr/bin/env python3
"""The pre-commit hook of the README's check-mode section works as written:
taken from README.md unchanged and installed in a real git repository, it
checks the staged copy of each library (not the work tree's), names it by
its path, blocks a commit whose staged library has an error and lets one
through whose staged copy is clean, and the nearest .kestrin-rules applies
to it. Its GitHub and GitLab jobs run the same check mode.
  readme_pre_commit_hook.py KESTRIN_BINARY"""
import os
import shutil
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from readme_blocks import readme_blocks, the_readme_block  # noqa: E402
from test_outcome import give_up  # noqa: E402

binary = os.path.abspath(sys.argv[1])
hook_text = the_readme_block("sh", "#!/bin/sh\n# .git/hooks/pre-commit")
jobs = readme_blocks("yaml")
if shutil.which("git") is None:
    give_up("git is not installed")

GOOD = 'name: "A"\n  units: MIL\n  sel_rect: -10 -10 10 10\n  n_pins: 0\n'
BROKEN = 'name: "B"\n  units: MIL\n  sel_rect: -10 -10 10\n'
# Two pins whose pads overlap: F001 fires once the rule file selects it.
CLOSE = ('name: "C"\n  units: MIL\n  sel_rect: -50 -50 50 50\n  n_pins: 2\n'
         '    pin: "1" 0 -5 0 0\n      top_pad: 1 20 0 0 0\n'
         '    pin: "2" 0 5 0 0\n      top_pad: 1 20 0 0 0\n')

failures = []


def git(work, *args, env=None):
    result = subprocess.run(["git"] + list(args), cwd=work, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT)
    return result.returncode, result.stdout.decode("utf-8", "replace")


def write(work, name, text):
    path = os.path.join(work, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


with tempfile.TemporaryDirectory() as work:
    bindir = os.path.join(work, "bin")
    os.mkdir(bindir)
    os.symlink(binary, os.path.join(bindir, "kestrin"))
    env = dict(os.environ, PATH=bindir + os.pathsep + os.environ.get("PATH", ""),
               GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@example.invalid",
               GIT_COMMITTER_NAME="t", GIT_COMMITTER_EMAIL="t@example.invalid",
               HOME=work, GIT_CONFIG_NOSYSTEM="1")
    repo = os.path.join(work, "repo")
    os.mkdir(repo)
    git(repo, "init", "-q", env=env)
    hook = os.path.join(repo, ".git", "hooks", "pre-commit")
    with open(hook, "w") as f:
        f.write(hook_text)
    os.chmod(hook, os.stat(hook).st_mode | stat.S_IXUSR)

    def commit(message, expect_ok, expect_text=None):
        status, out = git(repo, "commit", "-q", "-m", message, env=env)
        if (status == 0) != expect_ok:
            failures.append("%s: commit %s (status %d):\n%s" %
                            (message, "refused" if expect_ok else "made", status, out))
        if expect_text and expect_text not in out:
            failures.append("%s: the hook's output lacks %r:\n%s" % (message, expect_text, out))

    write(repo, "libs/a.fpl", GOOD)
    git(repo, "add", "libs/a.fpl", env=env)
    commit("a clean library", True)

    # Staged broken, work tree mended: the staged copy is what is checked.
    write(repo, "libs/a.fpl", BROKEN)
    git(repo, "add", "libs/a.fpl", env=env)
    write(repo, "libs/a.fpl", GOOD)
    commit("a broken staged copy", False,
           'libs/a.fpl:3: error: "B" sel_rect record missing 1 parameter')

    # Staged clean, work tree broken: the commit goes through.
    write(repo, "libs/a.fpl", GOOD.replace('"A"', '"A2"'))
    git(repo, "add", "libs/a.fpl", env=env)
    write(repo, "libs/a.fpl", BROKEN)
    commit("a clean staged copy", True)
    write(repo, "libs/a.fpl", GOOD)

    # The rule file beside the library applies to its staged copy.
    write(repo, "libs/close.fpl", CLOSE)
    git(repo, "add", "libs/close.fpl", env=env)
    commit("close pads without the rule", True)
    write(repo, "libs/.kestrin-rules", "select F001\n")
    write(repo, "libs/close.fpl", CLOSE.replace('"C"', '"C2"'))
    git(repo, "add", "libs/close.fpl", "libs/.kestrin-rules", env=env)
    commit("close pads with the rule", False, 'libs/close.fpl:1: error: "C2" pin "1" and pin "2"')

# The CI jobs call check mode as the tests do.
if not any("kestrin -C -W --format=github" in job for job in jobs):
    failures.append("README.md has no GitHub job running --format=github")
if not any("--format=gitlab" in job and "codequality:" in job for job in jobs):
    failures.append("README.md has no GitLab job with a codequality report")

for failure in failures:
    print(failure)
print("%d failed" % len(failures) if failures else "the README's hook works as written")
sys.exit(1 if failures else 0)
