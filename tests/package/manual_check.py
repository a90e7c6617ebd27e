#!/usr/bin/env python3
"""The manual page as the build configures it: groff (-ww) and mandoc's lint
print nothing for it, and it has an entry for every command of the command
table, so a new command cannot land undocumented.

    manual_check.py <configured kestrin.1> <src/shell/command_table.cpp>

A missing groff or mandoc fails as root (scripts/install-deps.sh installs
them) and skips (77) otherwise."""
import os
import re
import shutil
import subprocess
import sys

page, table = sys.argv[1], sys.argv[2]
for tool, package in (("groff", "groff"), ("mandoc", "mandoc")):
    if shutil.which(tool) is None:
        if os.geteuid() == 0:
            print("FAILED: %s is not installed (Debian package %s; scripts/install-deps.sh installs it)"
                  % (tool, package))
            sys.exit(1)
        print("SKIPPED: %s is not installed (Debian package %s)" % (tool, package))
        sys.exit(77)

failures = []
for command in (["groff", "-ww", "-z", "-man", page], ["mandoc", "-T", "lint", page]):
    run = subprocess.run(command, capture_output=True, text=True)
    said = (run.stdout + run.stderr).strip()
    if run.returncode != 0 or said:
        failures.append("%s (status %d):\n%s" % (" ".join(command), run.returncode, said))

# The command words of the table: rows begin with {"Word", {keys}.
with open(table, encoding="utf-8") as f:
    commands = re.findall(r'^\s*\{"(\w+)", \{', f.read(), re.M)
if len(commands) < 10:
    failures.append("found only %d commands in %s" % (len(commands), table))
with open(page, encoding="utf-8") as f:
    lines = f.read().splitlines()
# An entry is a tag line (.B, .BI or .BR) right after .TP or .TQ.
entries = {re.split(r"[\s\"]", l.split(None, 1)[1].strip('"'))[0]
           for previous, l in zip(lines, lines[1:])
           if previous in (".TP", ".TQ") and re.match(r"\.(B|BI|BR) ", l)}
for command in commands:
    if command not in entries:
        failures.append("the command %s has no entry in %s" % (command, page))

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("%s: groff and mandoc silent, all %d commands have an entry" % (page, len(commands)))
