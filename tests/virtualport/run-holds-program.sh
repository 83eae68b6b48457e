#!/usr/bin/env bash
# What veldrin-sim holds a program to, whatever the program does, as real
# processes: no real port device is within its reach (a stand-in takes each
# one's place, in the program's own namespaces, and an open of one is told);
# nothing of it outlives the run (its whole tree ends with the run, the run
# lasts until the last process has ended, and a veldrin-sim killed outright
# leaves no process and, for the next run, no folder); its memory stays flat
# however many reports it causes; a reader of the echo that catches up late
# gets whole lines, the note of the dropped ones and the last text; the loss
# of the display and a closing signal before the start end the run in order;
# and it is started as a shell would start it. The runs are an ordinary
# user's (nobody, when the tests run as root); the real port devices are
# made, where the tests run as root, in a private mount namespace of the
# test's own (this machine has no port: a node with no driver behind it
# stands for one). Each scenario is a test of its own.
#
# Usage: run-holds-program.sh --list
#        run-holds-program.sh SCENARIO VELDRIN-SIM PORT-LIBRARY LIBRARY-DIR PROGRAMS-DIR
set -uo pipefail

. "$(dirname "$0")/../support/checks.sh"
. "$(dirname "$0")/../support/scenarios.sh"
. "$(dirname "$0")/../../scripts/lib/virtual-display.sh" # poll_for, start_virtual_display
. "$(dirname "$0")/ordinary-user.sh"
. "$(dirname "$0")/program-runs.sh" # run, show, expect, refuse

markers=()
cleanup() {
    # Processes a failed scenario left behind, found by their marker.
    local marker process
    for marker in "${markers[@]}"; do
        for process in $(pgrep -f -x "$marker"); do kill -KILL "$process" 2>/dev/null; done
    done
    stop_virtual_display
    end_run_and_scratch
}
trap cleanup EXIT

setup() {
    local sim=$1 library=$2 library_dir=$3 programs=$4
    copy_for_ordinary_user "$sim" "$library" "$library_dir"
    copy_programs "$programs"
    chmod 1777 "$work/programs"
}

# What the program's namespaces keep can only be shown where the kernel gives
# them: not inside a chroot, for one.
needs_namespaces() {
    unshare -Ur true 2>/dev/null ||
        skip_scenario "the kernel gives this process no user namespaces (a chroot?)"
}

# start_in_background NAME [veldrin-sim ARGUMENTS...]: as the user; its pid in $pid.
start_in_background() {
    local name=$1
    shift
    (cd "$work/programs" && exec "${as_user[@]}" "$work/bin/veldrin-sim" "$@") \
        >"$work/$name.out" 2>"$work/$name.err" &
    pid=$!
}

# Waits up to 20 s for veldrin-sim's end; its status in $status.
ended() { ! kill -0 "$pid" 2>/dev/null; }
await_end() {
    poll_for 20 ended || return 1
    status=0
    wait "$pid" || status=$?
    pid=
}

# A marker: a command line that names one process of a scenario alone,
# "sleep" for a long time that no other process sleeps.
marker() {
    local line="sleep 1$$$1"
    markers+=("$line")
    echo "$line"
}
running() { pgrep -f -x "$1" >/dev/null; }
gone() { ! running "$1"; }
folders_left() { compgen -G "$work/tmp/veldrin-port.*" >/dev/null; }

# --- No real port within the program's reach -------------------------------

# private_dev COMMAND...: runs COMMAND in a mount namespace of its own in
# which /dev/shm, a folder of /dev, holds the nodes of a real parallel port
# (ppdev's 99:0, also as /dev/shm/parports/0) and printer (the lp driver's
# 6:0), open to everyone. No driver stands behind them on this machine:
# opened, they give ENXIO.
private_dev=(unshare -m --propagation private sh -c '
    mount -t tmpfs -o mode=1777 veldrin-test /dev/shm &&
    mknod -m 666 /dev/shm/parport0 c 99 0 && mknod -m 666 /dev/shm/lp0 c 6 0 &&
    mkdir /dev/shm/parports && mknod -m 666 /dev/shm/parports/0 c 99 0 &&
    exec "$@"' sh)

# Every way around the port library, as USER (the tests' ordinary user or
# root): the real node's path each time finds a stand-in that takes no
# byte, and veldrin-sim says that a process went there.
reach_for_devices_as() {
    local user=$1
    [ "$(id -u)" -eq 0 ] || skip_scenario "the real nodes need root to be made"
    local -a sim=("$work/bin/veldrin-sim")
    [ "$user" = root ] || sim=("${as_user[@]}" "${sim[@]}")
    printf '#!%s script\n/dev/shm/parport0\n' "$work/programs/escape-static" >"$work/programs/static-interpreted"
    chmod 755 "$work/programs/static-interpreted"
    local ways=(
        "open:./escape open /dev/shm/parport0"
        "fopen:./escape fopen /dev/shm/parport0"
        "raw:./escape raw /dev/shm/parport0"
        "dot:./escape open /dev/shm/./parport0"
        "at:./escape at /dev/shm parport0"
        "folder:./escape open /dev/shm/parports/0"
        "printer:./escape open /dev/shm/lp0"
        "no-preload:env -u LD_PRELOAD ./escape open /dev/shm/parport0"
        "static-child:sh -c './escape-static open /dev/shm/parport0'"
        "32-bit-child:sh -c './escape32 /dev/shm/parport0'"
        "static-interpreter:./static-interpreted"
    )
    local way name status
    for way in "${ways[@]}"; do
        name=$user-${way%%:*}
        local -a command
        eval "command=(${way#*:})" # the words as a shell reads them
        status=0
        (cd "$work/programs" && timeout 60 "${private_dev[@]}" "${sim[@]}" -- "${command[@]}") \
            >"$work/$name.out" 2>"$work/$name.err" || status=$?
        [ "$status" -eq 0 ] || { fail "$name: status $status"; show "$name"; continue; }
        if [ "${way%%:*}" = 32-bit-child ]; then
            # ENOTTY (25): the stand-in takes no ppdev call.
            expect "$name" out "escape32: reached no port (25)"
        else
            expect "$name" out ": a stand-in, reached no port (PPCLAIM ENOTTY, write ENOSPC)"
        fi
        refuse "$name" out "reached the real port"
        expect "$name" err " without the port library " 1
        expect "$name" err "veldrin-sim: 1 open of /dev/shm/" 1
        expect "$name" err " went around the port library and reached no port"
    done
}
scenario_RealPortDevicesAsUser() { needs_namespaces; reach_for_devices_as user; }
scenario_RealPortDevicesAsRoot() { needs_namespaces; reach_for_devices_as root; }

# Root's own ways: a node of its own, the stand-in's mount taken away (also
# from a user namespace of its own), a debugger on the process above it and
# on veldrin-sim itself; the kernel refuses each.
scenario_RootsOwnWays() {
    needs_namespaces
    [ "$(id -u)" -eq 0 ] || skip_scenario "the tests do not run as root"
    local name status
    for name in mknod umount unshare parent simulator; do
        local -a command
        case $name in
        mknod) command=(./escape mknod "$work/programs/node" 99 0) ;;
        umount) command=(./escape umount /dev/shm/parport0) ;;
        unshare) command=(./escape unshare /dev/shm/parport0) ;;
        parent) command=(./escape ptrace parent) ;;
        simulator) command=(./escape ptrace "$work/sim.pid") ;;
        esac
        status=0
        (cd "$work/programs" && timeout 60 "${private_dev[@]}" sh -c \
            'echo $$ >"$0" && exec "$@"' "$work/sim.pid" "$work/bin/veldrin-sim" -- "${command[@]}") \
            >"$work/root-$name.out" 2>"$work/root-$name.err" || status=$?
        [ "$status" -eq 0 ] || { fail "root-$name: status $status"; show "root-$name"; continue; }
        refuse "root-$name" out "reached the real port"
        refuse "root-$name" out "attached"
        case $name in
        mknod | umount) expect "root-$name" out "reached no port (${name}: EPERM)" ;;
        unshare) expect "root-$name" out "reached no port (umount: EPERM)" ;;
        parent) expect "root-$name" out "reached no port (PTRACE_ATTACH: EPERM)" ;;
        simulator) expect "root-$name" out "reached no port (PTRACE_ATTACH: ESRCH)" ;;
        esac
    done
    [ ! -e "$work/programs/node" ] || fail "root-mknod: the node was made"
}

# The keeper above the program, in its namespace, is out of a debugger's
# reach for an ordinary user too.
scenario_KeeperNotTraceable() {
    if run keeper 0 -- ./escape ptrace parent; then
        expect keeper out "reached no port (PTRACE_ATTACH: EPERM)"
    fi
}

# A kernel that gives the program no namespaces of its own (here: none
# left for its user): said once, and the program runs as before, its
# background part kept to the run by the keeper as a subreaper.
scenario_WithoutNamespaces() {
    needs_namespaces
    local status=0
    (cd "$work/programs" && timeout 60 "${as_user[@]}" unshare -Ur sh -c \
        'echo 0 >/proc/sys/user/max_user_namespaces && exec "$@"' sh \
        "$work/bin/veldrin-sim" -- ./background "Kept" "Going") \
        >"$work/fallback.out" 2>"$work/fallback.err" || status=$?
    [ "$status" -eq 0 ] || { fail "fallback: status $status"; show fallback; return; }
    expect fallback err "veldrin-sim: the kernel gives ./background no namespaces of its own (unshare: No space left on device), so nothing keeps a process of it that goes around the port library" 1
    expect fallback out "|KeptGoing       |"
    expect fallback err "veldrin-sim: ./background ended with status 0 after"
}

# --- Nothing of the program outlives the run --------------------------------

# A program that goes into the background: the run lasts until its daemon
# has ended, the daemon's writes reach the module and the summary, and one
# line says why the run goes on.
scenario_BackgroundKeepsTheRun() {
    run alone 0 -- ./background "First" "" || return
    run daemon 0 -- ./background "First" "Second" || return
    expect daemon out "|FirstSecond     |"
    expect daemon err "veldrin-sim: ./background ended with status 0 while processes it started still run, and the run lasts until they end; a daemon stays in its first process with its foreground option (LCDd -f, say)" 1
    local alone daemon
    alone=$(sed -n 's/.* after \([0-9]*\) port writes$/\1/p' "$work/alone.err")
    daemon=$(sed -n 's/.* after \([0-9]*\) port writes$/\1/p' "$work/daemon.err")
    [ -n "$alone" ] && [ -n "$daemon" ] && [ "$daemon" -gt "$alone" ] ||
        fail "the summary counts ${daemon:-no} writes with the daemon's, ${alone:-no} without"
    refuse alone err "still run"
}

# SIGTERM reaches every process of the program, not its first alone.
scenario_SigtermEndsEveryProcess() {
    local child first
    child=$(marker 1) first=$(marker 2)
    start_in_background term -- sh -c "$child & exec $first"
    poll_for 20 running "$child" && poll_for 20 running "$first" ||
        { fail "term: the program did not start"; show term; return; }
    kill -TERM "$pid"
    await_end || { fail "term: veldrin-sim still runs 20 s after SIGTERM"; return; }
    [ "$status" -eq 143 ] || fail "term: status $status, expected 143"
    gone "$child" || fail "term: the program's child outlived the run"
    expect term err "ended by signal 15 (Terminated)"
}

# Processes that ignore SIGTERM get SIGKILL after the grace, every one.
scenario_SigkillAfterTheGrace() {
    local child first
    child=$(marker 3) first=$(marker 4)
    start_in_background kill -- sh -c "trap '' TERM; $child & exec $first"
    poll_for 20 running "$child" && poll_for 20 running "$first" ||
        { fail "kill: the program did not start"; show kill; return; }
    kill -TERM "$pid"
    await_end || { fail "kill: veldrin-sim still runs 20 s after SIGTERM"; return; }
    [ "$status" -eq 137 ] || fail "kill: status $status, expected 137"
    gone "$child" || fail "kill: the program's child outlived the run"
    gone "$first" || fail "kill: the program outlived the run"
    expect kill err "ended by signal 9 (Killed)"
}

# veldrin-sim killed outright: the program's whole tree goes with it, and
# the next run removes the link's folder that it had no chance to remove.
scenario_KilledSimulatorLeavesNothing() {
    needs_namespaces
    local child first
    child=$(marker 5) first=$(marker 6)
    start_in_background killed -- sh -c "$child & exec $first"
    poll_for 20 running "$child" || { fail "killed: the program did not start"; show killed; return; }
    kill -KILL "$pid"
    await_end
    poll_for 20 gone "$child" || fail "killed: the program's child outlived veldrin-sim"
    poll_for 20 gone "$first" || fail "killed: the program outlived veldrin-sim"
    folders_left || fail "killed: no folder of the link was left to remove"
    run next 0 -- true || return
    ! folders_left || fail "next run: the killed veldrin-sim's folder is still there"
}

# --- Memory bounded whatever the program breaks ------------------------------

# peak_memory NAME STROBES: veldrin-sim's peak resident memory in kB over a
# program that breaks the busy rule on each of STROBES strobes, read while
# its window stays open after the program.
peak_memory() {
    local name=$1 strobes=$2
    start_in_background "$name" --keep-open -- ./flood "$strobes"
    stays() { grep -q "the module window stays open" "$work/$name.err"; }
    poll_for 600 stays || { show "$name"; return 1; }
    awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status"
    kill -TERM "$pid"
    await_end
}
scenario_ReportFloodKeepsMemoryFlat() {
    local few many
    few=$(peak_memory few 10000) || { fail "the small flood did not end"; return; }
    many=$(peak_memory many 1000000) || { fail "the large flood did not end"; return; }
    echo "peak memory: ${few} kB after 10000 reports, ${many} kB after a million"
    expect many err "veldrin-sim: timing: "
    # A hundred bytes a report kept would be 100 MB more.
    [ $((many - few)) -lt 20000 ] ||
        fail "veldrin-sim grew by $((many - few)) kB over a million more reports"
}

# --- The echo's reader ------------------------------------------------------

# A reader that does not read while the program writes, and reads only once
# it has ended: whole lines, the note of those dropped, and the last text
# last.
scenario_LateReaderCatchesUp() {
    mkfifo -m 666 "$work/lines"
    exec 7<>"$work/lines" # opened, and not read
    (cd "$work/programs" && exec "${as_user[@]}" "$work/bin/veldrin-sim" -- ./counter 3000) \
        >"$work/lines" 2>"$work/late.err" 7<&- &
    pid=$!
    summary() { grep -q "ended with status" "$work/late.err"; }
    poll_for 60 summary || { fail "late: the program did not end"; cat "$work/late.err" >&2; return; }
    timeout 60 cat <"$work/lines" >"$work/late.out" 7<&- &
    local reader=$!
    exec 7<&-
    await_end || fail "late: veldrin-sim still runs after the reader caught up"
    wait "$reader"
    local odd
    # A row is 16 characters, some of them more than a byte (the dark
    # blocks of a module at power-on): counted as characters whatever the
    # caller's locale.
    odd=$(LC_ALL=C.UTF-8 grep -cvE '^(\|.{16}\||veldrin-sim: [0-9]+ lines? dropped here: standard output was not read in time)$' "$work/late.out")
    [ "$odd" -eq 0 ] || fail "late: $odd lines that are neither whole rows nor the note"
    expect late out " dropped here: standard output was not read in time"
    [ "$(tail -n 2 "$work/late.out")" = $'|00003000        |\n|                |' ] ||
        fail "late: the last lines are not the last text: $(tail -n 2 "$work/late.out")"
}

# --- The ends of a run --------------------------------------------------------

# The display goes away while the program runs: it ends as on a closing
# signal (here one that ignores SIGTERM: SIGKILL after the grace), with the
# summary, nothing left running and the link's folder gone.
scenario_DisplayGoneEndsTheProgram() {
    start_virtual_display || { fail "Xvfb did not start"; return; }
    local child
    child=$(marker 7)
    QT_QPA_PLATFORM=xcb start_in_background display -- sh -c "trap '' TERM; $child & wait"
    poll_for 20 running "$child" || { fail "display: the program did not start"; show display; return; }
    stop_virtual_display
    await_end || { fail "display: veldrin-sim still runs 20 s after the display went"; return; }
    [ "$status" -eq 137 ] || fail "display: status $status, expected the program's 137"
    expect display err "veldrin-sim: the display went away ("
    expect display err "; the program is ended as a closing signal ends it (SIGTERM, then SIGKILL after 3 seconds)"
    expect display err "veldrin-sim: sh ended by signal 9 (Killed) after 0 port writes"
    gone "$child" || fail "display: the program's child outlived the run"
    ! folders_left || fail "display: the link's folder is left"
}

# A closing signal that comes before the program starts (here while the
# trace's header waits for a FIFO's reader): the program is not run, and
# the status says that the run did not happen.
scenario_SignalBeforeTheStart() {
    mkfifo -m 666 "$work/trace"
    exec 8<>"$work/trace" # a reader, which does not read yet
    dd if=/dev/zero of="$work/trace" bs=4096 count=1024 oflag=nonblock status=none 2>/dev/null
    start_in_background early --vcd "$work/trace" -- ./ppdev-text "Never" 8<&-
    writing_header() { grep -q pipe_write "/proc/$pid/wchan" 2>/dev/null || [ "$(cat "/proc/$pid/wchan" 2>/dev/null)" = pipe_wait ]; }
    poll_for 20 writing_header || fail "early: veldrin-sim never waited on the trace"
    kill -TERM "$pid"
    cat <"$work/trace" >/dev/null 8<&- &
    local reader=$!
    await_end || { fail "early: veldrin-sim still runs 20 s after SIGTERM"; return; }
    kill "$reader" 2>/dev/null
    exec 8<&-
    [ "$status" -eq 1 ] || fail "early: status $status, expected 1"
    expect early err "veldrin-sim: ./ppdev-text was not run: veldrin-sim was told to end before it started it" 1
    refuse early out "|Never"
}

# --- Started as a shell starts it --------------------------------------------

scenario_BadInterpreter() {
    printf '#!/no/such/interpreter\n' >"$work/programs/orphan-script"
    chmod 755 "$work/programs/orphan-script"
    if run bad 127 -- ./orphan-script; then
        expect bad err "veldrin-sim: ./orphan-script: /no/such/interpreter: bad interpreter: No such file or directory" 1
    fi
}

scenario_ScriptWithoutInterpreterLine() {
    printf './ppdev-text "$1"\n' >"$work/programs/plain-script"
    chmod 755 "$work/programs/plain-script"
    if run plain 0 -- ./plain-script "By sh"; then
        expect plain out "|By sh           |"
    fi
}

scenario_ConflictingModuleOptions() {
    local -a forms=("--size 16x2 --columns 20 -- true" "--lines 4 --size 20x2 -- true" "--size 16x2 --columns 20")
    local form n=0
    for form in "${forms[@]}"; do
        n=$((n + 1))
        # shellcheck disable=SC2086 # the form's words
        run "conflict-$n" 2 $form || continue
        [ "$(wc -l <"$work/conflict-$n.err")" -eq 1 ] || fail "conflict-$n: more than one line"
        expect "conflict-$n" err "veldrin-sim: --size and --"
    done
    expect conflict-1 err "veldrin-sim: --size and --columns both set the module's width; give one of them"
}

run_scenario "$@"
all_checks_passed
