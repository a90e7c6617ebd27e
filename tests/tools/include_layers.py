#!/usr/bin/env python3
"""Checks the shape of src/ against the README's layout: every #include of a
file of src/ (tests, fuzzers and src/testing/ left out) goes to its own
folder or to one that the README's table "which folder may use which" lets
it use, and no two files depend on each other in a circle. A file and its
header (and a platform's variant, such as foo_win32.cpp) count as one.

    include_layers.py REPOSITORY
"""
import os
import re
import sys


def allowed_table(readme):
    """{folder: set of folders it may use}, from the README's table."""
    table = {}
    rows = re.findall(r"^\| (`[^|]+`) \| ([^|]+) \|$", readme, re.M)
    for users, used in rows:
        if "folder" in users:
            continue
        names = [n.strip("`/") for n in re.findall(r"`[^`]+`", users)]
        if "every folder above" in used:
            uses = set(f for fs in table.values() for f in fs) | set(table)
        else:
            uses = set(n.strip("`/") for n in re.findall(r"`[^`]+`", used))
        for name in names:
            table[name] = uses
    return table


def module_of(path):
    return re.sub(r"(_posix|_win32|_libedit|_plain)?\.(cpp|h)$", "", path)


def main():
    root = sys.argv[1]
    src = os.path.join(root, "src")
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        table = allowed_table(f.read())
    problems = []
    if len(table) < 8:
        problems.append("the README's table of folders was not found (%r)" % sorted(table))
    edges = {}
    for folder, _, names in os.walk(src):
        for name in names:
            if not name.endswith((".cpp", ".h")):
                continue
            rel = os.path.relpath(os.path.join(folder, name), src)
            if "_test" in rel or "_fuzz" in rel or rel.startswith("testing/"):
                continue
            here = rel.split("/")[0] if "/" in rel else "main.cpp"
            module = module_of(rel)
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = re.match(r'\s*#include "([^"]+)"', line)
                    if not m:
                        continue
                    target = m.group(1)
                    there = target.split("/")[0]
                    if there != here and there not in table.get(here, set()):
                        problems.append("%s:%d: %s may not use %s/" % (rel, number, here, there))
                    other = module_of(target)
                    if other != module:
                        edges.setdefault(module, set()).add(other)
    # Circles: a depth-first search that meets a module still on its path.
    state = {}
    path = []

    def visit(module):
        state[module] = "open"
        path.append(module)
        for other in sorted(edges.get(module, ())):
            if state.get(other) == "open":
                circle = path[path.index(other):] + [other]
                problems.append("circle: " + " -> ".join(circle))
            elif other not in state:
                visit(other)
        path.pop()
        state[module] = "done"

    for module in sorted(edges):
        if module not in state:
            visit(module)
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("%d files of src/ follow the layout, no circle" % len(edges))
    return 0


if __name__ == "__main__":
    sys.exit(main())
