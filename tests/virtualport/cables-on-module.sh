#!/usr/bin/env bash
# The table of other programs' cables and their --wiring
# (docs/cables-and-the-check.md), each row checked on the emulated module by
# a client that drives that cable's pins as the program does: Debian's LCD daemon itself for its connection types; for the
# others a client of ours (programs/cable-text) told the pins in the row's
# own terms, lcd4linux's printer signals or the kernel panel driver's pin
# numbers, read through this test's own table of the port's signals. The
# module must show the client's text through the row's --wiring. One more
# scenario checks that every row of the table has its scenario here.
#
# Usage: cables-on-module.sh --list
#        cables-on-module.sh SCENARIO PAGE VELDRIN-SIM PORT-LIBRARY LIBRARY-DIR PROGRAMS-DIR [LCDD]
set -uo pipefail

. "$(dirname "$0")/../support/checks.sh"
. "$(dirname "$0")/../support/scenarios.sh"
. "$(dirname "$0")/../../scripts/lib/virtual-display.sh" # poll_for
. "$(dirname "$0")/ordinary-user.sh"

setup() {
    page=$1
    local sim=$2 library=$3 library_dir=$4
    programs=$5
    lcdd=${6:-}
    copy_for_ordinary_user "$sim" "$library" "$library_dir"
    # The client beside veldrin-sim, where the ordinary user reaches it
    # wherever the build lies.
    cp "$programs/cable-text" "$work/bin/"
    chmod a+rx "$work/bin/cable-text"
}

# The table's rows, one a line: program, setting and --wiring, split by '|'.
rows() {
    awk '/^\| Program \| Its cable.s setting \| `--wiring` \|$/ { on = 1; getline; next }
         on && /^\|/ { print; next }
         on { exit }' "$page"
}
cell() { awk -F'|' -v n="$1" '{ gsub(/^ +| +$/, "", $(n + 1)); print $(n + 1) }'; }
# The row whose setting holds KEY, and its --wiring: the first word in
# backquotes.
row_with() { rows | grep -F -- "$1" | head -n1; }
wiring_of() { cell 3 <<<"$1" | sed -n 's/^`\([^`]*\)`.*/\1/p'; }

# The port's control pins by their printer signals' names, as the PC's
# connector has them.
pin_of_signal() {
    case $1 in
    STROBE) echo 1 ;; AUTOFD) echo 14 ;; INIT) echo 16 ;; SLCTIN) echo 17 ;; GND) echo gnd ;;
    *) echo "?$1" ;;
    esac
}

show() {
    echo "--- $1's standard output:" >&2
    cat "$work/$1.out" >&2
    echo "--- $1's standard error:" >&2
    cat "$work/$1.err" >&2
}

# on_module NAME WIRING DEVICE E RS RW DATA: the client writes NAME's text on
# those pins; the module must show it.
on_module() {
    local name=$1 wiring=$2 device=$3 text="Cable $1"
    shift 3
    [ -n "$wiring" ] || { fail "$name: the table's row has no --wiring"; return; }
    echo "$name: --wiring $wiring, the client on $* through $device"
    (cd "$work" && timeout 60 "${as_user[@]}" "$work/bin/veldrin-sim" --wiring "$wiring" -- \
        "$work/bin/cable-text" "$device" "$@" "$text") >"$work/$name.out" 2>"$work/$name.err"
    if grep -qxF -- "|$(printf '%-16.16s' "$text")|" "$work/$name.out"; then
        echo "ok: $name: the module shows '$text'"
    else
        fail "$name: the module does not show '$text' through --wiring $wiring"
        show "$name"
    fi
}

# An lcd4linux row: its Wire entries name the signals of E (ENABLE), RS and
# RW; its data lines are pins 2-9, its device /dev/parports/0.
lcd4linux_row() {
    local name=$1 key=$2 row setting
    row=$(row_with "$key") || true
    [ -n "$row" ] || { fail "$name: no row with $key"; return; }
    setting=$(cell 2 <<<"$row")
    wire() { sed -n "s/.*[{ ]$1 '\\([A-Z]*\\)'.*/\\1/p" <<<"$setting"; }
    on_module "$name" "$(wiring_of "$row")" /dev/parports/0 "E=$(pin_of_signal "$(wire ENABLE)")" \
        "RS=$(pin_of_signal "$(wire RS)")" "RW=$(pin_of_signal "$(wire RW)")" D=2-9
}

# An LCDd row: the daemon itself on the row's ConnectionType, with its
# hd44780 driver on port 0x378; its start screen must show.
lcdd_row() {
    local name=$1 key=$2 row type
    [ -n "$lcdd" ] || skip_scenario "LCDd is not installed (lcdproc, lcdproc-extra-drivers)"
    row=$(row_with "$key") || true
    [ -n "$row" ] || { fail "$name: no row with $key"; return; }
    type=$(cell 2 <<<"$row" | sed -n 's/.*ConnectionType=\([a-z0-9]*\).*/\1/p')
    local wiring driver_path config=$work/LCDd.conf
    wiring=$(wiring_of "$row")
    driver_path=$(dirname "$(dpkg -L lcdproc-extra-drivers 2>/dev/null | grep '/hd44780.so$' | head -n1)")
    cat >"$config" <<CONF
[server]
DriverPath=$driver_path/
Driver=hd44780
Bind=127.0.0.1
Port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
ReportToSyslog=no
Foreground=yes

[hd44780]
ConnectionType=$type
Port=0x378
Size=16x2
CONF
    chmod a+r "$config"
    echo "$name: LCDd's ConnectionType=$type on --wiring $wiring"
    "${as_user[@]}" "$work/bin/veldrin-sim" --wiring "$wiring" -- "$lcdd" -f -c "$config" \
        >"$work/$name.out" 2>"$work/$name.err" &
    pid=$!
    shown() { grep -qxF -- "|HD44780 16x2    |" "$work/$name.out"; }
    if poll_for 30 shown; then
        echo "ok: $name: LCDd's start screen shows"
    else
        fail "$name: LCDd's start screen never showed through --wiring $wiring"
        show "$name"
    fi
    kill -TERM "$pid"
    ended() { ! kill -0 "$pid" 2>/dev/null; }
    poll_for 30 ended || fail "$name: veldrin-sim still runs 30 s after SIGTERM"
    pid=
}

scenario_Veldrin() {
    local row
    row=$(row_with "its own cable")
    on_module Veldrin "$(wiring_of "$row")" /dev/parport0 E=1 RS=14 RW=gnd D=2-9
    all_checks_passed
}

scenario_LcddFourBit() {
    lcdd_row LcddFourBit "ConnectionType=4bit"
    all_checks_passed
}

scenario_LcddWinamp() {
    lcdd_row LcddWinamp "ConnectionType=winamp"
    all_checks_passed
}

scenario_LcddEightBit() {
    lcdd_row LcddEightBit "ConnectionType=8bit"
    all_checks_passed
}

scenario_Lcd4linuxWire() {
    lcd4linux_row Lcd4linuxWire "RS 'AUTOFD'"
    all_checks_passed
}

scenario_Lcd4linuxWireOfOnesOwn() {
    lcd4linux_row Lcd4linuxWireOfOnesOwn "ENABLE2"
    all_checks_passed
}

# The kernel's panel driver: each lcd_X_pin a connector pin; data on 2-9.
scenario_KernelPanelDriver() {
    local row setting
    row=$(row_with "lcd_e_pin")
    setting=$(cell 2 <<<"$row")
    parameter() { sed -n "s/.*lcd_$1_pin=\\([0-9]*\\).*/\\1/p" <<<"$setting"; }
    on_module KernelPanelDriver "$(wiring_of "$row")" /dev/parport0 "E=$(parameter e)" \
        "RS=$(parameter rs)" "RW=$(parameter rw)" D=2-9
    all_checks_passed
}

# Every row of the table is one of the scenarios above.
scenario_EveryRowChecked() {
    local keys=("its own cable" "ConnectionType=4bit" "ConnectionType=winamp" "ConnectionType=8bit"
        "RS 'AUTOFD'" "ENABLE2" "lcd_e_pin") row key matched
    [ -n "$(rows)" ] || fail "$page has no table of other programs' cables"
    while IFS= read -r row; do
        matched=0
        for key in "${keys[@]}"; do
            if grep -qF -- "$key" <<<"$row"; then matched=$((matched + 1)); fi
        done
        [ "$matched" -eq 1 ] || fail "the row '$row' is checked by $matched scenarios, not one"
    done < <(rows)
    all_checks_passed
}

run_scenario "$@"
