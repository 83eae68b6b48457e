#!/usr/bin/env bash
# The port library under what real programs do besides driving the port,
# run by veldrin-sim as an ordinary user (nobody, when the tests run as
# root): port access from signal handlers, under masks that hold every
# signal, fork and clone(CLONE_VM) beside the port, read() and write() on
# the ppdev descriptor, running out of file descriptors in veldrin-sim and
# in the program, a claim that waits when a signal comes, and the summary's
# strobe figures. Each run's text on the module is read from the echo lines
# on standard output, its summary and reports from standard error. Waits are
# bounded polls. Each scenario is a test of its own, in a scratch folder of
# its own.
#
# Usage: sound-library.sh --list
#        sound-library.sh SCENARIO VELDRIN-SIM PORT-LIBRARY LIBRARY-DIR PROGRAMS-DIR...
set -uo pipefail

. "$(dirname "$0")/../support/checks.sh"
. "$(dirname "$0")/../support/scenarios.sh"
. "$(dirname "$0")/../../scripts/lib/virtual-display.sh" # poll_for
. "$(dirname "$0")/ordinary-user.sh"
. "$(dirname "$0")/program-runs.sh" # run, run_through, show, expect, refuse

setup() {
    local sim=$1 library=$2 library_dir=$3
    shift 3
    copy_for_ordinary_user "$sim" "$library" "$library_dir"
    copy_programs "$@"
}

# The program's own count of its port writes ("PROGRAM: N port writes")
# plus EXTRA (the claim's own write, say) is the summary's.
expect_writes_counted() {
    local name=$1 program=$2 extra=$3 made
    made=$(sed -n "s/^$program: \([0-9]*\) port writes$/\1/p" "$work/$name.out")
    if [ -z "$made" ]; then
        fail "$name: the program did not say how many writes it made"
        show "$name"
        return
    fi
    expect "$name" err "ended with status 0 after $((made + extra)) port writes"
}

# An outb in a SIGALRM handler that interrupts the main loop's own outb: the
# emulated access under way ends first, then the handler's runs.
scenario_OutbInSignalHandler() {
    if run handler-outb 0 -- ./handler-outb interrupt; then
        expect_writes_counted handler-outb handler-outb 0
    fi
}

# Handlers with every signal in their mask, a thread that blocks every
# signal, a sigsuspend that lets one in: their outb still reaches the port.
scenario_OutbUnderFullMasks() {
    if run full-masks 0 -- ./handler-outb masks; then
        expect full-masks out "handler-outb: 4 port writes"
        expect_writes_counted full-masks handler-outb 0
    fi
}

# ppdev calls in a SIGALRM handler that interrupts the main loop's own.
scenario_PpdevInSignalHandler() {
    if run handler-ppdev 0 -- ./handler-ppdev; then
        # The claim puts the descriptor's control value on the port.
        expect_writes_counted handler-ppdev handler-ppdev 1
    fi
}

# fork() with a ppdev descriptor that holds the port and with ioperm's access.
scenario_ForkWithPpdevAndOutb() {
    if run fork 0 -- ./fork-clone fork; then
        expect_writes_counted fork fork-clone 1
    fi
}

# A clone(CLONE_VM) child and its parent, both with outb at the same time.
scenario_CloneVmWithOutb() {
    if run clone 0 -- ./fork-clone clone; then
        expect_writes_counted clone fork-clone 1
    fi
}

# A clone(CLONE_VM) child and its parent over the descriptor they share.
scenario_CloneVmWithPpdev() {
    if run clone-ppdev 0 -- ./fork-clone clone-ppdev; then
        expect_writes_counted clone-ppdev fork-clone 1
    fi
}

# read() and write() on the descriptor get the kernel's answers and never
# reach the link as a request: the ioctls after them drive the module.
scenario_PlainReadAndWrite() {
    if run plain 0 -- ./plain-transfer "Plain"; then
        expect plain out "|Plain           |"
        expect plain err "veldrin-sim: the program called read() or write() on its ppdev descriptor" 1
        refuse plain err "FAIL"
    fi
}

# veldrin-sim has no descriptor left for another connection: that open fails
# with ENFILE, veldrin-sim says why once, and the descriptors that opened
# work on. (The program's own limit, the same, is never the one reached.)
scenario_OutOfDescriptorsInSimulator() {
    if run_through sim-limit 0 prlimit --nofile=32 -- -- ./many-descriptors; then
        expect sim-limit out "failed: ENFILE"
        expect sim-limit out "many-descriptors: the descriptors that opened drive the port"
        expect sim-limit err "veldrin-sim: out of file descriptors" 1
    fi
}

# The program has no descriptor left: its open fails with EMFILE, as the
# kernel's would, and veldrin-sim has nothing to say.
scenario_OutOfDescriptorsInProgram() {
    if run program-limit 0 -- sh -c 'ulimit -n 16 && exec ./many-descriptors'; then
        expect program-limit out "failed: EMFILE"
        expect program-limit out "many-descriptors: the descriptors that opened drive the port"
        refuse program-limit err "out of file descriptors"
    fi
}

# A claim that waits for the port ends with EINTR when a signal comes.
scenario_ClaimInterruptedWithRestart() {
    if run claim-restart 0 -- ./claim-signal restart; then
        expect claim-restart out "claim-signal: EINTR, then the port after the release"
    fi
}

scenario_ClaimInterruptedWithoutRestart() {
    if run claim-no-restart 0 -- ./claim-signal no-restart; then
        expect claim-no-restart out "claim-signal: EINTR, then the port after the release"
    fi
}

# veldrin-sim's SIGTERM ends a program that waits for a claim.
scenario_ClaimWaitEndsOnSigterm() {
    "${as_user[@]}" "$work/bin/veldrin-sim" -- "$work/programs/claim-signal" wait \
        >"$work/claim-wait.out" 2>"$work/claim-wait.err" &
    pid=$!
    waiting() { grep -q "claim-signal: waiting" "$work/claim-wait.out"; }
    if ! poll_for 20 waiting; then
        fail "claim-wait: the program did not come to its claim"
        show claim-wait
        return
    fi
    kill -TERM "$pid"
    ended() { ! kill -0 "$pid" 2>/dev/null; }
    if ! poll_for 20 ended; then
        fail "claim-wait: veldrin-sim still runs 20 s after SIGTERM"
        return
    fi
    local status=0
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq 143 ] || fail "claim-wait: status $status, expected 143"
    expect claim-wait err "ended by signal 15 (Terminated)"
}

# The summary's strobe figures: the program holds E high for at least 1 us
# and low for at least 50 us between two strobes (module-bus.h).
scenario_SummaryFigures() {
    if run figures 0 -- ./outb-text "Figures"; then
        local line pulse gap
        line=$(grep -F "veldrin-sim: shortest E pulse" "$work/figures.err")
        pulse=$(sed -n 's/.*shortest E pulse \([0-9.]*\) us.*/\1/p' <<<"$line")
        gap=$(sed -n 's/.*shortest gap between pulses \([0-9.]*\) us.*/\1/p' <<<"$line")
        if [ -z "$pulse" ] || [ -z "$gap" ]; then
            fail "figures: no strobe figures in '$line'"
            show figures
        elif ! awk -v pulse="$pulse" -v gap="$gap" 'BEGIN { exit !(pulse >= 1 && gap >= 50 && pulse < gap) }'; then
            fail "figures: shortest pulse $pulse us and gap $gap us: expected a pulse of 1 us or more, a gap of 50 us or more"
        else
            echo "ok: figures: pulse $pulse us, gap $gap us"
        fi
    fi
}

run_scenario "$@"
all_checks_passed
