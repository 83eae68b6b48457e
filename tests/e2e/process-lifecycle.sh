#!/usr/bin/env bash
# The programs as processes among what happens around them, under a virtual X
# server of their own: signals end them as a close does, closed standard
# streams and a reader that goes away neither freeze nor kill them, fast
# clicks lose no lines, and the pin trace reaches its file after every
# operation and ends with the parking. Every wait is a bounded poll; nothing
# here judges how long a step took. Each scenario is a test of its own,
# under an X server of its own.
#
# Usage: process-lifecycle.sh --list
#        process-lifecycle.sh SCENARIO VELDRIN-SIM VELDRIN SEND-CLOSE-REQUEST
set -euo pipefail

step_timeout=10

. "$(dirname "$0")/../../scripts/lib/virtual-display.sh"
. "$(dirname "$0")/../support/scenarios.sh"

pid=
stop_program() { if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; fi; }

setup() {
    sim=$1
    veldrin=$2
    send_close_request=$3
    # The control places, made from the layout table by the build.
    . "${VELDRIN_PANEL_CONTROLS:?panel-controls.sh of the build, set by ctest}"
    . "$(dirname "$0")/../support/session.sh"
    on_exit stop_virtual_display
    on_exit stop_program
    . "$(dirname "$0")/lib/program-runs.sh"
    start_virtual_display || fail "Xvfb did not start"
    unset QT_QPA_PLATFORM
}

# Each signal closes the panel: status 0, the trace complete and parked.
signal_closes_the_panel() {
    local signal=$1
    start "$sim" --vcd "$work/trace.vcd" >"$work/out" 2>"$work/err"
    expect_lines 2 "SIG$signal: greeting"
    panel=$(panel_window "SIG$signal")
    kill -"$signal" "$pid"
    expect_end 0 "SIG$signal"
    ends_parked "$work/trace.vcd" || fail "SIG$signal: the trace does not end with the parking"
    echo "ok: SIG$signal closes the panel, status 0, the trace ends parked"
}
scenario_Sigterm() { signal_closes_the_panel TERM; }
scenario_Sigint() { signal_closes_the_panel INT; }
scenario_Sighup() { signal_closes_the_panel HUP; }

# Closing the module's window ends the program as closing the panel
# does: status 0, the trace complete and parked, no window left.
scenario_ModuleWindowClosed() {
    start "$sim" --vcd "$work/trace.vcd" >"$work/out" 2>"$work/err"
    expect_lines 2 "module window: greeting"
    module_window=$(find_window '^HD44780 module \(simulated\)$') || fail "module window: not shown"
    "$send_close_request" "$module_window"
    expect_end 0 "module window closed"
    ends_parked "$work/trace.vcd" || fail "module window closed: the trace does not end with the parking"
    echo "ok: closing the module window closes the panel, status 0, the trace ends parked"
}

# The trace reaches its file after each operation, also after one that
# changes nothing on the display; the first Return home is in it while the
# program still runs.
scenario_TraceAfterEachOperation() {
    start "$sim" --vcd "$work/trace.vcd" >"$work/out" 2>"$work/err"
    expect_lines 2 "trace: greeting"
    panel=$(panel_window "trace")
    click Clear
    expect_lines 4 "trace: Clear"
    return_home='b00000010 d'
    [ "$(count_in "$work/trace.vcd" "$return_home")" -eq 0 ] || fail "trace: Return home before Home"
    click Home
    home_in_trace() { [ "$(count_in "$work/trace.vcd" "$return_home")" -eq 1 ]; }
    poll home_in_trace || fail "trace: Home on a cleared display did not reach the file"
    clears=$(count_in "$work/trace.vcd" 'b00000001 d')
    click Clear
    cleared_again() { [ "$(count_in "$work/trace.vcd" 'b00000001 d')" -gt "$clears" ]; }
    poll cleared_again || fail "trace: Clear on a cleared display did not reach the file"
    echo "ok: Home and Clear that change nothing still reach the trace at once"
    "$send_close_request" "$panel"
    expect_end 0 "trace: closing"
}

# Twelve clicks 10 ms apart, far faster than Initialize runs: every
# finished operation prints its two lines, the greeting's and the blank ones
# in turn.
scenario_FastClicks() {
    start "$sim" --vcd "$work/trace.vcd" >"$work/out" 2>"$work/err"
    expect_lines 2 "fast clicks: greeting"
    panel=$(panel_window "fast clicks")
    click Clear
    expect_lines 4 "fast clicks: Clear"
    local words=() round state printed greeting blank got want
    words=()
    for round in 1 2 3 4 5 6; do
        # shellcheck disable=SC2207 # the words are xdotool's arguments
        words+=($(click_words Initialize) sleep 0.01 $(click_words Clear) sleep 0.01)
    done
    printed=$(lines)
    xdotool "${words[@]}"
    expect_lines $((printed + 24)) "fast clicks"
    greeting=$(sed -n 1,2p "$work/out")
    blank=$(sed -n 3,4p "$work/out")
    for state in $(seq 0 11); do
        got=$(sed -n "$((printed + 2 * state + 1)),$((printed + 2 * state + 2))p" "$work/out")
        if [ $((state % 2)) -eq 0 ]; then want=$greeting; else want=$blank; fi
        [ "$got" = "$want" ] || fail "fast clicks: state $((state + 1)) printed as '$got'"
    done
    "$send_close_request" "$panel"
    expect_end 0 "fast clicks: closing"
    echo "ok: twelve clicks 10 ms apart print twelve states"
}

# A reader of the lines that goes away: the program stops echoing, goes
# on, and its trace stays whole.
scenario_ReaderGone() {
    mkfifo "$work/lines"
    head -n1 <"$work/lines" >"$work/out" &
    head_pid=$!
    start "$sim" --vcd "$work/trace.vcd" >"$work/lines" 2>"$work/err"
    wait "$head_pid"
    [ "$(cat "$work/out")" = "|LCD             |" ] || fail "reader gone: head read '$(cat "$work/out")'"
    panel=$(panel_window "reader gone")
    clears=$(count_in "$work/trace.vcd" 'b00000001 d')
    click Clear
    click Initialize
    click Clear
    # Each click's lines meet a closed pipe; the trace shows that all three ran.
    three_ran() {
        [ "$(count_in "$work/trace.vcd" 'b00111000 d')" -eq 2 ] &&
            [ "$(count_in "$work/trace.vcd" 'b00000001 d')" -eq $((clears + 3)) ]
    }
    poll three_ran || fail "reader gone: the clicks after the reader left did not all run"
    kill -0 "$pid" 2>/dev/null || fail "reader gone: the program ended"
    "$send_close_request" "$panel"
    expect_end 0 "reader gone: closing"
    ends_parked "$work/trace.vcd" || fail "reader gone: the trace does not end with the parking"
    echo "ok: veldrin-sim | head -1 keeps running, its trace whole"
}

# Closed standard streams: the program runs and closes normally.
runs_with_closed() {
    local closed=$1
    : >"$work/out"
    if [ "$closed" -eq 1 ]; then
        start "$sim" --vcd "$work/trace.vcd" >&- 2>"$work/err"
    else
        start "$sim" --vcd "$work/trace.vcd" >"$work/out" 2>&-
    fi
    panel=$(panel_window "descriptor $closed closed")
    click Clear
    click Initialize
    "$send_close_request" "$panel"
    expect_end 0 "descriptor $closed closed"
    ends_parked "$work/trace.vcd" || fail "descriptor $closed closed: the trace is not whole"
    echo "ok: veldrin-sim with descriptor $closed closed runs and closes normally"
}
scenario_StandardOutputClosed() { runs_with_closed 1; }
scenario_StandardErrorClosed() { runs_with_closed 2; }

# veldrin with standard error closed, where it has no port: its message box
# shows and dismissing it ends the program with status 1.
scenario_VeldrinWithStandardErrorClosed() {
    if [ -e /dev/parport0 ]; then
        skip_scenario "veldrin 2>&- (this machine has /dev/parport0)"
    fi
    start "$veldrin" 2>&-
    box=$(find_window "^Veldrin$" "$step_timeout") || fail "veldrin 2>&-: no message box"
    "$send_close_request" "$box"
    expect_end 1 "veldrin 2>&-"
    echo "ok: veldrin with standard error closed shows its error and ends"
}

# veldrin on a port given with --port: the device it cannot open is the one
# its message names, and no other is tried.
scenario_VeldrinPortOption() {
    absent=$work/parport-absent
    start "$veldrin" --port "$absent" 2>"$work/err"
    box=$(find_window "^Veldrin$" "$step_timeout") || fail "--port: no message box"
    "$send_close_request" "$box"
    expect_end 1 "--port"
    grep -qF "$absent" "$work/err" || fail "--port: the message does not name $absent: $(cat "$work/err")"
    if grep -q "/dev/parport0" "$work/err"; then fail "--port: the message names /dev/parport0"; fi
    echo "ok: veldrin --port names the device it could not open: $(grep -F "$absent" "$work/err" | head -1)"
}

run_scenario "$@"
