#!/usr/bin/env bash
# Where the real port writer finds its library, under Wine: a small program
# (port-writer-probe.exe) that makes six writes is run in folders laid out
# for each case, with the stand-in libraries beside it, in the current
# folder, on the PATH or in the system folder. Each case checks the exit
# status, the message, and the stand-ins' own record of what was loaded and
# called (a planted library that loads records that too).
#
# Usage: port-library-loading.sh WINE-RUN PROBE STANDINS-DIRECTORY
set -euo pipefail

wine_run=$1
probe=$2
standins=$3

work=$(mktemp -d)
private_prefixes=
cleanup() {
    if [ -n "$private_prefixes" ]; then
        for prefix in "$private_prefixes"/*/; do
            if [ -d "$prefix" ]; then WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; fi
        done
    fi
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $case_name: $*" >&2
    echo "--- standard output:" >&2; cat "$case_dir/out" >&2
    echo "--- standard error:" >&2; cat "$case_dir/err" >&2
    echo "--- the stand-ins' record:" >&2; cat "$case_dir/log" >&2 2>/dev/null || true
    failures=$((failures + 1))
}

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# new_case NAME: a program folder with the probe, a current folder and a
# folder on the PATH, all empty of libraries.
new_case() {
    case_name=$1
    case_dir=$work/$1
    mkdir -p "$case_dir/program" "$case_dir/current" "$case_dir/onpath"
    cp "$probe" "$case_dir/program/"
    : >"$case_dir/log"
}
# put STANDIN FOLDER: copies a stand-in (io, io-without-portout, inpout32,
# inpout32-driver-closed) into the case's program, current or onpath folder.
put() { cp "$standins/$1/"*.dll "$case_dir/$2/"; }

run_probe() {
    status=0
    (cd "$case_dir/current" &&
        VELDRIN_PORT_LOG=$(windows_path "$case_dir/log") \
        WINEPATH=$(windows_path "$case_dir/onpath") \
        "$wine_run" "$case_dir/program/$(basename "$probe")") \
        >"$case_dir/out" 2>"$case_dir/err" || status=$?
    tr -d '\r' <"$case_dir/out" >"$case_dir/out.txt"
    tr -d '\r' <"$case_dir/err" >"$case_dir/err.txt"
}

# The record without the times and the counter's frequency.
record() { awk '$2 == "loaded" { print $1, $2; next } NF == 5 { print $1, $2, $3, $4; next } { print }' "$case_dir/log"; }

expect_written_through() {
    local library=$1 routine=$2 expected
    expected="$library loaded"
    [ "$library" = inpout32.dll ] && expected+=$'\n'"inpout32.dll IsInpOutDriverOpen 1"
    for write in "888 0" "888 255" "888 128" "888 127" "890 11" "890 15"; do
        expected+=$'\n'"$library $routine $write"
    done
    [ "$status" -eq 0 ] || { fail "exit status $status"; return; }
    grep -qx "wrote 6" "$case_dir/out.txt" || { fail "no 'wrote 6'"; return; }
    [ "$(record)" = "$expected" ] || { fail "the record is not the six writes through $library"; return; }
    echo "ok: $case_name"
}

expect_no_library() {
    local program_folder
    program_folder=$(windows_path "$case_dir/program")
    [ "$status" -eq 1 ] || { fail "exit status $status, expected 1"; return; }
    [ ! -s "$case_dir/log" ] || { fail "a library was loaded"; return; }
    for text in "Cannot reach the parallel port: no port I/O library could be used." \
        "io.dll could not be loaded: " "inpout32.dll could not be loaded: " \
        "into the program's folder ($program_folder)" "into the system folder (C:\\windows\\system32)" \
        "a copy in the current folder or on the PATH is not used."; do
        grep -qF "$text" "$case_dir/err.txt" || { fail "the message lacks: $text"; return; }
    done
    echo "ok: $case_name"
}

new_case io-beside-the-program
put io program
run_probe
expect_written_through io.dll PortOut

new_case inpout32-beside-the-program
put inpout32 program
run_probe
expect_written_through inpout32.dll Out32

new_case both-beside-the-program-io-first
put io program
put inpout32 program
run_probe
expect_written_through io.dll PortOut

new_case io-without-portout-gives-way-to-inpout32
put io-without-portout program
put inpout32 program
run_probe
status_before=$status
# The other io.dll was loaded, looked into and let go.
if [ "$(head -n1 "$case_dir/log" | cut -d' ' -f1,2)" = "io.dll loaded" ]; then
    sed -i 1d "$case_dir/log"
    expect_written_through inpout32.dll Out32
else
    fail "the io.dll without PortOut was not tried first (status $status_before)"
fi

new_case no-library
run_probe
expect_no_library

new_case io-in-the-current-folder-is-not-loaded
put io current
run_probe
expect_no_library

new_case io-on-the-path-is-not-loaded
put io onpath
run_probe
expect_no_library

new_case planted-io-is-passed-over-for-inpout32-beside-the-program
put io current
put io onpath
put inpout32 program
run_probe
expect_written_through inpout32.dll Out32

new_case inpout32-with-its-driver-closed-writes-nothing
put inpout32-driver-closed program
run_probe
if [ "$status" -ne 1 ]; then
    fail "exit status $status, expected 1"
elif [ "$(record)" != $'inpout32.dll loaded\ninpout32.dll IsInpOutDriverOpen 0' ]; then
    fail "the record shows more than the load and the driver's answer"
elif ! grep -qF "is loaded, but its kernel driver is not running" "$case_dir/err.txt" ||
    ! grep -qF "Run as administrator" "$case_dir/err.txt"; then
    fail "the message does not say that the driver is not running and what to do"
else
    echo "ok: $case_name"
fi

# The system folder, in a prefix of this case's own so that no other test
# sees the library there.
new_case io-in-the-system-folder
private_prefixes=$work/prefixes
export VELDRIN_WINE_PREFIXES=$private_prefixes
# The first run makes the prefix; the library goes in afterwards.
"$wine_run" cmd /c exit >/dev/null 2>&1 || true
cp "$standins/io/io.dll" "$private_prefixes/${LANG:-C}/drive_c/windows/system32/"
run_probe
expect_written_through io.dll PortOut

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed" >&2; exit 1; }
