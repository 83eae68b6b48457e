#!/usr/bin/env bash
# Real programs on the emulated module, run by veldrin-sim as an ordinary
# user (nobody, when the tests run as root): C over ppdev and with outb, Python
# over fcntl.ioctl, threads and a forked child, threads of several processes
# writing together, a program that ends in the middle of a write cycle, one
# that writes another port, a static one, ones that cannot be started, raw
# ioperm and iopl system calls, SIGTERM, and one that writes over the memory
# it shares with veldrin-sim.
# Each run's text on the module is read from the echo lines on standard
# output; its summary and reports from standard error. Waits are bounded polls.
# Each scenario is a test of its own, in a scratch folder of its own.
#
# Usage: programs-on-module.sh --list
#        programs-on-module.sh SCENARIO VELDRIN-SIM PORT-LIBRARY LIBRARY-DIR PROGRAMS-DIR SOURCE-DIR
set -uo pipefail

. "$(dirname "$0")/../support/checks.sh"
. "$(dirname "$0")/../support/scenarios.sh"
. "$(dirname "$0")/../../scripts/lib/virtual-display.sh" # poll_for
. "$(dirname "$0")/ordinary-user.sh"
. "$(dirname "$0")/program-runs.sh" # run, show, expect, refuse

setup() {
    local sim=$1 library=$2 library_dir=$3 programs=$4 source=$5
    copy_for_ordinary_user "$sim" "$library" "$library_dir"
    copy_programs "$programs" "$source/ppdev-text.py"
    touch "$work/programs/not-executable"
}

# start_in_background NAME [veldrin-sim ARGUMENTS...]: as the user, its pid
# in $pid.
start_in_background() {
    local name=$1
    shift
    "${as_user[@]}" "$work/bin/veldrin-sim" "$@" >"$work/$name.out" 2>"$work/$name.err" &
    pid=$!
}

# Waits up to 20 s for veldrin-sim's end after a SIGTERM; its status in $status.
terminated() {
    kill -TERM "$pid"
    ended() { ! kill -0 "$pid" 2>/dev/null; }
    poll_for 20 ended || return 1
    status=0
    wait "$pid" || status=$?
    pid=
}

scenario_Ppdev() {
    if run ppdev 0 -- ./ppdev-text "Hello ppdev"; then
        expect ppdev out "|Hello ppdev     |"
        expect ppdev err "veldrin-sim: ./ppdev-text ended with status 0 after 65 port writes"
        expect ppdev err "veldrin-sim: shortest E pulse"
        refuse ppdev err "FAIL"
    fi
}

# The descriptor lasts across execve, still holding the port.
scenario_PpdevExec() {
    if run ppdev-exec 0 -- ./ppdev-text "Hi" --exec "there"; then
        expect ppdev-exec out "|Hithere         |"
        refuse ppdev-exec err "FAIL"
    fi
}

# The busy flag and the address counter read back over ppdev, on a cable with R/W.
scenario_PpdevBusy() {
    if run ppdev-busy 0 --wiring winamp --oscillator 100 -- ./ppdev-busy "Busy flag"; then
        expect ppdev-busy out "|Busy flag       |"
        expect ppdev-busy out "ppdev-busy: busy after clear"
        expect ppdev-busy out "ppdev-busy: address 0x09"
        refuse ppdev-busy out "FAIL"
        # PPCLAIM puts a new descriptor's control value 0x0C on the port, which
        # on this cable raises E with R/W high while the data lines drive out:
        # one report, the claim's. (How the program's own strobes fare depends
        # on how the machine lets it run: a program preempted between its wait
        # and its write shortens a pulse as a real one would.)
        expect ppdev-busy err "veldrin-sim: timing: at the port's claim: control 0x0C raises E and R/W on this cable; a real module drives the data lines against the port's here"
        expect ppdev-busy err "port's claim 1"
    fi
}

scenario_Outb() {
    if run outb 0 -- ./outb-text "Hello outb"; then
        expect outb out "|Hello outb      |"
        expect outb err "veldrin-sim: timing: "
    fi
}

scenario_Python() {
    if run python 0 -- ./ppdev-text.py "Hello Python"; then
        expect python out "|Hello Python    |"
    fi
}

# Both threads', the child's and the executed program's parts, in the
# order they were written.
scenario_Order() {
    if run order 0 -- ./order; then
        expect order out "|abcdefgh        |"
    fi
}

# Two threads in each of four processes writing the data register together
# on one descriptor: veldrin-sim counts each of their writes once (the
# claim, the module's setup and the text besides), and the text after them
# shows as after a single writer's.
scenario_Together() {
    if run together 0 -- ./together; then
        expect together out "|together        |"
        expect together err "veldrin-sim: ./together ended with status 0 after 40054 port writes"
        expect together err "veldrin-sim: timing: 1 report: port's claim 1"
    fi
}

scenario_HalfByte() {
    if run half-byte 3 -- ./half-byte; then
        expect half-byte out "|half            |"
        expect half-byte err "ended with status 3"
        expect half-byte err "the program ended with E high, in the middle of a write cycle"
    fi
}

# A program that writes over the memory it shares with veldrin-sim: the run
# ends with a line that says what was found there, status 1.
scenario_OverwrittenSharedState() {
    if run overwritten 1 -- ./overwrite-shared-state; then
        expect overwritten out "|X               |"
        expect overwritten err "veldrin-sim: the program's processes count 1000000000 accesses in the shared memory's ring of 65536: the run ends"
        expect overwritten err "veldrin-sim: ./overwrite-shared-state ended by signal 15"
    fi
}

# Another port: the fault the program would get, and a line naming the port.
scenario_OtherPort() {
    if run other-port 139 -- ./outb-text "Mine" 0x80; then
        expect other-port out "|Mine            |"
        expect other-port err "the program wrote I/O port 0x0080, which is not the emulated parallel port's"
        expect other-port err "ended by signal 11"
        refuse other-port out "the other port's write went through"
    fi
}

# --base moves the port: the program's own address is then another port's.
scenario_OtherBase() {
    if run other-base 1 --base 0x278 -- ./outb-text "Moved"; then
        expect other-base err "ioperm refused for the ports from 0x0378"
    fi
}

# The highest base --base takes: the control register is the last port.
scenario_TopBase() {
    if run top-base 0 --base 0xFFFD -- env OUTB_TEXT_BASE=0xFFFD ./outb-text "Top"; then
        expect top-base out "|Top             |"
    fi
}

# The pin trace as for the panel.
scenario_Trace() {
    if run trace 0 --vcd "$work/tmp/trace.vcd" -- ./outb-text "Traced"; then
        grep -q '^\$timescale 1 ns \$end$' "$work/tmp/trace.vcd" && grep -q '^#[0-9]' "$work/tmp/trace.vcd" ||
            fail "trace: no pin trace in the file"
    fi
}

# A trace file that takes nothing ends the run before the program starts.
scenario_TraceFull() {
    if run trace-full 1 --vcd /dev/full -- ./outb-text "Lost"; then
        expect trace-full err "veldrin-sim: cannot write the pin trace to '/dev/full'"
        refuse trace-full out "|Lost"
    fi
}

scenario_Static() {
    if run static 126 -- ./outb-text-static "Static"; then
        expect static err "veldrin-sim: ./outb-text-static is statically linked, so it cannot load the library"
        refuse static out "|"
    fi
}

scenario_NotFound() {
    if run not-found 127 -- no-such-program; then
        expect not-found err "veldrin-sim: no-such-program: command not found"
    fi
}

scenario_NotExecutable() {
    if run not-executable 126 -- ./not-executable; then
        expect not-executable err "veldrin-sim: ./not-executable: Permission denied"
    fi
}

# The kernel refuses the raw system calls, as the user and, where the tests
# run as root, as root too.
scenario_RawIoperm() {
    if run raw-ioperm 0 -- ./raw-ioperm; then
        expect raw-ioperm out "ioperm -1 EPERM, iopl -1 EPERM"
    fi
}
scenario_RawIopermAsRoot() {
    [ "$(id -u)" -eq 0 ] || skip_scenario "raw-root: the tests do not run as root"
    local status=0
    (cd "$work/programs" && timeout 60 "$work/bin/veldrin-sim" -- ./raw-ioperm) \
        >"$work/raw-root.out" 2>"$work/raw-root.err" || status=$?
    [ "$status" -eq 0 ] || fail "raw-root: status $status"
    expect raw-root out "ioperm -1 EPERM, iopl -1 EPERM"
}

# SIGTERM ends the program and then veldrin-sim, with the program's status.
scenario_Sigterm() {
    start_in_background term -- sleep 120
    # The program, started below this veldrin-sim (setpriv has become it)
    # by the run's keeper.
    sleeping() {
        local keeper
        for keeper in $(pgrep -P "$pid"); do
            pgrep -P "$keeper" -x sleep >/dev/null && return 0
        done
        return 1
    }
    if ! poll_for 20 sleeping; then
        fail "term: the program did not start"
        return
    fi
    if terminated; then
        [ "$status" -eq 143 ] || fail "term: status $status, expected 143"
        expect term err "veldrin-sim: sleep ended by signal 15 (Terminated)"
    else
        fail "term: veldrin-sim still runs 20 s after SIGTERM"
    fi
}

# --keep-open: the window stays after the program's end until it is closed
# (here by SIGTERM, which closes it), and the program's status is kept.
scenario_KeepOpen() {
    start_in_background keep --keep-open -- sh -c 'exit 4'
    stays() { grep -q "the module window stays open; close it to end" "$work/keep.err"; }
    if ! poll_for 20 stays; then
        fail "keep-open: no line that the window stays"
        show keep
        return
    fi
    if terminated; then
        [ "$status" -eq 4 ] || fail "keep-open: status $status, expected the program's 4"
        echo "ok: keep-open kept the window and the status"
    else
        fail "keep-open: veldrin-sim still runs 20 s after SIGTERM"
    fi
}

run_scenario "$@"
all_checks_passed
