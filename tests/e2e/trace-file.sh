#!/usr/bin/env bash
# veldrin-sim's pin trace file among what can stand in its way, on Qt's
# offscreen platform: a second program given the same path, a FIFO that no
# program reads, a reader that goes away, the file-size limit. Each ends the
# run in order with status 1 and a message whose advice fits the cause, the
# trace cut at a whole line at most, and none needs SIGKILL. Every wait is a
# bounded poll. Each scenario is a test of its own.
#
# Usage: trace-file.sh --list
#        trace-file.sh SCENARIO VELDRIN-SIM
set -uo pipefail

. "$(dirname "$0")/../support/scenarios.sh"
. "$(dirname "$0")/../../scripts/lib/virtual-display.sh" # poll_for

setup() {
    sim=$1
    # The scratch folder and its clean-up; checks.sh's counted fail stays.
    . "$(dirname "$0")/../support/session.sh"
    . "$(dirname "$0")/../support/checks.sh"
    first=
    stop_first() { if [ -n "$first" ]; then kill -KILL "$first" 2>/dev/null; fi; }
    on_exit stop_first
    export QT_QPA_PLATFORM=offscreen
    step_timeout=10
}

# Runs veldrin-sim to its end, bounded; its status in $status, its standard
# error in $work/err.
run_sim() {
    status=0
    timeout -s KILL "$step_timeout" "$sim" "$@" >"$work/out" 2>"$work/err" || status=$?
}
says() { grep -qF -- "$1" "$work/err"; }
ends_at_a_whole_line() { [ ! -s "$1" ] || [ "$(tail -c1 "$1" | od -An -tx1 | tr -d ' ')" = 0a ]; }
ends_parked() {
    ends_at_a_whole_line "$1" &&
        [ "$(grep -E ' d$' "$1" | tail -n1)" = "b00000000 d" ] &&
        [ "$(grep -E '^[01]s$' "$1" | tail -n1)" = "0s" ]
}

# A second veldrin-sim on the first one's trace says that the trace is in
# use, before it writes a byte, and the first one's trace stays whole.
scenario_InUse() {
    local trace=$work/trace.vcd size_before first_status=0
    env --default-signal=TERM "$sim" --vcd "$trace" >"$work/first.out" 2>"$work/first.err" &
    first=$!
    greeted() { [ "$(wc -l <"$work/first.out")" -ge 2 ]; }
    poll_for "$step_timeout" greeted || fail "in use: the first veldrin-sim did not greet"
    size_before=$(stat -c %s "$trace")
    run_sim --vcd "$trace"
    [ "$status" -eq 1 ] || fail "in use: the second ended with status $status, expected 1"
    says "the pin trace '$trace' is in use" || fail "in use: the second said: $(cat "$work/err")"
    [ "$(stat -c %s "$trace")" -ge "$size_before" ] || fail "in use: the second cut the first one's trace"
    kill -TERM "$first"
    ended() { ! kill -0 "$first" 2>/dev/null; }
    poll_for "$step_timeout" ended || fail "in use: the first veldrin-sim did not end on SIGTERM"
    wait "$first" || first_status=$?
    first=
    [ "$first_status" -eq 0 ] || fail "in use: the first ended with status $first_status"
    head -n1 "$trace" | grep -q '^\$version' || fail "in use: the first one's trace lost its header"
    ends_parked "$trace" || fail "in use: the first one's trace does not end with the parking"
    echo "ok: a second veldrin-sim on one trace says it is in use, status 1; the first one's stays whole"
}

# A FIFO that no program reads: refused at once, with what to do.
scenario_FifoWithoutReader() {
    mkfifo "$work/fifo"
    run_sim --vcd "$work/fifo"
    [ "$status" -eq 1 ] || fail "FIFO without reader: status $status, expected 1"
    says "no program reads" || fail "FIFO without reader: it said: $(cat "$work/err")"
    echo "ok: a FIFO without a reader is refused at once, status 1"
}

# A reader that goes away after the header: the broken pipe's advice.
scenario_ReaderGone() {
    mkfifo "$work/fifo"
    head -c 100 "$work/fifo" >/dev/null &
    run_sim --vcd "$work/fifo"
    wait
    [ "$status" -eq 1 ] || fail "reader gone: status $status, expected 1"
    says "Broken pipe" && says "the program that read the trace went away" ||
        fail "reader gone: it said: $(cat "$work/err")"
    ! says "a disk with room" || fail "reader gone: it advises a disk with room"
    echo "ok: a trace reader that goes away ends the run, status 1, with advice for a pipe"
}

# The file-size limit (2 KiB: the header fits, the load does not): EFBIG
# ends the run as a full disk does, the trace cut at its last whole line.
scenario_FileSizeLimit() {
    status=0
    (
        ulimit -f 2
        exec timeout -s KILL "$step_timeout" "$sim" --vcd "$work/limited.vcd" >"$work/out" 2>"$work/err"
    ) || status=$?
    [ "$status" -eq 1 ] || fail "file-size limit: status $status, expected 1"
    says "File too large" && says "ulimit -f" || fail "file-size limit: it said: $(cat "$work/err")"
    ends_at_a_whole_line "$work/limited.vcd" || fail "file-size limit: the trace ends in a cut line"
    echo "ok: the file-size limit ends the run, status 1, the trace at a whole line"
}

run_scenario "$@"
all_checks_passed
