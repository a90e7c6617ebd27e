#!/usr/bin/env python3
"""End-to-end checks of the faults a user meets outside the program: a kill
in the middle of a Save, a full disk, termination signals, a second instance
in the same folder, a folder the user may not write. Each scenario runs the real binary in fresh folders.

  faults.py --binary build/kestrin --font tests/e2e/font.xml SCENARIO
  faults.py --wine --binary build-win/kestrin.exe --font tests/e2e/font.xml two_instances

Exit status 0 passed, 1 failed, 77 skipped (with "SKIPPED: <reason>").
"""
import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "..", "..", "tools", "gen_library.py")
WORK_FILES = ["KestrinDirList.txt", "KestrinCmdList.txt", "KestrinErrList.txt",
              "KestrinTempLib.fpt"]
SKIPPED = 77


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def listing(folder):
    """Every name in the folder with its size."""
    sizes = {}
    for name in os.listdir(folder):
        try:
            sizes[name] = os.lstat(os.path.join(folder, name)).st_size
        except FileNotFoundError:
            pass
    return sizes


def temporary_files(folder):
    return [n for n in os.listdir(folder) if n.startswith(".") and n.endswith(".tmp")]


def default_signals():
    """The signal dispositions of a terminal session, whatever the test runs
    under (nohup ignores SIGHUP, and an ignored signal stays ignored)."""
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGPIPE):
        signal.signal(number, signal.SIG_DFL)


class Kestrin:
    """One running instance, driven a command at a time through its prompt."""

    def __init__(self, options, cwd, args, stdout=subprocess.PIPE, preexec=None):
        env = dict(os.environ, GorvexFont=options.font_dir, TZ="UTC", LC_ALL="C")
        command = [options.binary]
        if options.wine:
            env.update(GorvexFont="Z:" + options.font_dir.replace("/", "\\"), WINEDEBUG="-all")
            command = ["wine", options.binary]
        self.process = subprocess.Popen(command + args, cwd=cwd, env=env,
                                        stdin=subprocess.PIPE, stdout=stdout,
                                        stderr=subprocess.PIPE, preexec_fn=preexec or default_signals)
        self.output = b""
        self.lock = threading.Condition()
        if stdout == subprocess.PIPE:
            threading.Thread(target=self._collect, daemon=True).start()

    def _collect(self):
        while True:
            piece = self.process.stdout.read1(65536)
            with self.lock:
                if not piece:
                    self.lock.notify_all()
                    return
                self.output += piece
                self.lock.notify_all()

    def wait_for(self, text, count=1, timeout=60):
        deadline = time.time() + timeout
        with self.lock:
            while self.output.count(text) < count:
                left = deadline - time.time()
                check(left > 0 and self.process.poll() is None or self.output.count(text) >= count,
                      "no %r in the output: %r" % (text, self.output[-2000:]))
                self.lock.wait(min(left, 0.5) if left > 0 else 0.01)

    def prompts(self):
        with self.lock:
            return self.output.count(b"Cmd> ")

    def send(self, line):
        self.process.stdin.write(line.encode() + b"\n")
        self.process.stdin.flush()

    def command(self, line):
        """Sends one command line and waits for the next prompt; returns what
        the command printed."""
        before = self.prompts()
        start = len(self.output)
        self.send(line)
        self.wait_for(b"Cmd> ", before + 1)
        return self.output[start:].decode("latin-1")

    def block(self, *lines):
        """Runs a For block of these lines from the keyboard, answering its
        question; returns what it printed."""
        before = self.prompts()
        start = len(self.output)
        for line in ("For",) + lines + ("End", "y"):
            self.send(line)
        self.wait_for(b"Cmd> ", before + 1)
        return self.output[start:].decode("latin-1")

    def finish(self, timeout=60):
        try:
            self.process.stdin.close()
        except BrokenPipeError:
            pass
        return self.process.wait(timeout)


def generate(path, count):
    subprocess.run([sys.executable, GENERATOR, path, "--count", str(count)], check=True)


def run_once(options, cwd, args, stdin):
    env = dict(os.environ, GorvexFont=options.font_dir, TZ="UTC", LC_ALL="C")
    return subprocess.run([options.binary] + args, cwd=cwd, env=env, input=stdin.encode(),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)


def loads_clean(options, folder, name):
    """The library loads under its name with no diagnostics."""
    result = run_once(options, folder, [name], "Quit\n")
    out = result.stdout.decode("latin-1")
    return result.returncode == 0 and "Warnings and Errors" not in out and "Error " not in out


# ---------------------------------------------------------------- scenarios

def sigkill_mid_save(options, work):
    """SIGKILL while a Save writes a large library: the name holds the old
    or the complete new library, never a fragment; the same for a Save As
    that replaces a file."""
    source = os.path.join(work, "source.fpl")
    generate(source, 1500)
    old = read(source)
    # The library as a Save writes it after the rename.
    expected = os.path.join(work, "expected")
    os.mkdir(expected)
    shutil.copy(source, os.path.join(expected, "big.fpl"))
    result = run_once(options, expected, ["big"], "Ren SMT16-00000 KILLED\nSave\nQuit\n")
    check(b"save complete" in result.stdout, "the reference Save failed: %r" % result.stdout)
    new = read(os.path.join(expected, "big.fpl"))
    check(new != old, "the reference Save changed nothing")
    check(loads_clean(options, work, "source.fpl"), "the generated library does not load clean")
    check(loads_clean(options, expected, "big.fpl"), "the saved library does not load clean")

    for save_as in (False, True):
        landed = 0
        for attempt in range(60):
            folder = os.path.join(work, "run%d-%d" % (save_as, attempt))
            os.mkdir(folder)
            shutil.copy(source, os.path.join(folder, "big.fpl"))
            target = "big.fpl"
            if save_as:
                shutil.copy(source, os.path.join(folder, "other.fpl"))
                target = "other.fpl"
            kestrin = Kestrin(options, folder, ["big"])
            kestrin.command("Ren SMT16-00000 KILLED")
            kestrin.send("Save other\ny" if save_as else "Save")
            # Kill as soon as the Save touched the folder, after a random part
            # of the write.
            start = listing(folder)
            deadline = time.time() + 30
            while listing(folder) == start and kestrin.process.poll() is None:
                check(time.time() < deadline, "the Save did not begin")
            time.sleep(random.uniform(0, 0.05))
            kestrin.process.kill()
            kestrin.process.wait()
            # Nothing removes the temporary file after a SIGKILL: when it is
            # still there, the kill came before the rename.
            mid_write = bool(temporary_files(folder))
            held = read(os.path.join(folder, target))
            # Byte for byte one of two libraries that load clean (checked
            # once below).
            check(held in (old, new),
                  "after SIGKILL %s holds %d bytes, neither library" % (target, len(held)))
            if save_as:
                check(read(os.path.join(folder, "big.fpl")) == old, "the open library changed")
            if mid_write and held == old:
                landed += 1
            shutil.rmtree(folder)
            if landed >= 3:
                break
        check(landed >= 1, "no kill landed in the middle of the write")
        print("%s: %d kills landed mid-write" % ("Save As" if save_as else "Save", landed))


def signals(options, work):
    """SIGINT, SIGTERM, SIGHUP and SIGPIPE remove the work files and a
    temporary file of a write in progress, and end the program by the
    signal."""
    lib = os.path.join(work, "lib.fpl")
    generate(lib, 3)
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        folder = os.path.join(work, "sig%d" % number)
        os.mkdir(folder)
        shutil.copy(lib, folder)
        kestrin = Kestrin(options, folder, ["lib"])
        kestrin.command("Dir *")
        # Inside a block: the command list is open for writing.
        kestrin.send("For")
        kestrin.send("Test $")
        deadline = time.time() + 30
        while not all(os.path.exists(os.path.join(folder, n)) for n in WORK_FILES[:3]):
            check(time.time() < deadline, "the work files did not appear: %s" % os.listdir(folder))
            time.sleep(0.01)
        kestrin.process.send_signal(number)
        status = kestrin.process.wait(30)
        check(status == -number, "%s: exit status %d" % (signal.Signals(number).name, status))
        left = sorted(os.listdir(folder))
        check(left == ["lib.fpl"], "%s left %s" % (signal.Signals(number).name, left))

    # Links under the work files' names: the program works under names of its
    # own, and the handler removes those and never a link or what it names.
    folder = os.path.join(work, "links")
    home = os.path.join(work, "links-home")
    os.mkdir(folder)
    os.mkdir(home)
    shutil.copy(lib, folder)
    for name in WORK_FILES:
        with open(os.path.join(home, name), "w") as f:
            f.write("the user's %s\n" % name)
        os.symlink(os.path.join(home, name), os.path.join(folder, name))
    kestrin = Kestrin(options, folder, ["lib"])
    kestrin.command("Dir *")
    kestrin.send("For")
    kestrin.send("Test $")
    deadline = time.time() + 30
    while len(os.listdir(folder)) < len(WORK_FILES) + 4:
        check(time.time() < deadline, "the work files did not appear: %s" % os.listdir(folder))
        time.sleep(0.01)
    kestrin.process.send_signal(signal.SIGTERM)
    status = kestrin.process.wait(30)
    check(status == -signal.SIGTERM, "links: exit status %d" % status)
    left = sorted(os.listdir(folder))
    check(left == sorted(WORK_FILES + ["lib.fpl"]), "with links in the way, left %s" % left)
    for name in WORK_FILES:
        check(os.path.islink(os.path.join(folder, name)), "the link %s went" % name)
        with open(os.path.join(home, name)) as f:
            check(f.read() == "the user's %s\n" % name, "the file behind %s changed" % name)

    # A signal ignored by whoever started the program (nohup) stays ignored.
    folder = os.path.join(work, "nohup")
    os.mkdir(folder)
    shutil.copy(lib, folder)

    def ignore_hangup():
        default_signals()
        signal.signal(signal.SIGHUP, signal.SIG_IGN)

    kestrin = Kestrin(options, folder, ["lib"], preexec=ignore_hangup)
    kestrin.command("Dir *")
    kestrin.process.send_signal(signal.SIGHUP)
    check("lib.fpl" in kestrin.command("Dir *"), "an ignored SIGHUP ended the program")
    status = kestrin.finish(30)
    check(status == 0, "after an ignored SIGHUP: exit status %d" % status)
    check(sorted(os.listdir(folder)) == ["lib.fpl"], "work files left: %s" % os.listdir(folder))

    # SIGPIPE: the output goes into a pipe nobody reads any more.
    folder = os.path.join(work, "sigpipe")
    os.mkdir(folder)
    shutil.copy(lib, folder)
    read_end, write_end = os.pipe()
    kestrin = Kestrin(options, folder, ["lib"], stdout=write_end)
    os.close(write_end)
    deadline = time.time() + 30
    while not os.path.exists(os.path.join(folder, "KestrinErrList.txt")):
        check(time.time() < deadline, "no error list appeared")
        time.sleep(0.01)
    os.close(read_end)
    # Both lines in one write: the program may die of the first one's output
    # before a second write, which would then fail here with a broken pipe.
    try:
        kestrin.send("Dir *\nList")
    except BrokenPipeError:
        pass
    status = kestrin.finish(30)
    check(status == -signal.SIGPIPE, "SIGPIPE: exit status %d" % status)
    left = sorted(os.listdir(folder))
    check(left == ["lib.fpl"], "SIGPIPE left %s" % left)

    # SIGTERM in the middle of a Save: no temporary file stays, the library
    # is whole.
    big = os.path.join(work, "big.fpl")
    generate(big, 2500)
    old = read(big)
    for attempt in range(20):
        folder = os.path.join(work, "save%d" % attempt)
        os.mkdir(folder)
        shutil.copy(big, folder)
        kestrin = Kestrin(options, folder, ["big"])
        kestrin.command("Ren SMT16-00000 TERM")
        kestrin.send("Save")
        deadline = time.time() + 30
        while not temporary_files(folder) and kestrin.process.poll() is None:
            check(time.time() < deadline, "no temporary file appeared")
        kestrin.process.send_signal(signal.SIGTERM)
        status = kestrin.process.wait(30)
        left = sorted(os.listdir(folder))
        if status == 0 or status == -signal.SIGTERM and "big.fpl.bak" in left:
            shutil.rmtree(folder)  # the Save was complete before the signal
            continue
        check(status == -signal.SIGTERM, "SIGTERM during Save: exit status %d" % status)
        check(left == ["big.fpl"], "SIGTERM during Save left %s" % left)
        check(read(os.path.join(folder, "big.fpl")) == old, "the library changed")
        print("SIGTERM landed in a Save after %d attempts" % (attempt + 1))
        return
    raise Failure("no SIGTERM landed in the middle of a Save")


def two_instances(options, work):
    """Two instances in one folder keep to their own work files: one's Dir
    between the other's Dir and For, and either one ending first."""
    folder = os.path.join(work, "shared")
    os.mkdir(folder)
    for name in ("a1", "a2"):
        generate(os.path.join(folder, name + ".fpl"), 2)
    with open(os.path.join(folder, "b1.txt"), "w") as f:
        f.write("not a library\n")
    for first_ends in (True, False):
        a = Kestrin(options, folder, ["a1"])
        a.wait_for(b"Cmd> ")
        b = Kestrin(options, folder, ["a2"])
        b.wait_for(b"Cmd> ")
        a.command("Dir *.fpl")
        b.command("Dir *.txt")
        for kind in ("DirList", "ErrList"):
            lists = sorted(n for n in os.listdir(folder) if n.startswith("Kestrin" + kind))
            check(len(lists) == 2 and lists[1] == "Kestrin%s.txt" % kind and
                  re.fullmatch(r"Kestrin%s-[0-9]+\.txt" % kind, lists[0]),
                  "not one %s each: %s" % (kind, lists))
        out = a.block("Test $")
        check("Test a1.fpl" in out and "Test a2.fpl" in out and "b1.txt" not in out,
              "the first instance's For ran over other files: %r" % out)
        ending, going_on = (a, b) if first_ends else (b, a)
        check(ending.finish() == 0, "an instance failed")
        out = going_on.block("Test $")
        check("Can't open dir list" not in out and "Test " in out,
              "the remaining instance lost its list: %r" % out)
        check(going_on.finish() == 0, "an instance failed")
        left = sorted(n for n in os.listdir(folder) if n.startswith("Kestrin"))
        check(left == [], "work files left behind: %s" % left)


def mount_tmpfs(path, size):
    if os.geteuid() != 0:
        return "needs root to mount a tmpfs"
    os.mkdir(path)
    result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%s" % size, "tmpfs", path],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if result.returncode != 0:
        return "mount -t tmpfs failed: %s" % result.stdout.decode(errors="replace").strip()
    return None


def fill(folder, leave):
    """Fills the file system of `folder` up to `leave` free bytes."""
    stat = os.statvfs(folder)
    free = stat.f_bavail * stat.f_frsize
    with open(os.path.join(folder, "filler"), "wb") as f:
        f.write(b"\0" * max(0, free - leave))


def disk_full(options, work):
    """Save As replacing a file and Plot on a full disk: the old file and
    earlier layer files stay exactly as they were, no partial file stays."""
    disk = os.path.join(work, "disk")
    reason = mount_tmpfs(disk, "4m")
    if reason:
        print("SKIPPED: %s" % reason)
        return SKIPPED
    try:
        here = os.path.join(work, "here")  # the work files go to another disk
        os.mkdir(here)
        generate(os.path.join(disk, "lib.fpl"), 40)
        # Smaller than the library: the room it takes is no room for the
        # library, even were it emptied first.
        generate(os.path.join(disk, "other.fpl"), 2)
        with open(os.path.join(disk, "lib_Top.gbr"), "w") as f:
            f.write("earlier plot\n")
        with open(os.path.join(disk, "lib_Silk.gbr"), "w") as f:
            f.write("earlier plot\n")
        before = {n: read(os.path.join(disk, n)) for n in os.listdir(disk)}
        fill(disk, 8192)
        result = run_once(options, here, [os.path.join(disk, "lib")],
                          "Ren SMT16-00000 FULL\nSave %s\ny\nSave\nPlot\nQuit\ny\n"
                          % os.path.join(disk, "other"))
        out = result.stdout.decode("latin-1")
        check(out.count("Write failed!") == 2, "two failed saves expected: %r" % out)
        check("save complete" not in out, "a save was reported complete: %r" % out)
        check("Unable to write %s !" % os.path.join(disk, "lib_Top.gbr") in out or
              "Unable to write %s !" % os.path.join(disk, "lib_Silk.gbr") in out,
              "the plot did not report a failed write: %r" % out)
        os.remove(os.path.join(disk, "filler"))
        after = {n: read(os.path.join(disk, n)) for n in os.listdir(disk)}
        changed = sorted(n for n in set(after) | set(before) if after.get(n) != before.get(n))
        check(not changed, "files changed or left behind: %s" % changed)
    finally:
        subprocess.run(["umount", disk])


NOBODY = 65534
FIXTURES = os.path.join(HERE, "fixtures")


def without_plot_time(data):
    """A layer file without its clock time (the second line)."""
    lines = data.split(b"\n")
    return b"\n".join(lines[:1] + lines[2:])


def unwritable_folder(options, work):
    """A folder of mode 0555 holding files the user may write: Plot writes
    its layer files and Save As an existing file in place, cut to their new
    length; where the file may not be written either, Save As says why
    before it asks anything; a plain Save, which needs new names for the
    backup, says that nothing was saved and touches nothing. Mode bits do
    not stop root, so the program runs as the user nobody, from a copy
    that user can reach."""
    if os.geteuid() != 0:
        print("SKIPPED: needs root, to give the files to another user and run as that user")
        return SKIPPED
    setpriv = shutil.which("setpriv")
    check(setpriv is not None, "setpriv (Debian package util-linux) is missing")
    os.chmod(work, 0o755)
    parent = os.path.dirname(work)
    while True:
        check(os.stat(parent).st_mode & 0o001, "the user nobody cannot reach %s, which holds the "
              "test's folder: set TMPDIR to a folder every user may pass" % parent)
        if parent == os.path.dirname(parent):
            break
        parent = os.path.dirname(parent)
    binary = os.path.join(work, "kestrin")
    shutil.copy(options.binary, binary)
    os.chmod(binary, 0o755)
    library = read(os.path.join(FIXTURES, "r1_c1_pads.fpl"))
    commands = "Plot\nRen R1 R9\nSave %s\nQuit\n"

    # What the same commands write in a folder that may be written.
    reference = os.path.join(work, "reference")
    os.mkdir(reference)
    with open(os.path.join(reference, "lib.fpl"), "wb") as f:
        f.write(library)
    result = run_once(options, reference, ["lib"], commands % "other")
    check(b"save complete" in result.stdout, "the reference save failed: %r" % result.stdout)
    layers = sorted(n for n in os.listdir(reference) if n.endswith(".gbr"))
    check(layers, "the reference plot made no layer file")
    expected = {n: read(os.path.join(reference, n)) for n in layers + ["other.fpl"]}

    shelf = os.path.join(work, "shelf")
    here = os.path.join(work, "here")  # the work files go here
    os.mkdir(shelf)
    os.mkdir(here)
    os.chown(here, NOBODY, NOBODY)
    # Longer than what replaces them: the files must be cut to the new data.
    files = {"lib.fpl": library, "other.fpl": b"earlier library\n" * 20000}
    for name in layers:
        files[name] = b"earlier plot\n" * 20000
    for name, data in files.items():
        with open(os.path.join(shelf, name), "wb") as f:
            f.write(data)
        os.chown(os.path.join(shelf, name), NOBODY, NOBODY)
    # Root's file, which nobody may not write, though its mode has the
    # owner's write bit (so it is not read-only).
    with open(os.path.join(shelf, "theirs.fpl"), "wb") as f:
        f.write(b"not nobody's\n")
    os.chmod(shelf, 0o555)

    env = dict(os.environ, GorvexFont=options.font_dir, TZ="UTC", LC_ALL="C")
    stdin = ("Plot\nRen R1 R9\nSave\nSave %s\nSave %s\nSave %s\ny\nQuit\n" %
             tuple(os.path.join(shelf, n) for n in ("theirs", "new", "other")))
    run = subprocess.run([setpriv, "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups",
                          binary, os.path.join(shelf, "lib")],
                         cwd=here, env=env, input=stdin.encode(), stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, timeout=120)
    out = run.stdout.decode("latin-1")
    check(run.returncode == 0, "status %d: %r %r" % (run.returncode, out, run.stderr))
    replies = out.split("Cmd> ")[1:]
    check(len(replies) == 7, "not one reply per command: %r" % out)
    plot, _, save, theirs, new, other, _ = replies
    check("Unable to create" not in plot and "Plot aborted" not in plot and
          "C1                   plotted" in plot, "the plot did not write its layer files: %r" % plot)
    # The plain Save needs the folder for its backup: nothing changes, and
    # the message says so (rather than "Open failed!", which would mean
    # that the library file had become the backup).
    check(save == "\n  Can't create the new file beside %s (Permission denied): nothing saved, "
          "lib.fpl is as it was\n\n\n" % os.path.join(shelf, "lib.fpl"),
          "the plain Save: %r" % save)
    # Said before any question is asked.
    check(theirs == "\n  %s exists and can't be written (Permission denied), can't replace\n\n\n"
          % os.path.join(shelf, "theirs.fpl"), "Save As onto root's file: %r" % theirs)
    check(new == "\n  Open failed!\n\n", "Save As of a new file in the folder: %r" % new)
    check(other == "\n  (Y/N) %s exists, replace? \n  save complete\n\n\n"
          % os.path.join(shelf, "other.fpl"), "Save As over the writable file: %r" % other)

    after = {n: read(os.path.join(shelf, n)) for n in os.listdir(shelf)}
    check(sorted(after) == sorted(list(files) + ["theirs.fpl"]),
          "files made or removed in the folder: %s" % sorted(after))
    check(after["lib.fpl"] == library, "the plain Save changed the library file")
    check(after["theirs.fpl"] == b"not nobody's\n", "root's file was changed")
    check(after["other.fpl"] == expected["other.fpl"],
          "Save As did not write the library whole in place")
    for name in layers:
        check(without_plot_time(after[name]) == without_plot_time(expected[name]),
              "%s is not the plot written in place" % name)
    check(os.listdir(here) == [], "left in the working folder: %s" % os.listdir(here))
    os.chmod(shelf, 0o755)
    return 0


SCENARIOS = {f.__name__: f for f in (sigkill_mid_save, signals, two_instances, disk_full,
                                     unwritable_folder)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--font", required=True)
    parser.add_argument("--wine", action="store_true",
                        help="run a Windows binary under Wine (two_instances only)")
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    options = parser.parse_args()
    if options.wine and options.scenario != "two_instances":
        print("SKIPPED: %s does not run under Wine" % options.scenario)
        return SKIPPED
    options.binary = os.path.abspath(options.binary)
    work = tempfile.mkdtemp(prefix="kestrin-faults-")
    options.font_dir = os.path.join(work, "font")
    os.mkdir(options.font_dir)
    shutil.copy(options.font, options.font_dir)
    try:
        return SCENARIOS[options.scenario](options, work) or 0
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
