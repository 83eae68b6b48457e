#!/usr/bin/env bash
# Debian's LCD daemon LCDd, unmodified, with its hd44780 driver on port
# 0x378 (ioperm and outb), on the emulated module as an ordinary user: on
# the winamp cable (8-bit, R/W) and on the 4bit cable, its start screen and
# its server screen show, SIGTERM to veldrin-sim ends it with its goodbye
# screen, and the summary reports its timing. Waits are bounded polls. Each
# cable is a test of its own, in a scratch folder of its own.
#
# Usage: lcdd-on-module.sh --list
#        lcdd-on-module.sh SCENARIO VELDRIN-SIM PORT-LIBRARY LIBRARY-DIR LCDD
set -uo pipefail

. "$(dirname "$0")/../support/checks.sh"
. "$(dirname "$0")/../support/scenarios.sh"
. "$(dirname "$0")/../../scripts/lib/virtual-display.sh" # poll_for
. "$(dirname "$0")/ordinary-user.sh"

pid=
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; fi
    if [ -n "${work:-}" ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

setup() {
    local sim=$1 library=$2 library_dir=$3
    lcdd=$4
    work=$(mktemp -d)
    copy_for_ordinary_user "$sim" "$library" "$library_dir"
}

show() {
    echo "--- standard output:" >&2
    cat "$work/$1.out" >&2
    echo "--- standard error:" >&2
    cat "$work/$1.err" >&2
}

# A TCP port that nothing listens on now, chosen by the kernel: the daemon's
# own clients listen there, and runs beside this one each get their own.
free_tcp_port() {
    python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])'
}

# LCDd on the cable WIRING: its screens, its end on SIGTERM, the summary.
lcdd_on() {
    local wiring=$1
    local driver_path
    driver_path=$(dirname "$(dpkg -L lcdproc-extra-drivers 2>/dev/null | grep '/hd44780.so$' | head -n1)")
    local config=$work/LCDd-$wiring.conf
    cat >"$config" <<CONF
[server]
DriverPath=$driver_path/
Driver=hd44780
Bind=127.0.0.1
Port=$(free_tcp_port)
ReportToSyslog=no
Foreground=yes

[hd44780]
ConnectionType=$wiring
Port=0x378
Size=16x2
CONF
    chmod a+r "$config"
    "${as_user[@]}" "$work/bin/veldrin-sim" --wiring "$wiring" -- "$lcdd" -f -c "$config" \
        >"$work/$wiring.out" 2>"$work/$wiring.err" &
    pid=$!
    # The driver's start screen, then the server screen: its title and
    # the count of clients and screens.
    shown() { grep -qF -- "$1" "$work/$wiring.out"; }
    for line in "|HD44780 16x2    |" "|LPT 0x378       |" "|Cli: 0  Scr: 0  |"; do
        if poll_for 30 shown "$line"; then
            echo "ok: $wiring: LCDd shows $line"
        else
            fail "$wiring: LCDd never showed $line"
        fi
    done
    poll_for 10 grep -q "proc Serv" "$work/$wiring.out" ||
        fail "$wiring: no 'LCDproc Server' title on the server screen"
    kill -TERM "$pid"
    ended() { ! kill -0 "$pid" 2>/dev/null; }
    if poll_for 30 ended; then
        status=0
        wait "$pid" || status=$?
        pid=
        [ "$status" -eq 0 ] || fail "$wiring: status $status, expected LCDd's 0"
    else
        fail "$wiring: veldrin-sim still runs 30 s after SIGTERM"
        kill -KILL "$pid"
        pid=
    fi
    shown "|Thanks for using|" || fail "$wiring: no goodbye screen"
    grep -qE "^veldrin-sim: .*LCDd ended with status 0 after [0-9]+ port writes$" "$work/$wiring.err" ||
        fail "$wiring: no summary line"
    grep -qE "^veldrin-sim: timing: " "$work/$wiring.err" || fail "$wiring: no timing summary"
    grep -qE "^veldrin-sim: shortest E pulse [0-9.]+ us, shortest gap between pulses [0-9.]+ us$" \
        "$work/$wiring.err" || fail "$wiring: no strobe figures"
    [ "$failures" -eq 0 ] || show "$wiring"
    grep "^veldrin-sim: " "$work/$wiring.err" | tail -n 3
}

scenario_Winamp() { lcdd_on winamp; }
scenario_FourBit() { lcdd_on 4bit; }

run_scenario "$@"
all_checks_passed
