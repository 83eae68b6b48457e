#!/usr/bin/env bash
# Boots the distribution's own kernel under QEMU's software emulation with two
# PC parallel ports, runs veldrin there through the kernel's parport_pc and
# ppdev drivers, and then checks on the host what reached each port:
#
#   LPT1, 0x378   its output is a file, which takes every byte the port hands
#                 over: veldrin's runs against the guest's /dev/parport0
#   LPT2, 0x278   the host's /dev/parport0 as veldrin-sim emulates it: QEMU
#                 runs under veldrin-sim and drives it with ppdev calls, so
#                 the guest's veldrin on /dev/parport1 drives the emulated
#                 module, whose text and timing report are judged
#
# The guest runs the host's own binaries: it mounts the host's root read-only
# over 9p; a small initramfs built here from busybox-static does the rest.
#
# Usage: veldrin-on-kernel-port.sh VELDRIN SEND-CLOSE-REQUEST VELDRIN-SIM
set -euo pipefail

veldrin=$(realpath "$1")
send_close_request=$(realpath "$2")
sim=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
# The whole boot, the runs and the power-off, on an emulated CPU: about a
# minute on an idle machine, twice that beside the rest of the tests on a busy
# one; the limit only catches a machine that hangs.
machine_timeout=300
typed_text='ppdev on 0x378'

. "$here/../support/session.sh"
. "$here/guest-machine.sh"

# The guest's ordinary users run veldrin from the host's root, where the build
# tree may lie in a home folder they cannot enter (Debian 12 makes homes
# 0700), so they get a copy in a folder they can reach.
chmod 711 "$work"
mkdir -m 755 "$work/programs"
cp "$veldrin" "$work/programs/veldrin"
veldrin=$work/programs/veldrin

# The machine's second parallel port is the emulated module's: QEMU runs
# under veldrin-sim, whose echo of the module's text goes to module.out, its
# timing reports and summary to module.err, with what QEMU itself prints, and
# the module's pin trace to module.vcd.
module=$work/module
mkdir "$module"
guest_launcher=(env QT_QPA_PLATFORM=offscreen "$sim" --vcd "$module/module.vcd" --)
guest_devices=(-parallel /dev/parport0)
guest_output=$module/module.out
guest_errors=$module/module.err

show_module() {
    echo "--- the emulated module's echo:" >&2
    cat "$module/module.out" >&2 || true
    echo "--- its timing reports and summary, and QEMU's output:" >&2
    cat "$module/module.err" >&2 || true
}
# What a failure of the machine or the session prints after its message.
show_failure() { show_module; }

run_guest_session "$here/guest-session.sh" "$machine_timeout" \
    "VELDRIN=$veldrin" "SEND_CLOSE_REQUEST=$send_close_request" \
    "PANEL_CONTROLS=${VELDRIN_PANEL_CONTROLS:?panel-controls.sh of the build, set by ctest}" \
    "TYPED_TEXT=$typed_text"

if ! "$here/check-kernel-port-results.sh" "$results" "$typed_text" "$module"; then
    show_diagnostics
    show_module
    exit 1
fi
