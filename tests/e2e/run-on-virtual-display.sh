#!/usr/bin/env bash
# scripts/run-on-virtual-display, as ./run uses it on a machine without a
# display: veldrin-sim prints its module's lines; Ctrl+C (SIGINT to the whole
# process group, as a terminal sends it) and SIGTERM to the script each close
# the panel, so the program ends with status 0; and the X server and every
# file the script made are gone afterwards. Each signal is a test of its own.
#
# Usage: run-on-virtual-display.sh --list
#        run-on-virtual-display.sh SCENARIO RUN-ON-VIRTUAL-DISPLAY VELDRIN-SIM
set -uo pipefail

. "$(dirname "$0")/../support/checks.sh"
. "$(dirname "$0")/../support/scenarios.sh"
. "$(dirname "$0")/../../scripts/lib/virtual-display.sh"
step_timeout=10
poll() { poll_for "$step_timeout" "$@"; }

scratch=
trap 'if [ -n "$scratch" ]; then rm -rf "$scratch"; fi' EXIT

setup() {
    runner=$1
    sim=$2
    scratch=$(mktemp -d)
    mkdir "$scratch/tmp"
}

# The signal, and "-" to send it to the script's process group.
signal_ends_the_run() {
    local signal=$1 group=${2:-}
    step="SIG$signal${group:+ to the process group}"
    # A session of its own, as a terminal's job has, with SIGINT at its
    # default as there (this script's background jobs would ignore it);
    # nothing of the caller's display.
    TMPDIR="$scratch/tmp" env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        --default-signal=INT setsid "$runner" "$sim" --vcd "$scratch/trace.vcd" >"$scratch/out" 2>"$scratch/err" &
    runner_pid=$!
    greeting() { [ "$(head -n2 "$scratch/out" | tr -d '\n')" = "|LCD             ||Initialized     |" ]; }
    poll greeting || fail "$step: no greeting: $(cat "$scratch/out" "$scratch/err")"
    xvfb_pid=$(ps -o pid= -o comm= --ppid "$runner_pid" | awk '$2 == "Xvfb" { print $1 }')
    [ -n "$xvfb_pid" ] || fail "$step: no X server under the script"

    kill -"$signal" "${group:+-}$runner_pid"
    ended() { ! kill -0 "$runner_pid" 2>/dev/null; }
    poll ended || fail "$step: still running"
    status=0
    wait "$runner_pid" || status=$?
    [ "$status" -eq 0 ] || fail "$step: status $status, expected 0: $(cat "$scratch/err")"
    [ "$(grep -E ' d$' "$scratch/trace.vcd" | tail -n1)" = "b00000000 d" ] ||
        fail "$step: the trace does not end with the parking"
    if [ -n "$xvfb_pid" ]; then
        xvfb_gone() { ! kill -0 "$xvfb_pid" 2>/dev/null; }
        poll xvfb_gone || fail "$step: the X server still runs"
    fi
    [ -z "$(ls -A "$scratch/tmp")" ] || fail "$step: left behind: $(ls -A "$scratch/tmp")"
    echo "ok: $step ends the program with status 0 and leaves nothing behind"
}

scenario_SigintToTheProcessGroup() { signal_ends_the_run INT -; }
scenario_Sigterm() { signal_ends_the_run TERM; }

run_scenario "$@"
all_checks_passed
