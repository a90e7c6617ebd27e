#!/usr/bin/env python3
"""Plots every footprint of a generated library with the real binary and the
shipped font, and has every layer file read by the three Gerber readers
(check_gerber.py): a plot of thousands of footprints runs far past 100
inches, where the coordinate format must grow.

  plot_library_check.py --binary KESTRIN [--count N]    default: 8192 footprints

Exit status as check_gerber.py (77: a reader is missing, skipped).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--count", type=int, default=8192)
    options = parser.parse_args()
    work = tempfile.mkdtemp(prefix="kestrin-library-plot-")
    try:
        font_dir = os.path.join(work, "font")
        os.mkdir(font_dir)
        shutil.copy(os.path.join(ROOT, "data", "font.xml"), font_dir)
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "gen_library.py"),
                        os.path.join(work, "big.fpl"), "--count", str(options.count)],
                       check=True)
        env = dict(os.environ, GorvexFont=font_dir, TZ="UTC", LC_ALL="C")
        result = subprocess.run([os.path.abspath(options.binary), "big.fpl"], cwd=work, env=env,
                                input=b"Plot\nQuit\n", stdout=subprocess.PIPE, timeout=600)
        plotted = result.stdout.count(b" plotted\n")
        if result.returncode != 0 or plotted != options.count:
            print("the plot drew %d of %d footprints (status %d)" %
                  (plotted, options.count, result.returncode))
            return 1
        layers = sorted(n for n in os.listdir(work) if n.endswith(".gbr"))
        print("%d footprints plotted into %s" % (plotted, ", ".join(layers)))
        for name in layers:
            with open(os.path.join(work, name), encoding="latin-1") as f:
                for line in f:
                    if line.startswith("%FS"):
                        print("%s declares %s" % (name, line.strip()))
                        break
        check = subprocess.run([sys.executable, os.path.join(HERE, "check_gerber.py"), "-v"] +
                               [os.path.join(work, n) for n in layers])
        return check.returncode
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
