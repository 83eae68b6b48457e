# Sourced by the scripts that judge what a guest recorded in RESULTS-DIR
# ($results): `check WHAT COMMAND...` prints "ok: WHAT" where COMMAND
# succeeds and counts a failure where it does not; `recorded FILE` is what
# the guest wrote there; the script ends with `all_checks_passed`.

. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

ok() { echo "ok: $*"; }
check() {
    local what=$1
    shift
    if "$@"; then ok "$what"; else fail "$what"; fi
}
recorded() { cat "$results/$1" 2>/dev/null || echo "(nothing recorded)"; }
