# Sourced by the scripts and tests that run a program under a virtual X server
# of their own: starts Xvfb on a display number it picks itself, polls for a
# condition with a deadline, and finds a shown window by its title.
#
# The caller sets `work` (a scratch directory it removes) before
# start_virtual_display, and calls stop_virtual_display from its exit trap.

virtual_display_pid=

# Polls COMMAND every 50 ms until it succeeds or SECONDS have passed.
# Usage: poll_for SECONDS COMMAND [ARGUMENT...]
poll_for() {
    local seconds=$1
    shift
    local deadline=$((${EPOCHREALTIME/./} + seconds * 1000000))
    until "$@"; do
        if [ "${EPOCHREALTIME/./}" -gt "$deadline" ]; then
            return 1
        fi
        sleep 0.05
    done
}

# Starts Xvfb with a 1280x1024 screen and exports its DISPLAY. Extra
# arguments go to Xvfb. Returns non-zero, with Xvfb's log on standard error,
# when the server does not come up. The server runs in a session of its own,
# where a terminal's Ctrl+C does not reach it: the programs it serves keep
# their display while they close.
start_virtual_display() {
    _display_ready() { [ -s "$work/display" ]; }
    _display_ready_or_gone() { _display_ready || ! kill -0 "$virtual_display_pid" 2>/dev/null; }
    local attempt
    # Two servers that start at the same moment can reach for the same
    # display number, and then one gives up at once: it is tried again.
    for attempt in 1 2 3; do
        # A display number left by an earlier server must not be read as this one's.
        rm -f "$work/display"
        setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp "$@" \
            3>"$work/display" 2>"$work/xvfb.log" &
        virtual_display_pid=$!
        if poll_for 10 _display_ready_or_gone && _display_ready; then
            DISPLAY=":$(head -n1 "$work/display")"
            export DISPLAY
            unset WAYLAND_DISPLAY
            return 0
        fi
        stop_virtual_display
    done
    cat "$work/xvfb.log" >&2
    return 1
}

stop_virtual_display() {
    if [ -n "$virtual_display_pid" ]; then
        kill "$virtual_display_pid" 2>/dev/null || true
        wait "$virtual_display_pid" 2>/dev/null || true
        virtual_display_pid=
    fi
}

# Prints the X window id of the shown window whose title matches REGEX,
# waiting up to SECONDS (default 10) for it. Qt also makes a hidden helper
# window, hence --onlyvisible. A window that goes away while xdotool looks at
# it (Wine makes and drops some of its own) fails that one search with an X
# error, so each search that finds nothing is simply made again.
# Usage: find_window REGEX [SECONDS]
find_window() {
    local found=
    _find_once() {
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1)
        [ -n "$found" ]
    }
    poll_for "${2:-10}" _find_once "$1" && echo "$found"
}
