"""The code blocks of the README, for the tests that run what it shows as
it stands there."""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def readme_blocks(language, beginning=""):
    """Every ```language block of README.md that begins with `beginning`."""
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    return [b for b in re.findall(r"```%s\n(.*?)```" % re.escape(language), readme, re.S)
            if b.startswith(beginning)]


def the_readme_block(language, beginning):
    """The one such block; the test fails when there is none or more."""
    blocks = readme_blocks(language, beginning)
    if len(blocks) != 1:
        print("README.md has %d %s blocks beginning %r, not one" % (len(blocks), language,
                                                                   beginning))
        sys.exit(1)
    return blocks[0]
