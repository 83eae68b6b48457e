# Sourced by the end-to-end scripts that run the Windows programs under Wine
# on a virtual X server: what they share beside scripts/lib/virtual-display.sh.
# The caller sets `wine_run` (tests/wine/wine-run) and `step_timeout`, and
# defines `fail MESSAGE`.

# The Windows path of a Linux file, on Wine's drive Z:.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# A Windows console program's output without its CRs.
run_windows_tool() { "$wine_run" "$@" | tr -d '\r'; }

# port-record-check on a record file (see PortRecordCheck.cpp).
# Usage: check_record CHECKER RECORD LIBRARY OPERATION...
check_record() { run_windows_tool "$1" "$(windows_path "$2")" "${@:3}"; }

# Prints "WIDTH HEIGHT" of an X window: without a window manager, the
# program's client area.
client_size() {
    xdotool getwindowgeometry --shell "$1" |
        awk -F= '/^WIDTH=/ {w = $2} /^HEIGHT=/ {h = $2} END {print w, h}'
}

# Waits until COUNT-COMMAND has printed the same for half a second: the
# click's operation is done (each takes well under a tenth of a second).
# Usage: settle_on COUNT-COMMAND
settle_on() {
    local before after stable=0 deadline=$((${EPOCHREALTIME/./} + step_timeout * 1000000))
    before=$("$1")
    while [ "$stable" -lt 10 ]; do
        sleep 0.05
        after=$("$1")
        if [ "$after" = "$before" ]; then stable=$((stable + 1)); else stable=0; before=$after; fi
        [ "${EPOCHREALTIME/./}" -lt "$deadline" ] || fail "the program does not settle"
    done
}
