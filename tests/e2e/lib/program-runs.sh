# Sourced by the scripts that run the programs as processes under a virtual
# X server of their own: starting a program with its signals at their
# defaults, bounded polls for its lines and its end, clicks at the panel's
# controls, and the pin trace's parking. The caller sources
# tests/support/session.sh (work, fail, poll), scripts/lib/virtual-display.sh
# and the build's panel controls first, and sets `pid` and `step_timeout`;
# the program's standard streams go to $work/out and $work/err.

# What fail prints after its message: the program's standard streams.
show_failure() {
    for stream in out err; do
        if [ -s "$work/$stream" ]; then
            echo "--- the program's standard $stream:"
            cat "$work/$stream"
        fi
    done
}

# Starts a program in the background with the signals that the shell would
# have it ignore (SIGINT) at their defaults; its standard streams are set by
# the caller's redirections.
start() { env --default-signal=INT,TERM,HUP "$@" & pid=$!; }

lines() { wc -l <"$work/out"; }
have_lines() { [ "$(lines)" -ge "$1" ]; }
expect_lines() {
    poll have_lines "$1" || fail "$2: $1 lines expected, $(lines) printed"
}

# Waits for the program to end and checks its status.
expect_end() {
    local expected=$1 step=$2 status=0
    ended() { ! kill -0 "$pid" 2>/dev/null; }
    poll ended || fail "$step: the program still runs"
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq "$expected" ] || fail "$step: status $status, expected $expected"
}

panel_window() { find_window '^Veldrin$' || fail "$1: the panel window is not shown"; }

# xdotool's words for a click at a button's centre. Its click waits 100 ms
# afterwards unless told not to.
click_words() {
    echo "mousemove --window $panel $(panel_control_centre "$1") click --delay 0 1"
}
click() {
    # shellcheck disable=SC2046 # the words are xdotool's arguments
    xdotool $(click_words "$1")
}

# The trace's last data value and last level of pin 16: the parking leaves
# 0x00 on the data lines and pin 16 low, which no strobe does.
ends_parked() {
    local trace=$1
    [ "$(tail -c1 "$trace" | od -An -c | tr -d ' ')" = '\n' ] || return 1
    [ "$(grep -E ' d$' "$trace" | tail -n1)" = "b00000000 d" ] &&
        [ "$(grep -E '^[01]s$' "$trace" | tail -n1)" = "0s" ]
}
count_in() { grep -c -x -- "$2" "$1" || true; }

