#!/usr/bin/env bash
# veldrin.exe under Wine on a virtual X server of its own, driven with real X
# input events: pointer clicks at the buttons' places, keys typed into the
# text box, Space, Enter, Escape and Alt+F4. The stand-in port libraries
# record every write with its counter time; port-record-check then compares
# the record with what the panel core writes for the same clicks and checks
# the waits and the module's bus timing. Five runs: with io.dll beside the
# program, with inpout32.dll alone, with no library, with io.dll planted in
# the current folder only, and with a 64-bit io.dll beside it.
#
# Usage: veldrin-under-wine.sh WINE-RUN VELDRIN-EXE STANDINS-DIRECTORY PORT-RECORD-CHECK
set -euo pipefail

wine_run=$1
veldrin=$2
standins=$3
checker=$4
step_timeout=20

. "$(dirname "$0")/../../../scripts/lib/virtual-display.sh"
# The control places, made from the layout table by the build.
. "${VELDRIN_PANEL_CONTROLS:?panel-controls.sh of the build, set by ctest}"
. "$(dirname "$0")/wine-e2e.sh"

. "$(dirname "$0")/../../support/session.sh"
program_pid=
stop_program() {
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then kill "$program_pid"; fi
}
on_exit stop_virtual_display
on_exit stop_program
show_failure() {
    echo "--- in the run $run_name, veldrin.exe's standard error:"
    cat "$run_dir/err" || true
    echo "--- the port record ($(wc -l <"$run_dir/record" 2>/dev/null || echo no) lines), its end:"
    tail -n 5 "$run_dir/record" || true
}

start_virtual_display || { run_name=setup; run_dir=$work; fail "Xvfb did not start"; }

# new_run NAME: a program folder with veldrin.exe and a current folder.
new_run() {
    run_name=$1
    run_dir=$work/$1
    mkdir -p "$run_dir/program" "$run_dir/current"
    cp "$veldrin" "$run_dir/program/"
    : >"$run_dir/record"
    : >"$run_dir/err"
}
put() { cp "$standins/$1/"*.dll "$run_dir/$2/"; }

# start_veldrin [ARGUMENT...]: veldrin.exe with those arguments.
start_veldrin() {
    (cd "$run_dir/current" &&
        exec env VELDRIN_PORT_LOG="$(windows_path "$run_dir/record")" \
            "$wine_run" "$run_dir/program/veldrin.exe" "$@") 2>"$run_dir/err" &
    program_pid=$!
}

# Waits for the program to end and checks its exit status.
expect_exit() {
    local expected=$1 status=0
    ended() { ! kill -0 "$program_pid" 2>/dev/null; }
    poll ended || fail "veldrin.exe still runs"
    wait "$program_pid" || status=$?
    program_pid=
    [ "$status" -eq "$expected" ] || fail "exit status $status, expected $expected"
}

writes() { grep -c -E ' (PortOut|Out32) ' "$run_dir/record" || true; }
# Until the record has stopped growing: the click's operation is done.
settle() { settle_on writes; }

# Without a window manager the X window is the client area.
click() {
    # shellcheck disable=SC2046 # the centre is two arguments
    xdotool mousemove --window "$panel" $(panel_control_centre "$1") click 1
    settle
}
key() {
    xdotool key --clearmodifiers "$@"
    settle
}

# ---------------------------------------------------------------------------
new_run io-dll-beside-the-program
put io program
start_veldrin
panel=$(find_window '^Veldrin$' "$step_timeout") || fail "the panel is not shown"
# Form_Load ran, the whole initialisation with it, before the window showed.
shown_with=$(writes)
read -r width height < <(client_size "$panel")
[ "$width" = 474 ] && [ "$height" = 145 ] || fail "the client area is ${width}x${height}, not 474x145"
echo "ok: shown at 474x145 after the load"
xdotool windowfocus --sync "$panel"

# The focus is on Initialize: Space runs it.
key space
click Send
thirty_three="The quick brown fox jumps 0123456"
click Text1
key End shift+Home BackSpace
xdotool type --delay 20 "$thirty_three"
settle
click Send
# Enter and Escape, in the text box and on a button, run nothing.
before=$(writes)
key Return Escape
click Text1
key Return Escape
[ "$(writes)" = "$before" ] || fail "Enter or Escape wrote to the port"
echo "ok: Enter and Escape ran nothing"
click NewLine
click Clear
click Home
click TimeDate
key alt+F4
expect_exit 0
[ "$shown_with" -ge 78 ] || fail "the window showed after $shown_with writes, before the load's 78"
check_record "$checker" "$run_dir/record" "io.dll PortOut" load initialize "send:Send this data." \
    "send:${thirty_three:0:32}" newline clear home timedate unload | tee "$run_dir/check" ||
    fail "the record is not what the panel writes for these clicks"
grep -qE '^line 1: \|Time [0-9]' "$run_dir/check" || fail "the module does not show the time"
grep -qE '^line 2: \|Date [0-9]' "$run_dir/check" || fail "the module does not show the date"
echo "ok: $run_name"

# ---------------------------------------------------------------------------
new_run inpout32-dll-alone
put inpout32 program
start_veldrin
panel=$(find_window '^Veldrin$' "$step_timeout") || fail "the panel is not shown"
xdotool windowfocus --sync "$panel"
click Send
# Closed as Windows' task list closes a program: WM_CLOSE to its window.
"$wine_run" taskkill /im veldrin.exe >/dev/null 2>&1 || true
expect_exit 0
grep -qx "inpout32.dll IsInpOutDriverOpen 1" "$run_dir/record" || fail "the driver was not asked"
check_record "$checker" "$run_dir/record" "inpout32.dll Out32" load "send:Send this data." unload |
    tee "$run_dir/check" || fail "the record is not what the panel writes for these clicks"
grep -qE '^line 1: \|Send this data\. +\|$' "$run_dir/check" || fail "the module does not show the text"
echo "ok: $run_name"

# ---------------------------------------------------------------------------
# A port card's base address: the data register there, the control register
# two above it, and no write anywhere else.
new_run port-at-0xD010
put io program
start_veldrin --port 0xD010
panel=$(find_window '^Veldrin$' "$step_timeout") || fail "the panel is not shown"
"$wine_run" taskkill /im veldrin.exe >/dev/null 2>&1 || true
expect_exit 0
addresses=$(awk '$2 == "PortOut" { printf "0x%X\n", ($3 + 65536) % 65536 }' "$run_dir/record" | sort | uniq -c |
    awk '{ print $2 "x" $1 }' | tr '\n' ' ')
[ "$(writes)" -ge 80 ] || fail "only $(writes) writes: $addresses"
case " $addresses" in
    " 0xD010x"*" 0xD012x"*) ;;
    *) fail "the writes went to $addresses, not to 0xD010 and 0xD012 alone" ;;
esac
[ "$(wc -w <<<"$addresses")" -eq 2 ] || fail "the writes went to $addresses, not to 0xD010 and 0xD012 alone"
echo "ok: $run_name: every write at 0xD010 (data) or 0xD012 (control): $addresses"

# ---------------------------------------------------------------------------
# Without a library the first write of the load fails: a message box, never
# the panel, and exit status 1 once the box is dismissed.
expect_message_box_only() {
    local box
    box=$(find_window '^Veldrin$' "$step_timeout") || fail "no message box is shown"
    read -r width height < <(client_size "$box")
    [ "$width" != 474 ] || [ "$height" != 145 ] || fail "the panel is shown"
    [ "$(xdotool search --onlyvisible --name '^Veldrin$' | wc -l)" -eq 1 ] ||
        fail "more than the message box is shown"
    for text in "Cannot reach the parallel port: no port I/O library could be used." \
        "io.dll could not be loaded" "inpout32.dll could not be loaded" "into the program's folder"; do
        grep -qF "$text" "$run_dir/err" || fail "the message lacks: $text"
    done
    xdotool windowfocus --sync "$box"
    xdotool key Return
    expect_exit 1
    [ ! -s "$run_dir/record" ] || fail "a port library was loaded"
    echo "ok: $run_name"
}

new_run no-library
start_veldrin
expect_message_box_only

new_run io-dll-in-the-current-folder-only
put io current
start_veldrin
expect_message_box_only

# A 64-bit io.dll beside the 32-bit program: Windows' reason names the file,
# and the message says which library to take instead.
new_run io-dll-64-bit
printf '__declspec(dllexport) void __stdcall PortOut(short port, char value) {}\n' >"$run_dir/io.c"
x86_64-w64-mingw32-gcc -shared -o "$run_dir/program/io.dll" "$run_dir/io.c" ||
    fail "cannot build a 64-bit io.dll (gcc-mingw-w64-x86-64)"
start_veldrin
expect_message_box_only
reason=$(grep -F "io.dll could not be loaded" "$run_dir/err")
! grep -qF '%1' <<<"$reason" || fail "Windows' reason keeps its insert unfilled: $reason"
grep -qF "not inpoutx64.dll" <<<"$reason" || fail "the message does not say which library to take"
echo "ok: $run_name: $reason"
