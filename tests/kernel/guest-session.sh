#!/usr/bin/env bash
# Runs as root inside the test's virtual machine, in the host's own root laid
# over with a writable overlay. It loads the kernel's parallel-port driver the
# way docs/cables-and-the-check.md tells a user to, runs veldrin against /dev/parport0 and
# once against /dev/parport1 and records what happened in /results for the
# host to judge:
#
#   no-ppdev   parport_pc loaded, ppdev not: the program must ask for the modules
#   no-lp      /dev/parport0 is root:lp 0660, the user is not in lp
#   lp         the same node, the user in lp: every button clicked, text typed,
#              the window closed; then the port's registers are read back
#   held       a second veldrin while the lp run's panel holds the port: it
#              must say that the port is in use
#   held-signal  a third one, ended by SIGTERM while it waits for the port
#   signal     the panel, its standard error closed, ended by SIGTERM and
#              then SIGINT after SIGINT until it has gone; the registers are
#              read back again
#   module     the panel on /dev/parport1, the port that QEMU drives on the
#              host's emulated module (veldrin-sim): the greeting, a Send and
#              a close, whose text and timing the host judges
#   display-gone  the panel while the X server goes away; the registers are
#              read back once more
#
# Every wait is a bounded poll. The session judges nothing that the host can
# judge; it stops early only when the machine itself is not usable.
#
# Usage: guest-session.sh CONF, where CONF sets VELDRIN, SEND_CLOSE_REQUEST,
# PANEL_CONTROLS (the build's table of the control places) and TYPED_TEXT, the
# text to type into the box.
set -uo pipefail

# shellcheck source=/dev/null
. "$1"
. "$PANEL_CONTROLS"
. "$(dirname "$0")/../support/session.sh"
results=/results
port_file=$results/port.bin # QEMU's parallel port writes here on the host
step_timeout=30

# Each line on the console carries the guest's uptime, to show where time goes.
say() { echo "[$(cut -d' ' -f1 /proc/uptime)] guest-session: $*"; }

port_size() { stat -c %s "$port_file"; }

export PATH=/usr/sbin:/usr/bin:/sbin:/bin TZ=UTC LC_ALL=C
# A fixed day far from midnight: the time shown by Display Time then lies
# between two readings of the clock taken on the same day.
date -s '2024-02-29 12:00:00' >/dev/null || fail "cannot set the clock"

# The guest's /tmp shows the host's beneath the overlay: this session's own
# files go into its work folder there, which the guest's users may enter.
chmod 0755 "$work"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -ac \
    3>"$work/display" 2>"$results/xvfb.log" &
xvfb_pid=$!
display_ready() { [ -s "$work/display" ]; }
poll display_ready || fail "Xvfb did not start"
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
say "Xvfb runs on $DISPLAY"

# An ordinary user's session: its own home and runtime folder, no root rights,
# the groups that /etc/group gives it, as after a fresh login.
as_user() {
    local user=$1
    shift
    local runtime=$work/runtime-$user
    mkdir -p "$runtime"
    chown "$user:" "$runtime"
    chmod 0700 "$runtime"
    setpriv --reuid="$user" --regid="$user" --init-groups \
        env -i PATH=/usr/bin:/bin HOME="/home/$user" USER="$user" LOGNAME="$user" \
        DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$runtime" LC_ALL=C TZ=UTC "$@"
}
for user in lcdtester lcdstranger; do id "$user" >"$results/id-$user"; done

veldrin_pid=
# With a third argument "stderr-closed" the program starts with its standard
# error closed, as by 2>&-; with a device, it drives that port.
start_veldrin() {
    local run=$1 user=$2 streams=${3:-}
    say "run $run: veldrin as $user ${streams}"
    port_size >"$results/$run.port-size-before"
    if [ "$streams" = stderr-closed ]; then
        as_user "$user" "$VELDRIN" >"$results/$run.stdout" 2>&- &
    elif [ -n "$streams" ]; then
        as_user "$user" "$VELDRIN" --port "$streams" >"$results/$run.stdout" \
            2>"$results/$run.stderr" &
    else
        as_user "$user" "$VELDRIN" >"$results/$run.stdout" 2>"$results/$run.stderr" &
    fi
    veldrin_pid=$!
}
veldrin_ended() { ! kill -0 "$veldrin_pid" 2>/dev/null; }
end_veldrin() {
    local run=$1 status=0
    if ! poll veldrin_ended; then
        echo "still running $step_timeout s after it was told to end" >"$results/$run.hung"
        kill -KILL "$veldrin_pid"
    fi
    wait "$veldrin_pid" || status=$?
    echo "$status" >"$results/$run.status"
    say "run $run: veldrin ended with status $status"
    port_size >"$results/$run.port-size-after"
}
# The registers as a run left them, into PREFIXregister-data and -control.
read_registers() {
    local register
    for register in 888:data 890:control; do
        dd if=/dev/port bs=1 skip="${register%%:*}" count=1 status=none | od -An -tx1 |
            tr -d ' \n' >"$results/$1register-${register#*:}"
    done
}
# The program itself, not the shell that as_user runs it from.
program_of() { ps -o pid= --ppid "$1" | head -n1 | tr -d ' ' | grep . || echo "$1"; }
find_visible() {
    timeout "$step_timeout" xdotool search --sync --onlyvisible --name "$1" | head -n1
}
# A click on a control of the panel whose window is $panel.
click() {
    # shellcheck disable=SC2046 # the centre is two arguments
    xdotool mousemove --window "$panel" $(panel_control_centre "$1") click 1
}

# A run in which the program must fail at the port during its load: the
# message goes to standard error first, then into a box that Return closes.
refused_run() {
    local run=$1 user=$2 box
    start_veldrin "$run" "$user"
    box=$(find_visible '^Veldrin$')
    if [ -n "$box" ]; then
        echo "$box" >"$results/$run.box"
        xdotool windowfocus --sync "$box" key Return
    fi
    end_veldrin "$run"
}

# --- parport_pc at 0x378 and 0x278 without an interrupt: the panel never
# needs one, and the kernel then keeps the control register's
# interrupt-enable bit 4 clear, so the five low bits read back are the ones
# the program left (with the IRQ 7 that the firmware offers, the kernel sets
# bit 4 itself). Without ppdev there is no /dev/parport0.
modprobe parport_pc io=0x378,0x278 irq=none,none || fail "cannot load parport_pc"
grep -H . /proc/sys/dev/parport/parport*/base-addr >"$results/base-addr" 2>&1
refused_run no-ppdev lcdtester

# --- ppdev makes /dev/parport0; udev would give it to root:lp 0660.
modprobe ppdev || fail "cannot load ppdev"
node_ready() { [ -c /dev/parport0 ] && [ -c /dev/parport1 ]; }
poll node_ready || fail "ppdev made no /dev/parport0 and /dev/parport1"
chown root:lp /dev/parport0 /dev/parport1
chmod 0660 /dev/parport0 /dev/parport1
stat -c '%U:%G %a' /dev/parport0 >"$results/node"
refused_run no-lp lcdstranger

# --- The panel itself, as a member of lp.
start_veldrin lp lcdtester
panel=$(find_visible '^Veldrin$')
if [ -z "$panel" ] || [ -s "$results/lp.stderr" ]; then
    # A box about a failure, or nothing at all: there is no panel to click.
    [ -n "$panel" ] && xdotool windowfocus --sync "$panel" key Return
else
    echo "$panel" >"$results/lp.panel"
    # The panel holds the port from its first write until it closes: a
    # second one waits in its claim, then says so in a box of its own.
    lp_pid=$veldrin_pid
    start_veldrin held lcdtester
    held_from=$(cut -d' ' -f1 /proc/uptime)
    box_beside_panel() {
        box=$(xdotool search --onlyvisible --name '^Veldrin$' | grep -vx "$panel" | head -n1)
        [ -n "$box" ]
    }
    if poll box_beside_panel; then
        echo "$held_from $(cut -d' ' -f1 /proc/uptime)" >"$results/held.uptimes"
        echo "$box" >"$results/held.box"
        xdotool windowfocus --sync "$box" key Return
    fi
    end_veldrin held
    # A closing signal ends the wait for the port at once: no box, nothing
    # written.
    start_veldrin held-signal lcdtester
    # It waits for the port once it holds the device open; under the
    # machine's emulation the start before that may take seconds.
    claiming() {
        local process
        for process in "$veldrin_pid" $(ps -o pid= --ppid "$veldrin_pid"); do
            ls -l "/proc/$process/fd" 2>/dev/null | grep -q '/dev/parport0$' && return 0
        done
        return 1
    }
    poll claiming || say "run held-signal: veldrin never opened /dev/parport0"
    kill -TERM "$(program_of "$veldrin_pid")"
    end_veldrin held-signal
    xdotool search --onlyvisible --name '^Veldrin$' | grep -vx "$panel" >"$results/held-signal.boxes"
    veldrin_pid=$lp_pid
    say "run lp: the panel is shown; clicking"
    # The X server hands the events to the program in order, and the program
    # runs each click's writes before it reads the next event.
    click Send
    click Clear
    click Text1
    xdotool windowfocus --sync "$panel"
    xdotool key --clearmodifiers ctrl+a BackSpace
    xdotool type --delay 15 "$TYPED_TEXT"
    click NewLine
    click Send
    click Home
    date +%T >"$results/time-before"
    click TimeDate
    click Initialize
    "$SEND_CLOSE_REQUEST" "$panel"
fi
end_veldrin lp
date +%T >"$results/time-after"
date +%x >"$results/date"

# The registers as the closed program left them: data, then control.
read_registers ""

# --- The panel ended by a signal: it parks the port as a close does. Its load
# leaves the registers at the last character and the data strobe's rest,
# which the parking replaces. Its standard error is closed, which the display
# connection must not take over.
start_veldrin signal lcdtester stderr-closed
if [ -n "$(find_visible '^Veldrin$')" ]; then
    echo shown >"$results/signal.panel"
    program_pid=$(program_of "$veldrin_pid")
    kill -TERM "$program_pid"
    # Further signals while it parks, releases the port and ends change nothing.
    for _ in $(seq 2000); do
        kill -INT "$program_pid" 2>/dev/null || break
        [ "$(awk '{ print $3 }' "/proc/$program_pid/stat" 2>/dev/null)" = Z ] && break
        sleep 0.002
    done
fi
end_veldrin signal
read_registers signal.

# --- The panel on the emulated module, through the second port: it greets,
# sends the box's text and closes, parking the lines.
start_veldrin module lcdtester /dev/parport1
panel=$(find_visible '^Veldrin$')
if [ -n "$panel" ]; then
    echo "$panel" >"$results/module.panel"
    click Send
    "$SEND_CLOSE_REQUEST" "$panel"
fi
end_veldrin module

# --- The X server goes away under the panel: it parks the lines, says so,
# and ends with status 1. The last run: the session's display is gone then.
start_veldrin display-gone lcdtester
panel=$(find_visible '^Veldrin$')
if [ -n "$panel" ]; then
    echo "$panel" >"$results/display-gone.panel"
    # shellcheck disable=SC2046 # the centre is two arguments
    xdotool mousemove --window "$panel" $(panel_control_centre Send) click 1
    sleep 0.5
    kill -TERM "$xvfb_pid"
fi
end_veldrin display-gone
read_registers display-gone.
dmesg >"$results/dmesg"
exit 0
