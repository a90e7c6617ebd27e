"""Runs the kestrin binary on a library with a command script, as a user at
the console would, for the test scripts that check what it writes."""
import os
import subprocess


def run_kestrin(binary, font_dir, directory, library, commands, timeout=600):
    """Standard output and error of `binary library` in `directory`, with
    `commands` as its input and the stroke font from `font_dir`; raises when
    the program fails."""
    env = dict(os.environ, GorvexFont=font_dir)
    result = subprocess.run([binary, library], input=commands, cwd=directory, env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            errors="replace", timeout=timeout)
    if result.returncode != 0:
        raise RuntimeError("kestrin failed:\n" + result.stdout)
    return result.stdout
