#!/usr/bin/env bash
# Debian's LCD daemon LCDd, unmodified, with its hd44780 driver on port
# 0x378 (ioperm and outb), on the emulated module as an ordinary user: on
# the winamp cable (8-bit, R/W) and on the 4bit cable, its start screen and
# its server screen show, SIGTERM to veldrin-sim ends it with its goodbye
# screen, and the summary reports its timing. Waits are bounded polls. Each
# cable is a test of its own, in a scratch folder of its own. FrameRate
# prints the frames a second LCDd renders on a 20x4 on the winamp cable with
# a frame every millisecond, on veldrin-sim and on the bench's in-process
# stand-in for the port (STAND-IN), each run as long: a figure, not a check.
#
# Usage: lcdd-on-module.sh --list
#        lcdd-on-module.sh SCENARIO VELDRIN-SIM PORT-LIBRARY LIBRARY-DIR LCDD STAND-IN
set -uo pipefail

. "$(dirname "$0")/../support/checks.sh"
. "$(dirname "$0")/../support/scenarios.sh"
. "$(dirname "$0")/../../scripts/lib/virtual-display.sh" # poll_for
. "$(dirname "$0")/ordinary-user.sh"

setup() {
    local sim=$1 library=$2 library_dir=$3
    lcdd=$4
    copy_for_ordinary_user "$sim" "$library" "$library_dir"
    cp "$5" "$work/stand-in-port.so"
    chmod a+r "$work/stand-in-port.so"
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

# LCDd's configuration in FILE for the cable WIRING, a module of SIZE, and
# the [server] settings given after them.
write_config() {
    local config=$1 wiring=$2 size=$3
    shift 3
    local driver_path
    driver_path=$(dirname "$(dpkg -L lcdproc-extra-drivers 2>/dev/null | grep '/hd44780.so$' | head -n1)")
    {
        echo "[server]"
        echo "DriverPath=$driver_path/"
        echo "Driver=hd44780"
        echo "Bind=127.0.0.1"
        echo "Port=$(free_tcp_port)"
        echo "ReportToSyslog=no"
        echo "Foreground=yes"
        printf '%s\n' "$@"
        echo
        echo "[hd44780]"
        echo "ConnectionType=$wiring"
        echo "Port=0x378"
        echo "Size=$size"
    } >"$config"
    chmod a+r "$config"
}

# LCDd on the cable WIRING: its screens, its end on SIGTERM, the summary.
lcdd_on() {
    local wiring=$1
    local config=$work/LCDd-$wiring.conf
    write_config "$config" "$wiring" 16x2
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

# How long each of the frame-rate runs lets LCDd render.
frame_run_seconds=5

# Frames a second from lines "NS RS BYTE" (a byte the module latched at E's
# fall): LCDd's heartbeat redraws its icon, a custom character, at four of
# every eight frames, each time through a Set CGRAM address instruction
# (RS low, 01xxxxxx), so the frames are twice those instructions. Counted
# from one second on, past the start's own custom characters.
frames_a_second() {
    awk '$2 == 0 && int($3 / 64) == 1 { t[n++] = $1 }
         END {
             if (n < 2) { print 0; exit }
             i = 0
             while (i < n - 2 && t[i] < t[0] + 1e9) i++
             if (t[n - 1] <= t[i]) { print 0; exit }
             printf "%.1f\n", 2 * (n - 1 - i) / ((t[n - 1] - t[i]) / 1e9)
         }'
}

# The VCD's latched bytes: at each fall of E, RS and D as they stood before
# that instant (a line that moves with E's fall is not the one latched).
vcd_latched_bytes() {
    awk '/^#/ { t = substr($0, 2); rs = r; data = d; next }
         /^b/ { d = 0; for (i = 2; i <= length($1); i++) d = d * 2 + substr($1, i, 1); next }
         $0 == "1r" { r = 1; next }
         $0 == "0r" { r = 0; next }
         $0 == "0e" { print t, rs, data }' "$1"
}

# The stand-in's outs on the winamp cable: E on pin 1 (control bit 0,
# inverted), RS on pin 16 (control bit 2), D0-D7 on the data register; at
# each fall of E, RS and D as they stood while it was high. The file's NUL
# bytes after its last line go.
winamp_latched_bytes() {
    tr -d '\000' <"$1" | awk -v data=888 -v control=890 '
        $2 == data { d = $3; next }
        $2 == control {
            high = $3 % 2 == 0
            if (e && !high) print $1, rs, d
            e = high
            rs = int($3 / 4) % 2
        }'
}

# LCDd for frame_run_seconds, then SIGTERM, as the ordinary user: COMMAND...
run_lcdd_for_a_while() {
    "${as_user[@]}" "$@" >"$work/frames.out" 2>"$work/frames.err" &
    pid=$!
    sleep "$frame_run_seconds"
    kill -TERM "$pid"
    ended() { ! kill -0 "$pid" 2>/dev/null; }
    poll_for 30 ended || fail "LCDd still runs 30 s after SIGTERM: $*"
    wait "$pid" 2>/dev/null
    pid=
}

scenario_FrameRate() {
    local config=$work/LCDd-frames.conf
    write_config "$config" winamp 20x4 FrameInterval=1000 Heartbeat=on
    run_lcdd_for_a_while "$work/bin/veldrin-sim" --size 20x4 --wiring winamp \
        --vcd "$work/tmp/frames.vcd" -- "$lcdd" -f -c "$config"
    local simulated
    simulated=$(vcd_latched_bytes "$work/tmp/frames.vcd" | frames_a_second)
    run_lcdd_for_a_while env LD_PRELOAD="$work/stand-in-port.so" \
        VELDRIN_STAND_IN_OUTS="$work/tmp/frames.outs" "$lcdd" -f -c "$config"
    local in_process
    in_process=$(winamp_latched_bytes "$work/tmp/frames.outs" | frames_a_second)
    awk -v s="$simulated" -v p="$in_process" 'BEGIN { exit !(s > 0 && p > 0) }' ||
        fail "LCDd rendered no frames to count: $simulated on veldrin-sim, $in_process in-process"
    echo "LCDd frames a second on a 20x4 on the winamp cable, a frame every 1 ms:" \
        "$simulated on veldrin-sim, $in_process with an in-process port:" \
        "$(awk -v s="$simulated" -v p="$in_process" 'BEGIN { printf "%.1f%%", 100 * s / p }')" \
        "(goal: at least 95%)"
}

run_scenario "$@"
all_checks_passed
