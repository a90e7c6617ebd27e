"""How a test script ends when what it needs is missing: as root, where
scripts/install-deps.sh has installed every tool, that is a failure naming
it; for any other user the test is skipped (status 77, which ctest counts as
skipped), never passed."""
import os
import sys

SKIPPED = 77


def give_up(reason):
    if os.geteuid() == 0:
        print("FAILED: " + reason)
        sys.exit(1)
    print("SKIPPED: " + reason)
    sys.exit(SKIPPED)
