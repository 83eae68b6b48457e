# Sourced by the tests that run programs on the emulated module under
# veldrin-sim as an ordinary user (see ordinary-user.sh), in $work/programs:
# `run` runs one and checks its exit status, `expect` and `refuse` look for a
# line or part of one in its standard output or error, `show` prints both.

# run NAME EXPECTED-STATUS [veldrin-sim ARGUMENTS...]: as the user, in
# $work/NAME.out and .err.
run() {
    local name=$1 expected=$2
    shift 2
    run_through "$name" "$expected" -- "$@"
}

# run_through NAME EXPECTED-STATUS [COMMAND...] -- [veldrin-sim ARGUMENTS...]:
# veldrin-sim started through COMMAND (prlimit, say).
run_through() {
    local name=$1 expected=$2 status=0 before=()
    shift 2
    while [ "$1" != -- ]; do
        before+=("$1")
        shift
    done
    shift
    (cd "$work/programs" && timeout 60 "${as_user[@]}" "${before[@]}" "$work/bin/veldrin-sim" "$@") \
        >"$work/$name.out" 2>"$work/$name.err" || status=$?
    if [ "$status" -ne "$expected" ]; then
        fail "$name: status $status, expected $expected"
        show "$name"
        return 1
    fi
    echo "ok: $name ended with status $status"
}

show() {
    echo "--- $1's standard output:" >&2
    cat "$work/$1.out" >&2
    echo "--- $1's standard error:" >&2
    cat "$work/$1.err" >&2
}

# expect NAME out|err TEXT [COUNT]: the stream holds the line or part of a
# line (on COUNT lines, when given).
expect() {
    local count
    count=$(grep -cF -- "$3" "$work/$1.$2")
    if [ -n "${4:-}" ] && [ "$count" -ne "$4" ]; then
        fail "$1: '$3' $count times on standard $2, expected $4"
        show "$1"
    elif [ "$count" -eq 0 ]; then
        fail "$1: no '$3' on standard $2"
        show "$1"
    else
        echo "ok: $1: $3"
    fi
}

refuse() {
    if grep -qF -- "$3" "$work/$1.$2"; then
        fail "$1: '$3' on standard $2"
        show "$1"
    fi
}
