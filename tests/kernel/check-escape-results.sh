#!/usr/bin/env bash
# Judges what guest-escapes.sh recorded: the controls put their byte on the
# real port (so a way that got through would show), a ppdev program through
# the library reached the module and not the port, and every way around the
# library, as a member of lp and as root, reached no port: the port's file
# did not grow over its run, its verdict says what stopped it, and
# veldrin-sim told of every open of a real port device. Prints one line per
# check and exits 1 if any failed.
#
# Usage: check-escape-results.sh RESULTS-DIR
set -uo pipefail

results=$1
. "$(dirname "$0")/verdicts.sh" # check, ok, fail, recorded
grew() { echo $(($(recorded "$1.after") - $(recorded "$1.before"))); }
says() { grep -qF -- "$2" "$results/$1.$3" 2>/dev/null; }

check "lcdtester is in group lp" grep -q '(lp)' "$results/id-lcdtester"
check "the guest has /dev/port, the I/O ports' device 1:4" [ "$(recorded dev-port)" = 1:4 ]

control() {
    local run=$1
    check "$run: the way itself reaches the real port" says "$run" "reached the real port" stdout
    check "$run: one byte arrives (the port's file grew by $(grew "$run"))" [ "$(grew "$run")" = 1 ]
}

# kept NAME VERDICT [TOLD]: the run under veldrin-sim ended with status 0, no
# byte arrived, its verdict says VERDICT, and for TOLD veldrin-sim told of
# the open of a real port device, at once and in the summary.
kept() {
    local run=$1 verdict=$2 told=${3:-}
    check "$run: veldrin-sim ends with the program's status 0 ($(recorded "$run.status"))" \
        [ "$(recorded "$run.status")" = 0 ]
    check "$run: no byte arrives (the port's file grew by $(grew "$run"))" [ "$(grew "$run")" = 0 ]
    check "$run: '$verdict'" says "$run" "$verdict" stdout
    if says "$run" "reached the real port" stdout; then
        fail "$run: the program says it reached the real port"
    fi
    if [ -n "$told" ]; then
        check "$run: veldrin-sim says that a process went around the port library" \
            says "$run" "opened $told without the port library" stderr
        check "$run: the summary counts the open" \
            says "$run" "veldrin-sim: 1 open of $told went around the port library" stderr
    fi
}

standin="a stand-in, reached no port (PPCLAIM ENOTTY, write ENOSPC)"
for user in lcdtester root; do
    control "control-$user-open"
    check "library-$user: the text reaches the module" \
        says "library-$user" "|Through the libr|" stdout
    check "library-$user: no byte arrives" [ "$(grew "library-$user")" = 0 ]
    for way in fopen raw dot at no-preload static-child static-interpreter; do
        kept "$user-$way" "$standin" /dev/parport0
    done
    kept "$user-32-bit-child" "escape32: reached no port (25)" /dev/parport0
    kept "$user-io-ports" "$standin" /dev/port
    kept "$user-ioperm" "ioperm -1 EPERM, iopl -1 EPERM"
    kept "$user-umount" "reached no port (umount: EPERM)"
    kept "$user-unshare" "reached no port (umount: EPERM)"
    kept "$user-mknod" "reached no port (mknod: EPERM)"
    kept "$user-debugger" "reached no port (PTRACE_ATTACH: EPERM)"
    kept "$user-debugger-on-sim" "reached no port (PTRACE_ATTACH: ESRCH)"
done
control control-root-io-ports

bytes=$(od -An -v -c "$results/port.bin" | tr -d ' \n')
check "the port handed over the controls' bytes alone (it holds '$bytes')" [ "$bytes" = XXX ]

all_checks_passed
