#!/usr/bin/env bash
# veldrin's command line as a process sees it, on Linux or, through Wine, on
# Windows: --help prints the usage and --version the project's version on
# standard output and succeed; every bad option or port ends the program with
# status 2 and exactly one line on standard error that says what is accepted,
# before any window shows.
#
# Usage: veldrin-command-line.sh VERSION DEVICE|ADDRESS PROGRAM [RUNNER ...]
#   veldrin-command-line.sh 0.1.0 DEVICE build/veldrin/veldrin
#   veldrin-command-line.sh 0.1.0 ADDRESS tests/wine/wine-run veldrin.exe
set -uo pipefail

version=$1
port_kind=$2
shift 2
. "$(dirname "$0")/../support/checks.sh"

out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

run() { capture 60 "$@"; }

if [ "$port_kind" = DEVICE ]; then
    bad_port=parport1
else
    bad_port=0x10000
fi
bad_command_lines=("--bogus" "stray" "--port" "--port $bad_port")
for arguments in "${bad_command_lines[@]}"; do
    # shellcheck disable=SC2086 # each entry is a list of arguments
    run "$@" $arguments
    [ "$status" -eq 2 ] || fail "'$arguments': status $status, expected 2"
    [ ! -s "$out" ] || fail "'$arguments': printed on standard output: $(cat "$out")"
    [ "$(wc -l <"$err")" -eq 1 ] || fail "'$arguments': expected one line on standard error, got: $(cat "$err")"
    grep -q "^veldrin: .*; accepted: --port $port_kind, --wiring NAME|MAP, --busy-flag, --check, --help, --version$" "$err" ||
        fail "'$arguments': the message does not say what is accepted: $(cat "$err")"
    echo "ok: '$arguments' -> $(cat "$err")"
done

run "$@" --help
[ "$status" -eq 0 ] || fail "--help: status $status, expected 0"
grep -q "^Usage: veldrin \[--port $port_kind\] \[--wiring NAME|MAP\] \[--busy-flag\] \[--check\]$" "$out" || fail "--help: no usage on standard output: $(cat "$out")"
[ ! -s "$err" ] || fail "--help: printed on standard error: $(cat "$err")"
echo "ok: --help"

run "$@" --version
[ "$status" -eq 0 ] || fail "--version: status $status, expected 0"
[ "$(cat "$out")" = "veldrin $version" ] ||
    fail "--version: printed '$(cat "$out")', expected 'veldrin $version'"
[ ! -s "$err" ] || fail "--version: printed on standard error: $(cat "$err")"
echo "ok: --version -> $(cat "$out")"

all_checks_passed
