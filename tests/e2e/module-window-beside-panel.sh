#!/usr/bin/env bash
# Starts veldrin-sim under a virtual X server with a real window manager
# (openbox), which frames both windows with a title bar and borders, and
# checks that the module's window opens on the screen without covering any
# part of the panel, frames included: below the panel on a tall screen,
# beside it on a screen too low for that, and clear of it, drawn smaller, at a
# scale factor of 2 on 1280x1024 and of 1.5 on 1700x400, where at its natural
# size it fits nowhere. Every wait is a bounded poll. Each screen is a test
# of its own, under an X server of its own.
#
# Usage: module-window-beside-panel.sh --list
#        module-window-beside-panel.sh SCENARIO VELDRIN-SIM
set -euo pipefail

step_timeout=10
here=$(cd "$(dirname "$0")" && pwd)

. "$here/../../scripts/lib/virtual-display.sh"
. "$here/../support/scenarios.sh"

setup() {
    sim=$1
    . "$here/../support/session.sh"
    on_exit stop_programs
}

sim_pid=
wm_pid=
stop_programs() {
    if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
    if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; wait "$wm_pid" 2>/dev/null || true; fi
    sim_pid=
    wm_pid=
    stop_virtual_display
}
show_failure() {
    for log in wm err; do
        echo "--- $log:"
        cat "$work/$log" || true
    done
}

# The frame of a managed window: left top width height on the screen, from
# the client's place and the frame extents that the window manager sets.
frame_of() {
    local window=$1 left right top bottom x y width height
    read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS |
        sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\)$/\1 \2 \3 \4/p')
    [ -n "$bottom" ] || return 1
    eval "$(xwininfo -id "$window" | awk -F: '
        /Absolute upper-left X/ {print "x=" $2+0} /Absolute upper-left Y/ {print "y=" $2+0}
        /Width/ {print "width=" $2+0} /Height/ {print "height=" $2+0}')"
    echo $((x - left)) $((y - top)) $((width + left + right)) $((height + top + bottom))
}
framed() { frame_of "$1" >/dev/null; }

# One run on a screen of SIZE; SIDE is where the module's window must open
# (below, beside, or clear: anywhere off the panel); the arguments after them
# are the program's environment, e.g. QT_SCALE_FACTOR=2.
screen_width=
screen_height=
where=
problem=
check_on_screen() {
    local size=$1 side=$2
    shift 2
    # A later -screen 0 replaces the default one.
    start_virtual_display -screen 0 "${size}x24" || fail "$size: Xvfb did not start"
    openbox --sm-disable --config-file "$here/openbox-tall-title.xml" >"$work/wm" 2>&1 &
    wm_pid=$!
    wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
    poll wm_ready || fail "$size: openbox did not start"

    env "$@" "$sim" >/dev/null 2>"$work/err" &
    sim_pid=$!
    local panel module_window
    panel=$(find_window '^Veldrin$') || fail "$size: the panel is not shown"
    module_window=$(find_window '^HD44780 module \(simulated\)$') ||
        fail "$size: the module window is not shown"
    poll framed "$panel" || fail "$size: the panel was never framed"
    poll framed "$module_window" || fail "$size: the module window was never framed"

    # The module window may be placed once more after its own frame is
    # known, so its place is polled for.
    screen_width=${size%x*}
    screen_height=${size#*x}
    placed() {
        local px py pw ph mx my mw mh
        read -r px py pw ph < <(frame_of "$panel")
        read -r mx my mw mh < <(frame_of "$module_window")
        where="panel frame ${pw}x${ph}+${px}+${py}, module frame ${mw}x${mh}+${mx}+${my}"
        problem="the module window covers the panel"
        [ $((mx + mw)) -le "$px" ] || [ $((px + pw)) -le "$mx" ] ||
            [ $((my + mh)) -le "$py" ] || [ $((py + ph)) -le "$my" ] || return 1
        problem="the module window is off the screen"
        [ "$mx" -ge 0 ] && [ "$my" -ge 0 ] && [ $((mx + mw)) -le "$screen_width" ] &&
            [ $((my + mh)) -le "$screen_height" ] || return 1
        problem="the module window is not $side the panel"
        case $side in
            below) [ "$my" -ge $((py + ph)) ] ;;
            beside) [ "$mx" -ge $((px + pw)) ] || [ $((mx + mw)) -le "$px" ] ;;
        esac
    }
    poll placed || fail "$size $*: $problem: $where"
    echo "ok: $size $*: the module window opens $side the panel, covering none of it ($where)"
    stop_programs
}

scenario_TallScreen() { check_on_screen 1280x1024 below; }
scenario_LowScreen() { check_on_screen 1700x400 beside; }
scenario_TallScreenAtScaleTwo() { check_on_screen 1280x1024 clear QT_SCALE_FACTOR=2; }
scenario_LowScreenAtScaleOneAndAHalf() { check_on_screen 1700x400 clear QT_SCALE_FACTOR=1.5; }

run_scenario "$@"
