#!/usr/bin/env bash
# Starts veldrin-sim as a process under its own virtual X server, drives the
# panel with real X input events (pointer clicks at the buttons' places, keys
# typed into the text box) and checks the module's lines that the program
# prints after each step. Every wait is a bounded poll for output; nothing
# here judges how long a step took.
#
# The first run's pin trace is then decoded by sigrok's parallel decoder,
# clocked on E's falling edge, as docs/trace.md shows. Each run of the program
# is a test of its own, under an X server of its own.
#
# Usage: panel-on-simulated-module.sh --list
#        panel-on-simulated-module.sh SCENARIO VELDRIN-SIM SEND-CLOSE-REQUEST SIGROK-CLI
set -euo pipefail

step_timeout=10

. "$(dirname "$0")/../../scripts/lib/virtual-display.sh"
. "$(dirname "$0")/../support/scenarios.sh"

sim_pid=
stop_sim() { if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then kill "$sim_pid"; fi; }

setup() {
    sim=$1
    send_close_request=$2
    sigrok_cli=$3
    # The control places, made from the layout table by the build.
    . "${VELDRIN_PANEL_CONTROLS:?panel-controls.sh of the build, set by ctest}"
    . "$(dirname "$0")/../support/session.sh"
    on_exit stop_virtual_display
    on_exit stop_sim
    # A virtual X server of our own, on a display number it picks itself.
    start_virtual_display || fail "Xvfb did not start"
}

show_failure() {
    echo "--- veldrin-sim's standard output:"
    cat "$work/out" || true
    echo "--- veldrin-sim's standard error:"
    cat "$work/err" || true
}

# --- The program, its lines in a file.
columns=
lines_read=0
start_sim() {
    columns=$1
    shift
    : >"$work/out"
    lines_read=0
    "$sim" "$@" >"$work/out" 2>"$work/err" &
    sim_pid=$!
}
padded() { printf '|%-*s|' "$columns" "$1"; }

# Waits for the module's next printout, one line a pattern given (two, or
# four for a four-line module), and checks each line against its extended
# regular expression (whole-line matches).
expect_lines() {
    local step=$1
    shift
    local count=$#
    have_more() { [ "$(wc -l <"$work/out")" -ge $((lines_read + count)) ]; }
    if ! poll have_more; then
        kill -0 "$sim_pid" 2>/dev/null || fail "$step: veldrin-sim ended early"
        fail "$step: no new lines printed within $step_timeout s"
    fi
    local line=0 pattern got
    for pattern in "$@"; do
        line=$((line + 1))
        got=$(sed -n "$((lines_read + line))p" "$work/out")
        [[ $got =~ ^$pattern$ ]] || fail "$step: line $line is '$got', expected /$pattern/"
    done
    lines_read=$((lines_read + count))
    echo "ok: $step"
}

# A fixed string as a regular expression.
literal() { printf '%s' "$1" | sed 's/[][\.|$(){}?+*^]/\\&/g'; }

# The windows.
module_title='^HD44780 module \(simulated\)$'
find_windows() {
    panel=$(find_window '^Veldrin$' "$step_timeout") || fail "the panel window 'Veldrin' is not shown"
    module_window=$(find_window "$module_title" "$step_timeout") ||
        fail "the module window 'HD44780 module (simulated)' is not shown"
}

click() {
    # shellcheck disable=SC2046 # the centre is two arguments
    xdotool mousemove --window "$panel" $(panel_control_centre "$1") click 1
}
type_into_text_box() {
    click Text1
    xdotool windowfocus --sync "$panel"
    xdotool key --clearmodifiers ctrl+a BackSpace
    # xdotool reads the text in the locale's encoding; the test's texts are UTF-8.
    LC_ALL=C.UTF-8 xdotool type --delay 15 "$1"
}

# Closing the panel ends the program, with status 0.
close_panel() {
    "$send_close_request" "$panel"
    ended() { ! kill -0 "$sim_pid" 2>/dev/null; }
    poll ended || fail "$1: veldrin-sim still runs after its panel was closed"
    local status=0
    wait "$sim_pid" || status=$?
    sim_pid=
    [ "$status" -eq 0 ] || fail "$1: veldrin-sim ended with status $status after the panel was closed"
    echo "ok: $1"
}

# sigrok reads the data bus from the one-bit wires D0-D7. Debian 12's VCD input
# stops at the first multi-bit value, so the D vector's lines are left out on
# the way in; compress=1000 shortens every idle stretch to 1 us of samples.
decode_bus() {
    local channels=clk=E line
    for line in 0 1 2 3 4 5 6 7; do channels+=":d$line=D$line"; done
    local status=0
    grep -v '^b' "$1" |
        "$sigrok_cli" -I vcd:compress=1000 -i - \
            -P "parallel:$channels:clock_edge=falling" -A parallel=items \
            >"$work/decoded" 2>"$work/sigrok.err" || status=$?
    # libsigrokdecode 0.5.3 (Debian 12) releases Python's True and False once
    # too often and aborts as Python shuts down, after all of its output.
    if [ "$status" -ne 0 ] && ! { [ "$status" -eq 134 ] && grep -q bool_dealloc "$work/sigrok.err"; }; then
        cat "$work/sigrok.err" >&2
        fail "sigrok-cli ended with status $status"
    fi
    sed -n 's/^parallel-1: //p' "$work/decoded"
}
hex_bytes() { printf '%s' "$1" | od -An -tx1 | tr -s ' \n' '  ' | sed 's/^ //; s/ $//'; }

# 40 columns, wide enough to show all 32 characters of the text
# box on line one, with the pin trace, which sigrok then decodes.
scenario_FortyColumnsWithTrace() {
    start_sim 40 --columns 40 --vcd "$work/trace.vcd"
    blank=$(padded "")
    expect_lines "greeting after the load" "$(literal "$(padded LCD)")" "$(literal "$(padded Initialized)")"

    find_windows

    click Clear
    expect_lines "Clear" "$(literal "$blank")" "$(literal "$blank")"

    # 33 characters typed: the box keeps the first 32, and all 32 reach line one.
    thirty_three="The quick brown fox jumps 0123456"
    type_into_text_box "$thirty_three"
    click Send
    expect_lines "Send with 32 characters" "$(literal "$(padded "${thirty_three:0:32}")")" "$(literal "$blank")"

    # Send clears first, so after New Line the text still starts line one.
    type_into_text_box "After New Line"
    click NewLine
    click Send
    expect_lines "New Line then Send" "$(literal "$(padded "After New Line")")" "$(literal "$blank")"

    click Home
    click TimeDate
    time_line="\|Time [0-9][^|]{0,$((columns - 6))}\|"
    date_line="\|Date [0-9][^|]{0,$((columns - 6))}\|"
    expect_lines "Display Time" "$time_line" "$date_line"
    width_ok=$(sed -n "$((lines_read - 1)),${lines_read}p" "$work/out" | awk -v w=$((columns + 2)) 'length($0) != w' | wc -l)
    [ "$width_ok" -eq 0 ] || fail "Display Time: lines are not $columns columns wide"

    click Initialize
    expect_lines "Initialize brings the greeting back" "$(literal "$(padded LCD)")" "$(literal "$(padded Initialized)")"

    close_panel "closing the panel alone ends the program with status 0"

    # No step broke the module's bus timing, and the cable was the panel's.
    if grep -E '^veldrin-sim: (timing|wiring):' "$work/err" >&2; then
        fail "the module reported the problems above"
    fi
    echo "ok: timing OK after every step"

    # The pin trace is a value change dump with changes in it.
    head -c 4096 "$work/trace.vcd" | grep -q '^\$timescale' || fail "the trace has no \$timescale header"
    grep -q '^\$enddefinitions' "$work/trace.vcd" || fail "the trace has no \$enddefinitions"
    [ "$(grep -c '^#' "$work/trace.vcd")" -gt 100 ] || fail "the trace holds almost no changes"
    echo "ok: the pin trace was written"

    # The load: function set, display on, entry mode, clear, the greeting's
    # first line, the address of line two, its second line; then Clear, and Send
    # (which clears first) with the 32 characters.
    expected="38 0e 06 01 $(hex_bytes LCD) c0 $(hex_bytes Initialized) 01 01 $(hex_bytes "${thirty_three:0:32}")"
    decoded=$(decode_bus "$work/trace.vcd" | head -n "$(wc -w <<<"$expected")" | tr '\n' ' ' | sed 's/ $//')
    [ "$decoded" = "$expected" ] ||
        fail "sigrok decoded the trace's first bytes as '$decoded', expected '$expected'"
    echo "ok: sigrok decodes the load, Clear and Send from the pin trace"
}

# The default 16 columns; closing the panel ends the program
# also while the module's window is still open.
scenario_SixteenColumns() {
    start_sim 16
    expect_lines "greeting on 16 columns" '\|LCD {13}\|' '\|Initialized {5}\|'
    find_windows
    close_panel "closing the panel beside the open module window ends the program with status 0"
}

# The European ROM. Text typed with accents reaches the module in
# Windows-1252 and prints back as typed.
scenario_EuropeanRom() {
    start_sim 20 --columns 20 --rom A02
    expect_lines "greeting on the A02 ROM" "$(literal "$(padded LCD)")" "$(literal "$(padded Initialized)")"
    find_windows
    # xdotool types a character the keymap lacks by binding it to a spare key for
    # a moment, and the panel may read the key after the binding is gone, losing
    # the letter. So the accented letters get keys of their own first.
    read -r -a spare_keys <<<"$(xmodmap -pke | awk 'NF == 3 && $2 > 8 { print $2 }' | head -n 3 | tr '\n' ' ')"
    [ "${#spare_keys[@]}" -eq 3 ] || fail "the X server's keymap has no three spare keys"
    xmodmap -e "keycode ${spare_keys[0]} = udiaeresis" -e "keycode ${spare_keys[1]} = ssharp" \
        -e "keycode ${spare_keys[2]} = eacute"
    type_into_text_box "Grüße, café"
    click Send
    # printf pads by bytes: the four accented letters take two bytes each.
    expect_lines "accented text on the A02 ROM" "$(literal "|Grüße, café         |")" "$(literal "$(padded "")")"
    close_panel "closing the panel on the A02 ROM"
}

# A 20x4 module. The panel drives it as any other, so the 25
# characters sent run on from the first row into the third.
scenario_FourLines() {
    start_sim 20 --lines 4 --columns 20
    expect_lines "greeting on a 20x4 module" "$(literal "$(padded LCD)")" \
        "$(literal "$(padded Initialized)")" "$(literal "$(padded "")")" "$(literal "$(padded "")")"
    find_windows
    type_into_text_box "The quick brown fox jumps"
    click Send
    expect_lines "25 characters on a 20x4 module" "$(literal "$(padded "The quick brown fox ")")" \
        "$(literal "$(padded "")")" "$(literal "$(padded jumps)")" "$(literal "$(padded "")")"
    close_panel "closing the panel of the 20x4 module"
}

run_scenario "$@"
