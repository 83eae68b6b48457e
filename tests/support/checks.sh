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

# Runs COMMAND for at most SECONDS with its standard output going to the file
# $out and its standard error to $err (both the script's own), and leaves its
# exit status in $status.
capture() {
    local seconds=$1
    shift
    status=0
    timeout "$seconds" "$@" >"$out" 2>"$err" || status=$?
}
