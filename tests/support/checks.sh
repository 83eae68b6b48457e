# Checks that go on after a failure, for the test scripts that source this:
# each `fail` prints its reason and is counted, and `all_checks_passed`, the
# script's last command, gives its status.

failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

all_checks_passed() {
    [ "$failures" -eq 0 ]
}
