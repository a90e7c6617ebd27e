# Sourced by a case's setup or check script (see tests/e2e/run_case.py):
#   . "$KESTRIN_E2E_DIR/require.sh"
#   require_command tmux            # the Debian package, when named otherwise, second
# A missing command fails the case as root, where scripts/install-deps.sh has
# installed everything, and skips it otherwise.
require_command() {
  command -v "$1" >/dev/null 2>&1 && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "FAILED: $1 is not installed (Debian package ${2:-$1}; scripts/install-deps.sh installs it)"
    exit 1
  fi
  echo "SKIPPED: $1 is not installed (Debian package ${2:-$1}; scripts/install-deps.sh installs it)"
  exit 77
}

# Skips the case, with its reason, where running it cannot be helped.
skip_case() {
  echo "SKIPPED: $*"
  exit 77
}
