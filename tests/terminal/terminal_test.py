#!/usr/bin/env python3
"""Drives the real kestrin binary at a terminal (a tmux pane): keys are sent
as a user types them and the screen is read back.

    terminal_test.py --binary BIN --font FONT_XML SCENARIO

Each scenario runs in a fresh directory with its own home and state
directory, so that no history file of the user is read or written. Exit
status 77 with "SKIPPED: <reason>" when no pseudo-terminal can be opened or
tmux does not start; a missing tmux fails when run as root (as CI is).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
HERE = os.path.dirname(os.path.abspath(__file__))


class Failure(Exception):
    pass


def skip(reason):
    print("SKIPPED: " + reason)
    sys.exit(SKIPPED)


def check_terminal_tools():
    try:
        master, slave = os.openpty()
        os.close(master)
        os.close(slave)
    except OSError as error:
        skip("no pseudo-terminal can be opened (%s)" % error)
    if shutil.which("tmux") is None:
        if os.geteuid() == 0:
            print("FAILED: tmux is not installed; the terminal tests need it "
                  "(scripts/install-deps.sh installs it)")
            sys.exit(1)
        skip("tmux is not installed")


class Terminal:
    """A tmux server of its own for every run of the program, with one pane
    running it. Its socket is named after this process, the scenario and the
    run, so that tests running side by side never meet, and a run never
    meets the server of the run before, which may still be going away."""

    def __init__(self, scenario, directory, env):
        self.name = "kestrin-term-%d-%s" % (os.getpid(), scenario)
        self.directory = directory
        self.env = env
        self.runs = 0

    @property
    def socket(self):
        return "%s-%d" % (self.name, self.runs)

    def tmux(self, *args, check=True):
        result = subprocess.run(["tmux", "-L", self.socket] + list(args),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=self.env, timeout=30)
        if check and result.returncode != 0:
            raise Failure("tmux %s failed: %s" % (" ".join(args), result.stderr.decode()))
        return result.stdout.decode("utf-8", "replace")

    def start(self, args, env=None):
        """Runs the program with `args` (and `env` added to its environment)
        in a new pane; the pane prints its exit status when it ends."""
        if self.runs:
            self.stop()
        self.runs += 1
        assignments = " ".join("%s=%s" % (k, shell_quote(v)) for k, v in (env or {}).items())
        # The shell of the pane outlives a Ctrl-C that ends the program (a
        # trap, not an ignored signal, which the program would inherit).
        command = "trap : INT; env %s %s %s; s=$?; echo; echo \"exit status $s\"; sleep 600" % (
            assignments, shell_quote(BINARY), " ".join(shell_quote(a) for a in args))
        result = subprocess.run(["tmux", "-L", self.socket, "new-session", "-d", "-s", "t",
                                 "-x", "120", "-y", "50", "-c", self.directory, command],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env,
                                timeout=30)
        if result.returncode != 0:
            if self.runs == 1:
                skip("tmux did not start: %s" % result.stderr.decode().strip())
            raise Failure("tmux did not start: %s" % result.stderr.decode().strip())

    def stop(self):
        self.tmux("kill-server", check=False)
        # The server leaves its socket file behind.
        socket_dir = os.path.join(os.environ.get("TMUX_TMPDIR") or "/tmp", "tmux-%d" % os.getuid())
        try:
            os.remove(os.path.join(socket_dir, self.socket))
        except OSError:
            pass

    def type(self, text):
        self.tmux("send-keys", "-t", "t", "-l", text)

    def keys(self, *names):
        self.tmux("send-keys", "-t", "t", *names)

    def line(self, text):
        self.type(text)
        self.keys("Enter")

    def screen(self):
        """The whole pane with its scrollback, wrapped lines joined, without
        trailing blanks."""
        text = self.tmux("capture-pane", "-p", "-J", "-S", "-", "-t", "t")
        return "\n".join(l.rstrip() for l in text.split("\n")).rstrip("\n")

    def last_line(self):
        """The last line that is not empty, without its outer blanks."""
        lines = [l.strip() for l in self.screen().split("\n") if l.strip()]
        return lines[-1] if lines else ""

    def wait(self, condition, what):
        deadline = time.time() + 15
        while time.time() < deadline:
            if condition():
                return
            time.sleep(0.05)
        raise Failure("waited for %s; the screen:\n%s" % (what, self.screen()))

    def wait_last(self, expected):
        """Waits until the last line that is not empty is `expected`."""
        self.wait(lambda: self.last_line() == expected, "the last line %r" % expected)

    def wait_count(self, text, count):
        """Waits until `text` is on the screen `count` times."""
        self.wait(lambda: self.screen().count(text) >= count,
                  "%r on the screen %d times" % (text, count))

    def prompts(self):
        return self.screen().count("Cmd>")

    def command(self, text):
        """Types a command line at the Cmd> prompt and waits for the next one."""
        before = self.prompts()
        self.line(text)
        self.wait(lambda: self.prompts() > before and self.last_line() == "Cmd>",
                  "the next prompt after %r" % text)

    def ended(self, status=0):
        self.wait_last("exit status %d" % status)


def shell_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def expect(condition, message, terminal):
    if not condition:
        raise Failure("%s; the screen:\n%s" % (message, terminal.screen()))


def read(path):
    with open(path, encoding="latin-1") as f:
        return f.read()


# ---------------------------------------------------------------- scenarios

def editing(t, work):
    """Moving in the line, Ctrl-C, the line limit, the questions, Ctrl-D."""
    t.start(["parts"])
    t.wait_last("Cmd>")
    t.type("orld")
    t.keys("C-a")
    t.type("W")
    t.keys("C-e")
    t.type("!x")
    t.keys("BSpace")
    t.command("")
    expect("\n   World! ?" in t.screen(), "Ctrl-A, Ctrl-E and Backspace edit the line", t)
    t.type("ac")
    t.keys("Left")
    t.type("b")
    t.keys("Right")
    t.command("d")
    expect("\n   abcd ?" in t.screen(), "Left and Right move in the line", t)
    expect("\x1b" not in t.screen() and "[D" not in t.screen(), "no escape codes echoed", t)

    # Ctrl-C throws the line away and shows a fresh prompt.
    t.type("partial")
    t.keys("C-c")
    t.wait_last("Cmd>")
    t.command("zz")
    screen = t.screen()
    expect("Cmd> partial^C\n\n\nCmd> zz\n\n   zz ?" in screen, "a fresh prompt after Ctrl-C", t)
    expect("partial ?" not in screen, "the abandoned line did not run", t)

    # A typed line is cut at 255 characters, as one from a pipe.
    t.command("q" * 300)
    expect(("\n  Line longer than 255 characters, the rest was dropped\n\n   %s ?\n\nCmd>"
            % ("q" * 255)) in t.screen(), "a 300-character line runs as its first 255", t)
    expect(t.screen().count("q ?") == 1, "the rest of the line is not run", t)
    # One of exactly 255 leaves its line end, read as an empty line.
    t.line("r" * 255)
    t.wait(lambda: t.screen().endswith("%s ?\n\nCmd>\n\nCmd>" % ("r" * 255)),
           "an empty line after a line of 255 characters")

    # The questions: no history (Up recalls nothing, else the answer would
    # begin with the q of "quit" and be asked again), Ctrl-C asks again.
    t.command("add more D1")
    t.line("quit")
    t.wait_last("(Y/N) Library changed, really quit?")
    t.keys("Up")
    t.type("x")
    t.keys("C-c")
    t.wait_count("(Y/N) Library changed, really quit? x^C", 1)
    t.wait_last("(Y/N) Library changed, really quit?")
    t.keys("Up")
    t.line("n")
    t.wait_last("Cmd>")
    # Ctrl-D on an empty line ends the input as its end does: no question.
    t.keys("C-d")
    t.ended(0)
    expect("(Y/N) Library changed, really quit? n\n" in t.screen(), "Up at a question recalls nothing", t)
    for name in ["KestrinDirList.txt", "KestrinCmdList.txt", "KestrinErrList.txt"]:
        expect(not os.path.exists(os.path.join(work, name)), name + " removed", t)

    # Characters beyond ASCII, in the user's character set, come through as
    # typed (the commands themselves run in the C locale).
    t.start(["parts"], {"LC_ALL": "C.UTF-8"})
    t.wait_last("Cmd>")
    t.type("x\u00e9")
    t.keys("Left")
    t.type("\u00fc")
    t.command("")
    expect("\n   x\u00fc\u00e9 ?" in t.screen(), "UTF-8 edited and read whole", t)


def completion(t, work):
    """Tab completes command words, footprint names and file names."""
    t.start(["parts"])
    t.wait_last("Cmd>")
    t.type("Li")
    t.keys("Tab")
    t.wait_last("Cmd> List")
    t.command("")
    expect("File: parts.fpl, 4 entries" in t.screen(), "List ran", t)

    # Footprint names, inside quotes when they hold a blank; several matches
    # are listed below the line.
    t.type("del C")
    t.keys("Tab")
    t.wait(lambda: "\nC1       CAP 10u  CAP 22u\n" in t.screen(), "the matches listed")
    t.wait_last("Cmd> del C")
    t.type("AP")
    t.keys("Tab")
    t.wait_last('Cmd> del "CAP')
    t.type("2")
    t.keys("Tab")
    t.wait_last('Cmd> del "CAP 22u"')
    t.command("")
    expect("CAP 22u removed" in t.screen(), "the completed name was deleted", t)

    # File names, with directories, and inside quotes with a blank.
    t.type("te")
    t.keys("Tab")
    t.type("my")
    t.keys("Tab")
    t.wait_last('Cmd> test "my lib.fpl"')
    t.command("")
    expect('1 footprint found in "my lib.fpl"' in t.screen(), "Test read the completed file", t)
    # A name that is no text in the terminal's character set (Latin-1 here,
    # in the C locale) is not put in, and the word typed stays.
    with open(os.path.join(os.fsencode(work), b"caf\xe9.fpl"), "w") as f:
        f.write("")
    t.type("test caf")
    t.keys("Tab")
    t.type("x")
    t.wait_last("Cmd> test cafx")
    t.keys("C-u")
    t.wait_last("Cmd>")

    # Listed names cannot send control sequences to the terminal.
    for name in ["esc\x1b[31mred.fpl", "esc2.fpl"]:
        with open(os.path.join(work, name), "w") as f:
            f.write("")
    t.type("test esc")
    t.keys("Tab")
    t.wait(lambda: "\nesc?[31mred.fpl  esc2.fpl\n" in t.screen(), "the names listed safely")
    t.keys("C-u")
    t.wait_last("Cmd>")

    # Inside a For block as at the Cmd> prompt.
    t.command("dir sub/*")
    t.line("for")
    t.wait_last("Build>")
    t.type("li")
    t.keys("Tab")
    t.wait_last("Build> list")
    t.line("C1")
    t.wait_last("Build>")
    t.line("end")
    t.wait_last("(Y/N) Run?")
    t.line("y")
    t.wait_last("Cmd>")
    expect("\n\nFor-> list C1\n" in t.screen(), "the completed block line ran", t)

    t.type("open su")
    t.keys("Tab")
    t.wait_last("Cmd> open sub/")
    t.keys("Tab")
    t.wait_last("Cmd> open sub/deep.fpl")
    t.line("")
    t.wait_last("(Y/N) Library changed, replace?")
    t.line("y")
    t.wait_last("Cmd>")
    expect("File: sub/deep.fpl, 1 entry" in t.screen(), "the completed library was opened", t)
    t.keys("C-d")
    t.ended(0)


def history(t, work):
    """History kept in the state directory, recalled in the next run."""
    state = os.path.join(work, "state")
    history_file = os.path.join(state, "kestrin", "history")
    t.start(["parts"])
    t.wait_last("Cmd>")
    for line in ["list", "list", "", "   ", "test more"]:
        t.command(line)
    t.command("del R1")
    t.line("quit")
    t.wait_last("(Y/N) Library changed, really quit?")
    t.line("y")
    t.ended(0)
    expect(read(history_file) == "list\ntest more\ndel R1\nquit\n",
           "history file %r" % read(history_file), t)

    # The next run recalls them: Up, Up, and Ctrl-R searching back.
    t.start(["parts"])
    t.wait_last("Cmd>")
    t.keys("Up")
    t.wait_last("Cmd> quit")
    t.keys("Up")
    t.keys("Up")
    t.wait_last("Cmd> test more")
    t.command("")
    expect('1 footprint found in "more.fpl"' in t.screen(), "the recalled line ran", t)
    t.keys("C-r")
    t.type("lis")
    t.wait(lambda: t.screen().endswith("Cmd> list\nbck:lis"), "the search to find list")
    t.command("")
    expect(t.screen().count("File: parts.fpl, 4 entries") == 2, "the found line ran", t)
    t.keys("C-d")
    t.ended(0)
    expect(read(history_file) == "list\ntest more\ndel R1\nquit\ntest more\nlist\n",
           "history file after the second run %r" % read(history_file), t)

    # At most 1000 lines: the oldest go.
    with open(history_file, "w") as f:
        f.write("".join("line %d\n" % i for i in range(1, 1006)))
    t.start(["parts"])
    t.wait_last("Cmd>")
    t.keys("Up")
    t.wait_last("Cmd> line 1005")
    t.command("")
    t.command("list")
    t.keys("C-d")
    t.ended(0)
    lines = read(history_file).split("\n")[:-1]
    expect(len(lines) == 1000 and lines[0] == "line 7" and lines[-2:] == ["line 1005", "list"],
           "1000 lines kept, the newest: %d lines, %r ... %r" % (len(lines), lines[:1], lines[-2:]), t)


def history_off(t, work):
    """KESTRIN_HISTORY set empty, and a history that cannot be written: no
    file, no message, and the history of the run still works."""
    blocked = os.path.join(work, "blocked")
    with open(blocked, "w") as f:
        f.write("a file where the state directory should be\n")
    for env in [{"KESTRIN_HISTORY": ""}, {"XDG_STATE_HOME": blocked}]:
        t.start(["parts"], env)
        t.wait_last("Cmd>")
        t.command("test more")
        t.keys("Up")
        t.wait_last("Cmd> test more")
        t.command("")
        expect(t.screen().count('1 footprint found in "more.fpl"') == 2, "recalled in the run", t)
        t.keys("C-d")
        t.ended(0)
        expect("\n\nCmd> ^D" in t.screen() or t.screen().endswith("Cmd> exit status 0"),
               "nothing printed about the history", t)
    expect(not os.path.exists(os.path.join(work, "state")), "no history file with KESTRIN_HISTORY empty", t)
    expect(read(blocked).startswith("a file"), "the blocking file left alone", t)


def interrupt(t, work):
    """Ctrl-C while a command runs still ends the program, removing its work
    files: the line editor takes Ctrl-C over only while a line is typed. The
    command is a For block testing 300 names of one library, which takes
    seconds."""
    big = os.path.join(work, "big0.fpl")
    with open(big, "w") as f:
        for i in range(8000):
            f.write('name: "P%d"\n  units: MIL\n  sel_rect: -20 -10 20 10\n\n' % i)
    for i in range(1, 300):
        os.link(big, os.path.join(work, "big%d.fpl" % i))
    t.start(["parts"])
    t.wait_last("Cmd>")
    t.command("dir big*")
    t.line("for")
    t.wait_last("Build>")
    t.line("test $")
    t.wait_last("Build>")
    t.line("end")
    t.wait_last("(Y/N) Run?")
    t.line("y")
    t.wait_count("For-> test big", 1)
    work_files = lambda: sorted(n for n in os.listdir(work) if n.startswith("Kestrin"))
    expect(work_files(), "work files while the block runs", t)
    t.keys("C-c")
    t.wait(lambda: "exit status" in t.screen(), "the program to end")
    t.ended(130)
    expect(t.screen().count("For-> test big") < 300, "the block was interrupted", t)
    expect(not work_files(), "the work files removed, left: %s" % work_files(), t)


SCENARIOS = {f.__name__: f for f in [editing, completion, history, history_off, interrupt]}


def main():
    global BINARY
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--font", required=True)
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    options = parser.parse_args()
    BINARY = os.path.abspath(options.binary)
    check_terminal_tools()

    work = tempfile.mkdtemp(prefix="kestrin-term-")
    try:
        shutil.copytree(os.path.join(HERE, "files"), work, dirs_exist_ok=True)
        shutil.copy(options.font, os.path.join(work, "font.xml"))
        home = os.path.join(work, "home")
        os.mkdir(home)
        env = {k: v for k, v in os.environ.items() if k not in ("KESTRIN_HISTORY", "TMUX")}
        env.update({"HOME": home, "XDG_STATE_HOME": os.path.join(work, "state"),
                    "GorvexFont": work, "TZ": "UTC", "LC_ALL": "C"})
        terminal = Terminal(options.scenario, work, env)
        try:
            SCENARIOS[options.scenario](terminal, work)
        finally:
            terminal.stop()
    except Failure as failure:
        print("FAILED: %s" % failure)
        print("(working directory %s kept)" % work)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
