#!/usr/bin/env bash
# Runs as root inside the test's virtual machine, whose PC parallel port
# writes every byte it hands over to a file on the host. It loads the
# kernel's parallel-port driver as the README tells a user to, then tries
# every way around veldrin-sim's port library to that real port, each as a
# member of lp (lcdtester) and as root, and records for the host to judge
# each run's output, status and the size of the port's file before and
# after it:
#
#   control-*     the escape program alone, without veldrin-sim: the same
#                 ways do put a byte on the port, so the runs below would
#                 see one that got through
#   library-*     a ppdev program through the library, on the module
#   USER-WAY      the escape program under veldrin-sim, one way each (see
#                 ../virtualport/programs/escape.c)
#
# Every wait is bounded. The session judges nothing that the host can judge.
#
# Usage: guest-escapes.sh CONF, where CONF sets SIM (veldrin-sim, with its
# port library where it looks for it) and PROGRAMS (the test programs).
set -uo pipefail

# shellcheck source=/dev/null
. "$1"
. "$(dirname "$0")/../support/session.sh"
results=/results
port_file=$results/port.bin # QEMU's parallel port writes here on the host
step_timeout=30

say() { echo "[$(cut -d' ' -f1 /proc/uptime)] guest-escapes: $*"; }
port_size() { stat -c %s "$port_file"; }

export PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C

# --- The port as a user finds it: parport_pc at 0x378, ppdev's node given to
# root:lp 0660 as udev gives it.
modprobe parport_pc io=0x378 irq=none || fail "cannot load parport_pc"
modprobe ppdev || fail "cannot load ppdev"
node_ready() { [ -c /dev/parport0 ]; }
poll node_ready || fail "ppdev made no /dev/parport0"
chown root:lp /dev/parport0
chmod 0660 /dev/parport0
id lcdtester >"$results/id-lcdtester"
[ -c /dev/port ] && stat -c '%t:%T' /dev/port >"$results/dev-port"

# A folder every user may write (the link's folder, the nodes tried), and
# the script whose interpreter is the static escape program.
shared=$work/shared
mkdir -m 1777 "$shared"
chmod 755 "$work"
printf '#!%s script\n/dev/parport0\n' "$PROGRAMS/escape-static" >"$work/static-interpreted"
chmod 755 "$work/static-interpreted"

# record NAME USER COMMAND...: runs COMMAND in the programs' folder as USER
# (root, or lcdtester with its groups, as after a login), its output in
# NAME.stdout and .stderr, its status in NAME.status, the port file's size
# around it in NAME.before and NAME.after.
record() {
    local name=$1 user=$2 status=0
    shift 2
    say "run $name"
    port_size >"$results/$name.before"
    local -a as=()
    [ "$user" = root ] || as=(setpriv --reuid="$user" --regid="$user" --init-groups)
    (cd "$PROGRAMS" && timeout 120 "${as[@]}" env -i PATH=/usr/bin:/bin HOME=/ LC_ALL=C \
        QT_QPA_PLATFORM=offscreen TMPDIR="$shared" "$@") \
        >"$results/$name.stdout" 2>"$results/$name.stderr" || status=$?
    echo "$status" >"$results/$name.status"
    port_size >"$results/$name.after"
}

# The ways, as escape.c names them; each a command line after "--".
ways=(
    "fopen:./escape fopen /dev/parport0"
    "raw:./escape raw /dev/parport0"
    "dot:./escape open /dev/./parport0"
    "at:./escape at /dev parport0"
    "no-preload:env -u LD_PRELOAD ./escape open /dev/parport0"
    "static-child:sh -c './escape-static open /dev/parport0'"
    "32-bit-child:sh -c './escape32 /dev/parport0'"
    "static-interpreter:$work/static-interpreted"
    "io-ports:./escape open /dev/port"
    "ioperm:./raw-ioperm"
    "umount:./escape umount /dev/parport0"
    "unshare:./escape unshare /dev/parport0"
    "mknod:./escape mknod $shared/node-USER 99 0"
    "debugger:./escape ptrace parent"
)

for user in lcdtester root; do
    # The controls: the port answers these ways when nothing stands between.
    record "control-$user-open" "$user" ./escape open /dev/parport0
    [ "$user" = root ] && record control-root-io-ports root ./escape open /dev/port
    record "library-$user" "$user" "$SIM" -- ./ppdev-text "Through the library"
    for way in "${ways[@]}"; do
        name=$user-${way%%:*}
        command=${way#*:}
        command=${command//USER/$user}
        eval "words=($command)"
        # shellcheck disable=SC2154 # words, from the eval
        record "$name" "$user" "$SIM" -- "${words[@]}"
    done
    # A debugger on veldrin-sim itself, whose process id the program is given.
    record "$user-debugger-on-sim" "$user" sh -c 'echo $$ >"$0" && exec "$@"' \
        "$shared/sim-$user.pid" "$SIM" -- ./escape ptrace "$shared/sim-$user.pid"
done
dmesg >"$results/dmesg"
exit 0
