#!/usr/bin/env bash
# Nothing keeps the programs from ending in order, under a virtual X server of
# their own: a closing signal while the program connects to the display or
# under the error box of a failed load, one behind a queue of clicks, further
# ones while the program ends, the X server going away while the panel idles
# or works, a standard error on a pipe that nobody reads. None of them needs
# SIGKILL, and every end after the first port write leaves the pin trace at
# the parking (data 0x00, pin 16 low). Every wait is a bounded poll; nothing
# here judges how long a step took. Each scenario is a test of its own,
# under an X server of its own.
#
# Usage: orderly-end.sh --list
#        orderly-end.sh SCENARIO VELDRIN-SIM VELDRIN SEND-CLOSE-REQUEST
set -euo pipefail

step_timeout=10

. "$(dirname "$0")/../../scripts/lib/virtual-display.sh"
. "$(dirname "$0")/../support/scenarios.sh"

pid=
clicker=
stop_programs() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; fi
    if [ -n "$clicker" ]; then kill "$clicker" 2>/dev/null || true; fi
    if [ -n "$virtual_display_pid" ]; then kill -CONT "$virtual_display_pid" 2>/dev/null || true; fi
}

setup() {
    sim=$1
    veldrin=$2
    send_close_request=$3
    # The control places, made from the layout table by the build.
    . "${VELDRIN_PANEL_CONTROLS:?panel-controls.sh of the build, set by ctest}"
    . "$(dirname "$0")/../support/session.sh"
    on_exit stop_virtual_display
    on_exit stop_programs
    . "$(dirname "$0")/lib/program-runs.sh"
    start_virtual_display || fail "Xvfb did not start"
    unset QT_QPA_PLATFORM
    trace=$work/trace.vcd
}

function_set='b00111000 d' # the first instruction of every initialisation

# The program itself runs, not the shell or env that starts it.
program_runs() { [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$(realpath "$1")" ]; }

# A trace holds one timestamp for its initial values and one more for each
# time the pins changed.
untouched() { [ "$(grep -c '^#' "$trace")" -le 1 ]; }

# Starts veldrin-sim with its trace and waits for the greeting and the panel.
start_panel() {
    start "$sim" --vcd "$trace" >"$work/out" 2>"$work/err"
    expect_lines 2 "$1: greeting"
    panel=$(panel_window "$1")
}

# Queues COUNT clicks on Initialize at once, far more than the panel runs in
# the time the test takes; returns once the second of them has begun.
queue_initializes() {
    local count=$1 step=$2 round words=()
    for round in $(seq "$count"); do
        # shellcheck disable=SC2207 # the words are xdotool's arguments
        words+=($(click_words Initialize))
    done
    xdotool "${words[@]}" &
    clicker=$!
    second_ran() { [ "$(count_in "$trace" "$function_set")" -ge 3 ]; }
    poll second_ran || fail "$step: the queued clicks did not run"
}

# A closing signal while the program waits for the display server, before
# any window exists: it ends once the server answers, with nothing written.
signal_while_connecting() {
    local signal=$1
    rm -f "$trace"
    kill -STOP "$virtual_display_pid"
    start "$sim" --vcd "$trace" >"$work/out" 2>"$work/err"
    poll program_runs "$sim" || fail "SIG$signal at start-up: the program did not start"
    sleep 0.3 # into its connection to the stopped server
    kill -"$signal" "$pid"
    kill -CONT "$virtual_display_pid"
    expect_end 0 "SIG$signal at start-up"
    [ ! -s "$trace" ] || untouched || ends_parked "$trace" ||
        fail "SIG$signal at start-up: the trace neither is untouched nor ends parked"
    echo "ok: SIG$signal while the display server is busy ends veldrin-sim, status 0"
}
scenario_SigtermWhileConnecting() { signal_while_connecting TERM; }
scenario_SigintWhileConnecting() { signal_while_connecting INT; }
scenario_SighupWhileConnecting() { signal_while_connecting HUP; }

# A closing signal under the error box of a failed load closes the box:
# status 1. veldrin fails so here, where there is no parallel port.
signal_under_the_error_box() {
    local signal=$1
    if [ -e /dev/parport0 ]; then
        skip_scenario "veldrin's error box (this machine has /dev/parport0)"
    fi
    start "$veldrin" >"$work/out" 2>"$work/err"
    find_window "^Veldrin$" "$step_timeout" >/dev/null || fail "SIG$signal: no error box"
    kill -"$signal" "$pid"
    expect_end 1 "SIG$signal under the error box"
    echo "ok: SIG$signal closes veldrin's error box of a failed load, status 1"
}
scenario_SigtermUnderTheErrorBox() { signal_under_the_error_box TERM; }
scenario_SigintUnderTheErrorBox() { signal_under_the_error_box INT; }
scenario_SighupUnderTheErrorBox() { signal_under_the_error_box HUP; }

# A closing signal behind sixty queued clicks: the Initialize running ends,
# the rest never run, the lines are parked.
scenario_SignalBehindQueuedClicks() {
    start_panel "queued clicks"
    queue_initializes 60 "queued clicks"
    kill -TERM "$pid"
    ran=$(count_in "$trace" "$function_set")
    expect_end 0 "queued clicks"
    ends_parked "$trace" || fail "queued clicks: the trace does not end with the parking"
    after=$(count_in "$trace" "$function_set")
    [ "$after" -le $((ran + 1)) ] ||
        fail "queued clicks: $((after - ran)) initialisations began after the signal"
    kill "$clicker" 2>/dev/null || true
    clicker=
    echo "ok: SIGTERM behind 60 queued clicks ends the one running and runs no other"
}

# SIGINT after SIGINT, every few milliseconds until the process has gone:
# none of them ends it before its orderly end.
signal_until_gone() {
    local round state
    for round in $(seq 2000); do
        kill -INT "$pid" 2>/dev/null || return 0
        state=$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null) || return 0
        [ "$state" != Z ] || return 0
        sleep 0.002
    done
}
scenario_RepeatedSigint() {
    local round
    for round in 1 2 3 4 5; do
        start_panel "repeated SIGINT $round"
        signal_until_gone
        expect_end 0 "repeated SIGINT $round"
        ends_parked "$trace" || fail "repeated SIGINT $round: the trace does not end with the parking"
    done
    echo "ok: SIGINT repeated until the end changes nothing: status 0, parked, five times"
}

# The X server goes away, while the panel idles and while it works through
# queued clicks: the lines are parked, the program says so, status 1.
display_gone_while() {
    local moment=$1
    start_panel "display gone while $moment"
    if [ "$moment" = working ]; then
        queue_initializes 60 "display gone while $moment"
    fi
    stop_virtual_display
    expect_end 1 "display gone while $moment"
    grep -q '^veldrin-sim: the display went away' "$work/err" ||
        fail "display gone while $moment: standard error does not say that the display went away"
    ends_parked "$trace" || fail "display gone while $moment: the trace does not end with the parking"
    clicker=
    echo "ok: the X server gone while veldrin-sim is $moment: parked, said, status 1"
}
scenario_DisplayGoneWhileIdle() { display_gone_while idle; }
scenario_DisplayGoneWhileWorking() { display_gone_while working; }

# veldrin-sim's lines into a pipe that is full and never read: the panel
# goes on working, and a signal still ends it in order.
scenario_StalledReader() {
    mkfifo "$work/stalled"
    exec 7<>"$work/stalled" # a reader that never reads
    dd if=/dev/zero of="$work/stalled" bs=4096 count=1024 oflag=nonblock status=none 2>/dev/null || true
    start "$sim" --vcd "$trace" >"$work/stalled" 2>"$work/err"
    # shellcheck disable=SC2034 # click finds the panel here
    panel=$(panel_window "stalled reader")
    clears=$(count_in "$trace" 'b00000001 d')
    for round in 1 2 3; do
        click Initialize
        click Clear
    done
    three_cleared() { [ "$(count_in "$trace" 'b00000001 d')" -ge $((clears + 3)) ]; }
    poll three_cleared || fail "stalled reader: the clicks did not run"
    kill -TERM "$pid"
    expect_end 0 "stalled reader"
    ends_parked "$trace" || fail "stalled reader: the trace does not end with the parking"
    exec 7<&-
    echo "ok: veldrin-sim with a full, unread standard output works on and ends on SIGTERM"
}

# veldrin with its standard error on a pipe that nobody reads: its first
# message fails instead of ending it; its error box shows, and closing it
# ends the program with status 1.
scenario_VeldrinWithUnreadStandardError() {
    if [ -e /dev/parport0 ]; then
        skip_scenario "veldrin 2>closed-pipe (this machine has /dev/parport0)"
    fi
    mkfifo "$work/unread"
    exec 5<>"$work/unread" # opens without waiting for a reader
    exec 6>"$work/unread"
    exec 5<&- # the one reader goes
    start "$veldrin" >"$work/out" 2>&6
    exec 6>&-
    box=$(find_window "^Veldrin$" "$step_timeout") || fail "veldrin 2>closed-pipe: no error box"
    "$send_close_request" "$box"
    expect_end 1 "veldrin 2>closed-pipe"
    echo "ok: veldrin with standard error on an unread pipe shows its error and ends, status 1"
}

run_scenario "$@"
