# The preamble that the end-to-end scripts and the kernel guest's session
# share; sourced first, it gives them
#
#   work            a scratch folder of this run's own, gone when the script ends
#   on_exit STEP    a clean-up step (stop a program, a server), run when the
#                   script ends, the last one added first, before $work goes
#   fail MESSAGE    prints "FAIL: MESSAGE" on standard error, then what the
#                   script's own show_failure prints (its programs' logs), if
#                   it has one, and ends the script with status 1
#   poll COMMAND    runs COMMAND until it succeeds, every tenth of a second,
#                   for at most step_timeout seconds (10 unless the script
#                   sets it); returns 1 when the time is up
#
# Every wait is such a bounded poll: nothing here judges how long a step took.

work=$(mktemp -d)
session_steps=()
on_exit() { session_steps+=("$*"); }
session_end() {
    local i
    for ((i = ${#session_steps[@]} - 1; i >= 0; i--)); do
        eval "${session_steps[i]}" || true
    done
    rm -rf "$work"
}
trap session_end EXIT

fail() {
    echo "FAIL: $*" >&2
    if declare -F show_failure >/dev/null; then show_failure >&2 || true; fi
    exit 1
}

poll() {
    local deadline=$((${EPOCHREALTIME/./} + ${step_timeout:-10} * 1000000))
    until "$@"; do
        [ "${EPOCHREALTIME/./}" -le "$deadline" ] || return 1
        sleep 0.1
    done
}
