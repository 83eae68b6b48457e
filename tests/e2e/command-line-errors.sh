#!/usr/bin/env bash
# veldrin-sim's command line as a process sees it: each bad option ends the
# program with status 2 and exactly one line on standard error that says what
# is accepted; --help prints the usage and --version the project's version on
# standard output and succeed; a trace file that cannot be opened or written in
# full is named and ends the program with status 1. Each scenario is a test
# of its own.
#
# Usage: command-line-errors.sh --list
#        command-line-errors.sh SCENARIO VELDRIN-SIM VERSION
set -uo pipefail

. "$(dirname "$0")/../support/checks.sh"
. "$(dirname "$0")/../support/scenarios.sh"

scratch=
trap 'if [ -n "$scratch" ]; then rm -rf "$scratch"; fi' EXIT

setup() {
    sim=$1
    version=$2
    export QT_QPA_PLATFORM=offscreen # the trace checks get as far as creating the application
    scratch=$(mktemp -d)
    out=$scratch/out
    err=$scratch/err
}

run() { capture 20 "$sim" "$@"; }

scenario_BadOptions() {
    local bad_command_lines=(
        "--columns 17"
        "--columns sixteen"
        "--rom A01"
        "--lines 3"
        "--lines 4 --columns 40"
        "--columns"
        "--rom"
        "--vcd"
        "--colour green"
        "stray"
        "--size 24x1"
        "--wiring serial"
        "--oscillator 50"
    )
    local arguments
    for arguments in "${bad_command_lines[@]}"; do
        # shellcheck disable=SC2086 # each entry is a list of arguments
        run $arguments
        [ "$status" -eq 2 ] || fail "'$arguments': status $status, expected 2"
        [ ! -s "$out" ] || fail "'$arguments': printed on standard output: $(cat "$out")"
        [ "$(wc -l <"$err")" -eq 1 ] || fail "'$arguments': expected one line on standard error, got: $(cat "$err")"
        grep -q '; accepted: --columns 8|16|20|24|40, --lines 2|4, --size WxH, --wiring NAME|MAP, --oscillator KHZ, --fault KIND, --rom A00|A02, --vcd FILE, --keep-open, --device NAME, --base ADDRESS, --help, --version$' "$err" ||
            fail "'$arguments': the message does not say what is accepted: $(cat "$err")"
        echo "ok: '$arguments' -> $(cat "$err")"
    done
}

scenario_Help() {
    run --help
    [ "$status" -eq 0 ] || fail "--help: status $status, expected 0"
    grep -q '^Usage: veldrin-sim' "$out" || fail "--help: no usage on standard output"
    [ ! -s "$err" ] || fail "--help: printed on standard error: $(cat "$err")"
    echo "ok: --help"
}

scenario_Version() {
    run --version
    [ "$status" -eq 0 ] || fail "--version: status $status, expected 0"
    [ "$(cat "$out")" = "veldrin-sim $version" ] ||
        fail "--version: printed '$(cat "$out")', expected 'veldrin-sim $version'"
    [ "$(wc -l <"$out")" -eq 1 ] || fail "--version: expected one line on standard output"
    [ ! -s "$err" ] || fail "--version: printed on standard error: $(cat "$err")"
    echo "ok: --version -> $(cat "$out")"
}

scenario_UnwritableTrace() {
    local unwritable=/nonexistent-directory/trace.vcd
    run --vcd "$unwritable"
    [ "$status" -eq 1 ] || fail "--vcd $unwritable: status $status, expected 1"
    grep -q "cannot write the pin trace to '$unwritable'" "$err" ||
        fail "--vcd $unwritable: the message does not name the file: $(cat "$err")"
    echo "ok: unwritable trace -> $(cat "$err")"
}

# A trace file that takes nothing (/dev/full) ends the program before its
# panel shows; one that stops taking the trace during the run (a disk that
# fills up, here a file size limit) ends it as closing the panel does. Both
# say so and end with status 1.
scenario_FullTrace() {
    run --vcd /dev/full
    [ "$status" -eq 1 ] || fail "--vcd /dev/full: status $status, expected 1"
    grep -q "cannot write the pin trace to '/dev/full': No space left on device" "$err" ||
        fail "--vcd /dev/full: the message does not name the file and the reason: $(cat "$err")"
    echo "ok: full trace file -> $(cat "$err")"
}

scenario_TraceCutShortDuringTheRun() {
    local trace=$scratch/trace.vcd
    status=0
    (
        trap '' XFSZ # the write past the limit then fails with EFBIG
        ulimit -f 1  # 1024 bytes: the trace's header, not the initialisation
        exec timeout 20 "$sim" --vcd "$trace" >"$out" 2>"$err"
    ) || status=$?
    [ "$status" -eq 1 ] || fail "trace past the file size limit: status $status, expected 1"
    grep -q "cannot write the pin trace to '$trace': File too large; the program ends" "$err" ||
        fail "trace past the file size limit: the message does not say so: $(cat "$err")"
    echo "ok: trace cut short during the run -> $(grep 'pin trace' "$err")"
}

run_scenario "$@"
all_checks_passed
