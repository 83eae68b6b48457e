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
install_hint="scripts/install-dependencies installs it"

# The newest installed kernel image and its modules.
kernel=$(find /boot -maxdepth 1 -name 'vmlinuz-*' | sort -V | tail -n1)
[ -n "$kernel" ] || fail "no kernel image in /boot: install linux-image-amd64 ($install_hint)"
[ -r "$kernel" ] || fail "$kernel is not readable by $(id -un)"
version=${kernel#/boot/vmlinuz-}
modules=/lib/modules/$version
[ -d "$modules/kernel/drivers/parport" ] || fail "$modules holds no parallel-port modules"
busybox=$(command -v busybox) || fail "no busybox: install busybox-static ($install_hint)"
if ldd "$busybox" >/dev/null 2>&1; then
    fail "$busybox is linked dynamically; the initramfs needs busybox-static"
fi
command -v qemu-system-x86_64 >/dev/null ||
    fail "no qemu-system-x86_64: install qemu-system-x86 ($install_hint)"

# veldrin-sim, with QEMU running under it: SIGTERM ends QEMU and then it.
qemu_pid=
stop_machine() {
    if [ -n "$qemu_pid" ] && kill -0 "$qemu_pid" 2>/dev/null; then
        kill -TERM "$qemu_pid"
        local _
        for _ in $(seq 50); do kill -0 "$qemu_pid" 2>/dev/null || return 0; sleep 0.1; done
        kill -KILL "$qemu_pid"
    fi
}
on_exit stop_machine
trap 'exit 143' TERM INT

# The guest's ordinary users run veldrin from the host's root, where the build
# tree may lie in a home folder they cannot enter (Debian 12 makes homes
# 0700), so they get a copy in a folder they can reach.
chmod 711 "$work"
mkdir -m 755 "$work/programs"
cp "$veldrin" "$work/programs/veldrin"
veldrin=$work/programs/veldrin

# --- The initramfs: busybox, the modules that reach the host's root, /init.
root=$work/initramfs
mkdir -p "$root/bin" "$root/modules" "$root/proc" "$root/sys" "$root/dev"
cp "$busybox" "$root/bin/busybox"
for applet in $("$busybox" --list); do
    [ "$applet" = busybox ] || ln -s busybox "$root/bin/$applet"
done
for module in virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci \
    9pnet 9pnet_virtio netfs fscache 9p overlay; do
    file=$(find "$modules/kernel" -name "$module.ko*" | head -n1)
    [ -n "$file" ] || fail "$modules has no module $module"
    # busybox insmod reads plain modules only.
    case $file in
    *.ko) cp "$file" "$root/modules/$module.ko" ;;
    *.ko.xz) xz -dc "$file" >"$root/modules/$module.ko" ;;
    *.ko.zst) zstd -qdc "$file" >"$root/modules/$module.ko" ;;
    *.ko.gz) gzip -dc "$file" >"$root/modules/$module.ko" ;;
    *) fail "$file: a module compression this test does not know" ;;
    esac
done
cp "$here/guest-init.sh" "$root/init"
chmod +x "$root/init"
{
    printf 'SESSION=%q\n' "$here/guest-session.sh"
    printf 'VELDRIN=%q\n' "$veldrin"
    printf 'SEND_CLOSE_REQUEST=%q\n' "$send_close_request"
    printf 'PANEL_CONTROLS=%q\n' "${VELDRIN_PANEL_CONTROLS:?panel-controls.sh of the build, set by ctest}"
    printf 'TYPED_TEXT=%q\n' "$typed_text"
} >"$root/kernel-test.conf"
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$work/initramfs.gz"

# --- The machine. The guest writes its findings into results/, where QEMU's
# first parallel port also writes every byte that the port hands over. Its
# second one is the emulated module's: veldrin-sim's echo of the module's
# text goes to module.out, its timing reports and summary to module.err, with
# what QEMU itself prints, the module's pin trace to module.vcd.
results=$work/results
module=$work/module
mkdir "$results" "$module"
: >"$results/port.bin"
QT_QPA_PLATFORM=offscreen "$sim" --vcd "$module/module.vcd" -- qemu-system-x86_64 -nodefaults -display none -no-reboot -m 768 -smp 2 -net none \
    -kernel "$kernel" -initrd "$work/initramfs.gz" \
    -append "console=ttyS0 panic=-1 edd=off quiet" \
    -serial "file:$work/console.log" \
    -parallel "file:$results/port.bin" \
    -parallel /dev/parport0 \
    -virtfs local,path=/,mount_tag=host,security_model=none,readonly=on,multidevs=remap \
    -virtfs "local,path=$results,mount_tag=results,security_model=none" \
    >"$module/module.out" 2>"$module/module.err" &
qemu_pid=$!

machine_ended() { ! kill -0 "$qemu_pid" 2>/dev/null; }
deadline=$((SECONDS + machine_timeout))
until machine_ended || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.2; done
machine_status=0
if ! machine_ended; then
    stop_machine
    machine_status=timeout
fi
wait "$qemu_pid" || [ "$machine_status" = timeout ] || machine_status=$?
qemu_pid=

show_diagnostics() {
    echo "--- the guest's console:" >&2
    cat "$work/console.log" >&2 || true
    local name
    for name in "$results"/*.stderr "$results"/xvfb.log; do
        [ -s "$name" ] || continue
        echo "--- $(basename "$name"):" >&2
        cat "$name" >&2
    done
    if [ -s "$results/dmesg" ]; then
        echo "--- the guest's kernel messages about the port:" >&2
        grep -iE 'parport|ppdev' "$results/dmesg" >&2 || true
    fi
}

show_module() {
    echo "--- the emulated module's echo:" >&2
    cat "$module/module.out" >&2 || true
    echo "--- its timing reports and summary, and QEMU's output:" >&2
    cat "$module/module.err" >&2 || true
}

if [ "$machine_status" = timeout ]; then
    show_diagnostics
    show_module
    fail "the virtual machine still ran after $machine_timeout s"
fi
if [ "$machine_status" -ne 0 ]; then
    show_diagnostics
    show_module
    fail "QEMU ended with status $machine_status"
fi
session_status=$(cat "$results/session.status" 2>/dev/null || echo none)
if [ "$session_status" != 0 ]; then
    show_diagnostics
    fail "the guest's session ended with status $session_status"
fi

if ! "$here/check-kernel-port-results.sh" "$results" "$typed_text" "$module"; then
    show_diagnostics
    show_module
    exit 1
fi
