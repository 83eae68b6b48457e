#!/usr/bin/env bash
# veldrin-sim.exe and Veldrin's emulated port libraries under Wine, on a
# virtual X server of their own, driven with real X input events. What the
# module shows is read twice: from the simulator's echo on standard output,
# and from its glass, a picture of the module window read back dot by dot
# (glass-read). After a check of its options, five runs:
#   panel         veldrin-sim.exe clicked: the greeting and each button's
#                 result in the echo and on the glass, the window beside the
#                 panel, the pin trace with its GTKWave save file beside it
#   io-dll        veldrin.exe with the emulated io.dll beside it against
#                 veldrin-sim.exe --serve: every write the simulator took
#                 checked against what the panel writes (port-record-check),
#                 the greeting on the glass, no timing violation
#   cable         veldrin.exe --wiring winamp on the busy flag through the
#                 emulated io.dll, which reads: the greeting; --check on a
#                 working module and on one with a data line stuck low
#   out32-client  a C program of ours calling Out32 and Inp32 through the
#                 emulated inpout32.dll: every write taken in order, every
#                 read answered from the module's registers; a second
#                 simulator on the served trace refused as in use
#   no-simulator  the client and veldrin.exe with the libraries and no
#                 simulator: the client told on standard error alone,
#                 veldrin.exe also in a box beside its panel; neither waits,
#                 their writes go nowhere
#
# Usage: sim-under-wine.sh WINE-RUN SIM-EXE VELDRIN-EXE PORT-LIBRARIES-DIRECTORY
#                          PORT-RECORD-CHECK GLASS-READ OUT32-CLIENT
set -euo pipefail

wine_run=$1
sim=$2
veldrin=$3
libraries=$4
checker=$5
glass_reader=$6
client=$7
step_timeout=20

here=$(dirname "$0")
. "$here/../../../scripts/lib/virtual-display.sh"
# The control places, made from the layout table by the build.
. "${VELDRIN_PANEL_CONTROLS:?panel-controls.sh of the build, set by ctest}"
. "$here/wine-e2e.sh"

. "$here/../../support/session.sh"
pids=()
stop_programs() {
    for pid in "${pids[@]}"; do
        if kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi
    done
}
on_exit stop_virtual_display
on_exit stop_programs
show_failure() {
    echo "--- in the run $run_name:"
    for file in "$run_dir"/*.out "$run_dir"/*.err; do
        if [ -s "$file" ]; then
            echo "--- $(basename "$file"):"
            tail -n 20 "$file"
        fi
    done
}

start_virtual_display || { run_name=setup; run_dir=$work; fail "Xvfb did not start"; }

# new_run NAME: a program folder for the run.
new_run() {
    run_name=$1
    run_dir=$work/$1
    mkdir -p "$run_dir/program"
}

# start NAME COMMAND...: runs COMMAND under Wine in the background, its
# output in NAME.out and NAME.err; its process id in started_pid.
start() {
    local name=$1
    shift
    "$wine_run" "$@" >"$run_dir/$name.out" 2>"$run_dir/$name.err" &
    started_pid=$!
    pids+=("$started_pid")
}

# expect_exit PID STATUS
expect_exit() {
    local status=0
    # A Wine process's end takes seconds on a machine busy with other tests,
    # and over a minute now and then while every other suite runs beside
    # this one; the bound only catches one that hangs.
    local step_timeout=180
    ended() { ! kill -0 "$1" 2>/dev/null; }
    poll ended "$1" || fail "a program still runs"
    wait "$1" || status=$?
    [ "$status" -eq "$2" ] || fail "exit status $status, expected $2"
}

# The echo's last block of two lines, and the glass as glass-read reads it.
echo_count() { wc -l <"$run_dir/sim.out"; }
last_echo() { tail -n 2 "$run_dir/sim.out"; }
read_glass() {
    xwd -id "$module_window" -silent | convert xwd:- -depth 8 "ppm:$run_dir/glass.ppm"
    run_windows_tool "$glass_reader" "$(windows_path "$run_dir/glass.ppm")" 16 2
}
# expect_glass CURSOR: the glass shows the echo's last block, the cursor's
# underline at CURSOR ("ROW COLUMN" or "none"; "any" takes it where it is).
expect_glass() {
    glass_shows() {
        glass=$(read_glass) || return 1
        [ "$(head -n 2 <<<"$glass")" = "$(last_echo)" ] &&
            { [ "$1" = any ] || [ "$(tail -n 1 <<<"$glass")" = "cursor $1" ]; }
    }
    local glass=
    # The window repaints once its thread is idle, after the echo's lines.
    poll glass_shows "$1" ||
        fail "the glass shows"$'\n'"$glass"$'\n'"the echo"$'\n'"$(last_echo)"$'\n'"the cursor expected at $1"
}
# expect_echo LINE1 LINE2: the echo's last block, once it has come.
expect_echo() {
    echo_shows() { [ "$(last_echo)" = "$1"$'\n'"$2" ]; }
    poll echo_shows "$1" "$2" || fail "the echo shows"$'\n'"$(last_echo)"
}

# expect_one_box TITLE: one message box of that title, dismissed with Return.
box_shown() { [ -n "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ]; }
box_gone() { ! box_shown "$1"; }
expect_one_box() {
    local box
    box=$(find_window "^$1\$" "$step_timeout") || fail "no message box for $1"
    xdotool windowfocus --sync "$box"
    xdotool key Return
    poll box_gone "$1" || fail "the box for $1 stays"
}

click() {
    # shellcheck disable=SC2046 # the centre is two arguments
    xdotool mousemove --window "$panel" $(panel_control_centre "$1") click 1
    settle_on echo_count
}

greeted() { [ "$(echo_count)" -ge 2 ]; }
lcd='|LCD             |'
initialized='|Initialized     |'
blank='|                |'

# ---------------------------------------------------------------------------
# The options as on Linux, with --serve and --record besides; help and
# errors on the streams the program was started with.
new_run options
run_windows_tool "$sim" --help >"$run_dir/help.out" || fail "--help did not end with status 0"
for text in "Usage: veldrin-sim" "--columns N" "--serve" "--record FILE"; do
    grep -qF -- "$text" "$run_dir/help.out" || fail "--help lacks $text"
done
for wrong in "--columns 7" "--record calls.txt"; do
    status=0
    # shellcheck disable=SC2086 # each case is an option and its value
    "$wine_run" "$sim" $wrong >"$run_dir/wrong.out" 2>"$run_dir/wrong.err" || status=$?
    [ "$status" -eq 2 ] || fail "$wrong: exit status $status, expected 2"
    grep -q '^veldrin-sim: ' "$run_dir/wrong.err" || fail "$wrong: no error on standard error"
done
echo "ok: $run_name"

# ---------------------------------------------------------------------------
new_run panel
trace=$run_dir/trace.vcd
start sim "$sim" --vcd "$(windows_path "$trace")"
sim_pid=$started_pid
panel=$(find_window '^Veldrin$' "$step_timeout") || fail "the panel is not shown"
module_window=$(find_window '^HD44780 module \(simulated\)$' "$step_timeout") ||
    fail "the module window is not shown"
poll greeted || fail "no greeting in the echo"
expect_echo "$lcd" "$initialized"
expect_glass "1 11"
echo "ok: the greeting in the echo and on the glass"

# Beside the panel, covering no part of it.
read -r px py < <(xdotool getwindowgeometry --shell "$panel" | awk -F= '/^X=/ {x=$2} /^Y=/ {y=$2} END {print x, y}')
read -r mx my < <(xdotool getwindowgeometry --shell "$module_window" | awk -F= '/^X=/ {x=$2} /^Y=/ {y=$2} END {print x, y}')
read -r pw ph < <(client_size "$panel")
read -r mw mh < <(client_size "$module_window")
[ $((mx + mw)) -le "$px" ] || [ "$mx" -ge $((px + pw)) ] || [ $((my + mh)) -le "$py" ] ||
    [ "$my" -ge $((py + ph)) ] || fail "the module window covers the panel"
echo "ok: the module window beside the panel"

xdotool windowfocus --sync "$panel"
click Send
expect_echo '|Send this data. |' "$blank"
expect_glass "0 15"
# The cursor moves; the text, and so the echo, stays.
before=$(echo_count)
click NewLine
expect_glass "1 0"
click Home
expect_glass "0 0"
[ "$(echo_count)" = "$before" ] || fail "a cursor move printed lines"
click Clear
expect_echo "$blank" "$blank"
expect_glass "0 0"
click TimeDate
time_and_date_shown() {
    last_echo | head -n 1 | grep -qE '^\|Time [0-9]' && last_echo | tail -n 1 | grep -qE '^\|Date [0-9]'
}
poll time_and_date_shown || fail "no time and date in the echo: $(last_echo)"
# After the date, wherever its length in the Region settings leaves it.
expect_glass any
click Initialize
expect_echo "$lcd" "$initialized"
expect_glass "1 11"
echo "ok: each button's result in the echo and on the glass"
xdotool key --clearmodifiers alt+F4
expect_exit "$sim_pid" 0
[ ! -s "$run_dir/sim.err" ] || fail "veldrin-sim.exe reported: $(cat "$run_dir/sim.err")"
# The trace holds the whole run, up to the unload's parking, and GTKWave's
# save file beside it names it.
head -n 1 "$trace" | grep -q '^\$version' || fail "the pin trace has no header"
[ "$(grep -E ' d$' "$trace" | tail -n 1)" = "b00000000 d" ] ||
    fail "the pin trace does not end with the parking"
[ -s "$run_dir/trace.gtkw" ] || fail "no GTKWave save file beside the pin trace"
tr -d '\r' <"$run_dir/trace.gtkw" | grep -qxF "[dumpfile] \"$(windows_path "$trace")\"" ||
    fail "the save file does not name the trace: $(grep dumpfile "$run_dir/trace.gtkw")"
echo "ok: the pin trace, and the GTKWave save file beside it"
echo "ok: $run_name"

# ---------------------------------------------------------------------------
# serve [MODULE-OPTION...]: veldrin-sim.exe --serve with a record of every
# call and a pin trace; its module window opens clear of the screen's
# middle, where the client's windows open.
serve() {
    start sim "$sim" --serve --record "$(windows_path "$run_dir/record")" \
        --vcd "$(windows_path "$run_dir/served.vcd")" "$@"
    sim_pid=$started_pid
    module_window=$(find_window '^HD44780 module \(simulated\)$' "$step_timeout") ||
        fail "the serving module window is not shown"
}
# covers_not WINDOW OTHER: the two windows share no pixel.
covers_not() {
    local ax ay aw ah bx by bw bh
    read -r ax ay < <(xdotool getwindowgeometry --shell "$1" | awk -F= '/^X=/ {x=$2} /^Y=/ {y=$2} END {print x, y}')
    read -r bx by < <(xdotool getwindowgeometry --shell "$2" | awk -F= '/^X=/ {x=$2} /^Y=/ {y=$2} END {print x, y}')
    read -r aw ah < <(client_size "$1")
    read -r bw bh < <(client_size "$2")
    [ $((ax + aw)) -le "$bx" ] || [ "$ax" -ge $((bx + bw)) ] || [ $((ay + ah)) -le "$by" ] ||
        [ "$ay" -ge $((by + bh)) ]
}
stop_serving() {
    xdotool windowfocus --sync "$module_window"
    xdotool key --clearmodifiers alt+F4
    expect_exit "$sim_pid" 0
    # Each program's summary, and no rule broken.
    ! grep -qE '^veldrin-sim: timing: .* at [0-9.]+ ms$' "$run_dir/sim.err" ||
        fail "timing violations: $(cat "$run_dir/sim.err")"
    grep -qx 'veldrin-sim: timing: no rule broken' "$run_dir/sim.err" ||
        fail "no summary of the program's run: $(cat "$run_dir/sim.err")"
    head -n 1 "$run_dir/served.vcd" | grep -q '^\$version' || fail "the served pin trace has no header"
    [ -s "$run_dir/served.gtkw" ] || fail "no GTKWave save file beside the served pin trace"
}

new_run io-dll
cp "$veldrin" "$libraries/io.dll" "$run_dir/program/"
serve
start veldrin "$run_dir/program/veldrin.exe"
veldrin_pid=$started_pid
panel=$(find_window '^Veldrin$' "$step_timeout") || fail "the panel is not shown"
covers_not "$module_window" "$panel" || fail "the serving module window covers veldrin.exe's panel"
echo "ok: the serving module window clear of veldrin.exe's panel"
poll greeted || fail "no greeting in the echo"
settle_on echo_count
expect_echo "$lcd" "$initialized"
expect_glass "1 11"
echo "ok: the greeting from veldrin.exe in veldrin-sim.exe's echo and on its glass"
xdotool windowfocus --sync "$panel"
click Send
expect_echo '|Send this data. |' "$blank"
expect_glass "0 15"
click Clear
xdotool windowfocus --sync "$panel"
xdotool key --clearmodifiers alt+F4
expect_exit "$veldrin_pid" 0
stop_serving
check_record "$checker" "$run_dir/record" "io.dll PortOut" load "send:Send this data." clear \
    unload | tee "$run_dir/check" || fail "the calls the simulator took are not the panel's"
echo "ok: $run_name"

# ---------------------------------------------------------------------------
# veldrin.exe on the winamp cable through the emulated io.dll, which reads
# too: the greeting on the busy flag, then --check on the console, once on a
# working module and once on one with a data line stuck low.
new_run cable
cp "$veldrin" "$libraries/io.dll" "$run_dir/program/"
serve --wiring winamp
start veldrin "$run_dir/program/veldrin.exe" --wiring winamp --busy-flag
veldrin_pid=$started_pid
panel=$(find_window '^Veldrin$' "$step_timeout") || fail "the panel is not shown"
poll greeted || fail "no greeting in the echo"
settle_on echo_count
expect_echo "$lcd" "$initialized"
expect_glass "1 11"
# Alt+F4 again while the panel stays: on a busy machine the first keys can
# reach no window, the focus not yet given.
panel_shown() { xdotool search --onlyvisible --name '^Veldrin$' 2>/dev/null | grep -qx "$panel"; }
for attempt in 1 2 3; do
    panel_shown || break
    xdotool windowfocus --sync "$panel" 2>/dev/null || break
    xdotool key --clearmodifiers alt+F4
    panel_gone() { ! panel_shown; }
    poll_for 10 panel_gone && break
done
expect_exit "$veldrin_pid" 0
echo "ok: the greeting on the winamp cable, on the busy flag"
start check "$run_dir/program/veldrin.exe" --wiring winamp --check
expect_exit "$started_pid" 0
tr -d '\r' <"$run_dir/check.out" | grep -qxF "ok: each data line reads back as written: a walking one and a walking zero through the CGRAM." ||
    fail "the check did not read the data lines back: $(cat "$run_dir/check.out")"
grep -qF "Result: the module works on this cable" "$run_dir/check.out" ||
    fail "the check did not find the module working: $(cat "$run_dir/check.out")"
settle_on echo_count
expect_echo '|@ABCDEFGHIJKLMNO|' "|$(printf '\xef\xbf\xbd%.0s' $(seq 16))|"
stop_serving
echo "ok: veldrin.exe --check on a working module"

serve --wiring winamp --fault low:D3
start check-fault "$run_dir/program/veldrin.exe" --wiring winamp --check
expect_exit "$started_pid" 1
grep -qF "fault: D3 (module pin 10, connector pin 5) is stuck low" "$run_dir/check-fault.out" ||
    fail "the check did not name D3: $(cat "$run_dir/check-fault.out")"
xdotool windowfocus --sync "$module_window"
xdotool key --clearmodifiers alt+F4
expect_exit "$sim_pid" 0
echo "ok: $run_name"

# ---------------------------------------------------------------------------
new_run out32-client
cp "$client" "$libraries/inpout32.dll" "$run_dir/program/"
serve
# A second simulator on the serving one's trace says that it is in use, in a
# box, and ends before its panel shows.
start second "$sim" --vcd "$(windows_path "$run_dir/served.vcd")"
expect_one_box Veldrin
expect_exit "$started_pid" 1
grep -qF "is in use by another program" "$run_dir/second.err" ||
    fail "the second simulator said: $(cat "$run_dir/second.err")"
start client "$run_dir/program/$(basename "$client")"
expect_exit "$started_pid" 0
settle_on echo_count
expect_echo '|Out32           |' '|Inp32           |'
expect_glass none
stop_serving
# Every write, in order, as the client made it.
diff <(tr -d '\r' <"$run_dir/client.out" | grep -E '^(Out32|DlPortWritePortUchar) ') \
    <(grep -E '^inpout32.dll (Out32|DlPortWritePortUchar) ' "$run_dir/record" | cut -d' ' -f2-4) ||
    fail "the writes the simulator took differ from the client's"
# Reads from the module's registers: the data as last written ('2'), the
# status with every pin open, the control's four bits with bits 6 and 7 set,
# then the data byte written through DlPortWritePortUchar ('x').
for line in "Inp32 888 50" "Inp32 889 127" "Inp32 890 205" "DlPortReadPortUchar 888 120" \
    "IsInpOutDriverOpen 1"; do
    tr -d '\r' <"$run_dir/client.out" | grep -qx "$line" || fail "the client lacks: $line"
done
echo "ok: $run_name"

# ---------------------------------------------------------------------------
# Without a simulator no call waits on a person, and the program goes on;
# its writes go nowhere and its reads give 0xFF. A console program is told
# on standard error alone and runs through with nobody at the screen; a
# window program is also told in a box, named for the library, which shows
# in the screen's corner while its load goes on and its panel shows, and
# goes with the program that nobody closed it for.

new_run no-simulator
cp "$client" "$libraries/inpout32.dll" "$run_dir/program/"
start client "$run_dir/program/$(basename "$client")"
client_pid=$started_pid
expect_exit "$client_pid" 0
box_gone inpout32.dll || fail "the console program got a message box"
[ "$(grep -c 'No veldrin-sim.exe --serve is running' "$run_dir/client.err")" = 1 ] ||
    fail "the library did not say once that no simulator runs"
tr -d '\r' <"$run_dir/client.out" | grep -qx "Inp32 888 255" || fail "a read gave other than 0xFF"

cp "$veldrin" "$libraries/io.dll" "$run_dir/program/"
start veldrin "$run_dir/program/veldrin.exe"
veldrin_pid=$started_pid
find_window '^io.dll$' "$step_timeout" >/dev/null || fail "no message box for io.dll"
panel=$(find_window '^Veldrin$' "$step_timeout") || fail "the panel is not shown without a simulator"
# The panel was loaded and shown while the box waited: the call did not.
box_shown io.dll || fail "the box for io.dll went by itself"
xdotool windowfocus --sync "$panel"
# More writes that go nowhere, and no second box for them.
# shellcheck disable=SC2046 # the centre is two arguments
xdotool mousemove --window "$panel" $(panel_control_centre Send) click 1
sleep 1
[ "$(xdotool search --onlyvisible --name '^io.dll$' | wc -l)" = 1 ] || fail "io.dll showed a second box"
# Nobody closes the box: the program ends all the same.
xdotool windowfocus --sync "$panel"
xdotool key --clearmodifiers alt+F4
expect_exit "$veldrin_pid" 0
box_gone io.dll || fail "the box for io.dll outlived its program"
[ "$(grep -c 'No veldrin-sim.exe --serve is running' "$run_dir/veldrin.err")" = 1 ] ||
    fail "io.dll did not say once that no simulator runs"
echo "ok: $run_name"
