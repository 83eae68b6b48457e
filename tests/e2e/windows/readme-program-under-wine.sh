#!/usr/bin/env bash
# The program of one's own that README.txt shows, as a Windows user meets
# it in the zip: saved as README.txt names it, beside the copies of the
# header, the import library and the emulated inpout32.dll that README.txt
# says to take, and built with README.txt's own command, whose gcc is
# mingw-w64's cross compiler here. Then, under Wine on a virtual X server,
# the zip's veldrin-sim.exe --serve and the program: the module shows the
# program's line, and once the program's calls stop, the simulator prints
# the summary of its run.
#
# Usage: readme-program-under-wine.sh WINE-RUN ZIP CC
set -euo pipefail

wine_run=$1
zip=$2
cc=$3
step_timeout=60

here=$(dirname "$0")
. "$here/../../../scripts/lib/virtual-display.sh"
. "$here/wine-e2e.sh"
. "$here/../../support/doc-blocks.sh"
. "$here/../../support/session.sh"
sim_pid=
stop_simulator() { if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then kill "$sim_pid"; fi; }
on_exit stop_virtual_display
on_exit stop_simulator
show_failure() {
    local file
    for file in "$work"/*.out "$work"/*.err "$work"/build.log; do
        [ -s "$file" ] || continue
        echo "--- $(basename "$file"):"
        tail -n 20 "$file"
    done
}

(cd "$work" && mkdir zip && cd zip && cmake -E tar xf "$zip") || fail "cannot unpack $zip"
tr -d '\r' <"$work/zip/README.txt" >"$work/README.txt"
program=$work/program
mkdir "$program"
doc_block "$work/README.txt" "/* hello-lcd.c:" >"$program/hello-lcd.c" ||
    fail "README.txt shows no program hello-lcd.c"
doc_block "$work/README.txt" "gcc hello-lcd.c" >"$work/build-commands" ||
    fail "README.txt shows no gcc command for hello-lcd.c"
for file in inpout32.h libinpout32.a inpout32.dll; do
    cp "$work/zip/emulated-port-libraries/$file" "$program/" || fail "the zip has no $file"
done
mkdir "$work/bin"
printf '#!/bin/sh\nexec %q "$@"\n' "$cc" >"$work/bin/gcc"
chmod +x "$work/bin/gcc"
echo "--- README.txt's build:"
cat "$work/build-commands"
(cd "$program" && PATH=$work/bin:$PATH bash -e "$work/build-commands") >"$work/build.log" 2>&1 ||
    fail "README.txt's build command failed"
[ -f "$program/hello-lcd.exe" ] || fail "README.txt's build made no hello-lcd.exe"
echo "ok: README.txt's program built with its command"

start_virtual_display || fail "Xvfb did not start"
"$wine_run" "$work/zip/veldrin-sim.exe" --serve >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
module_window=$(find_window '^HD44780 module \(simulated\)$' "$step_timeout") ||
    fail "the serving module window is not shown"
status=0
(cd "$program" && timeout 120 "$wine_run" ./hello-lcd.exe) >"$work/program.out" 2>"$work/program.err" ||
    status=$?
[ "$status" -eq 0 ] || fail "hello-lcd.exe ended with status $status"
shows() { grep -qxF -- '|Hello, Windows! |' "$work/sim.out"; }
poll shows || fail "the module never showed |Hello, Windows! |"
echo "ok: the module shows the program's line"
summarised() { grep -q '^veldrin-sim: shortest E pulse ' "$work/sim.err"; }
poll summarised || fail "no summary once the program's calls stopped"
grep -qE '^veldrin-sim: hello-lcd\.exe .*after [0-9]+ port writes$' "$work/sim.err" ||
    fail "the summary does not name the program and its writes"
grep -qx 'veldrin-sim: timing: no rule broken' "$work/sim.err" || fail "the program broke a timing rule"
echo "ok: the summary of the program's run"
xdotool windowfocus --sync "$module_window"
xdotool key --clearmodifiers alt+F4
ended() { ! kill -0 "$sim_pid" 2>/dev/null; }
poll ended || fail "veldrin-sim.exe still runs after its window was closed"
status=0
wait "$sim_pid" || status=$?
sim_pid=
[ "$status" -eq 0 ] || fail "veldrin-sim.exe ended with status $status"
echo "ok: README.txt's program on the served module"
