#!/usr/bin/env bash
# Both programs without a display to open: no DISPLAY, a DISPLAY that no X
# server answers, a Qt platform that cannot start. Each ends with status 1
# and exactly one line on standard error that names the cause and says what
# to do, where Qt alone would abort. Each cause is a test of its own.
#
# Usage: no-display.sh --list
#        no-display.sh SCENARIO VELDRIN VELDRIN-SIM
set -uo pipefail

. "$(dirname "$0")/../support/checks.sh"
. "$(dirname "$0")/../support/scenarios.sh"

scratch=
trap 'if [ -n "$scratch" ]; then rm -rf "$scratch"; fi' EXIT

setup() {
    programs=("$@")
    scratch=$(mktemp -d)
    out=$scratch/out
    err=$scratch/err
}

check() {
    local program=$1 cause=$2
    shift 2
    local name status=0
    name=$(basename "$program")
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" timeout 20 "$program" >"$out" 2>"$err" ||
        status=$?
    local step="$name with $*"
    [ "$status" -eq 1 ] || fail "$step: status $status, expected 1"
    [ ! -s "$out" ] || fail "$step: printed on standard output: $(cat "$out")"
    [ "$(wc -l <"$err")" -eq 1 ] || fail "$step: expected one line on standard error, got: $(cat "$err")"
    for part in "$name: no display to show the panel on ($cause)" "./run" "QT_QPA_PLATFORM=offscreen"; do
        grep -qF -- "$part" "$err" || fail "$step: the line does not say '$part': $(cat "$err")"
    done
    echo "ok: $step -> $(cat "$err")"
}

scenario_DisplayNotSet() {
    local program
    for program in "${programs[@]}"; do
        check "$program" "DISPLAY is not set" DISPLAY=
    done
}

scenario_DisplayThatDoesNotAnswer() {
    # A display number with no server behind it.
    local unused=99 program
    while [ -e "/tmp/.X11-unix/X$unused" ] || [ -e "/tmp/.X$unused-lock" ]; do
        unused=$((unused + 1))
    done
    for program in "${programs[@]}"; do
        check "$program" "the X display ':$unused' does not answer" DISPLAY=":$unused"
    done
}

scenario_PlatformThatCannotStart() {
    local program
    for program in "${programs[@]}"; do
        check "$program" "the Qt platform 'nowhere' cannot start" QT_QPA_PLATFORM=nowhere
    done
}

run_scenario "$@"
all_checks_passed
