# Sourced by the kernel tests, after tests/support/session.sh: boots the
# distribution's own kernel under QEMU's software emulation with a PC
# parallel port at 0x378 whose output is a file, and runs a session script
# there as root, in the host's own root laid over with a writable overlay
# (mounted read-only over 9p; a small initramfs built here from
# busybox-static does the rest). The session writes its findings into
# /results, where QEMU's port also writes every byte it hands over
# (port.bin).
#
#   run_guest_session SESSION TIMEOUT NAME=VALUE...
#       boots the machine, runs SESSION with a configuration file that sets
#       each NAME to its VALUE, and returns once the machine is off, the
#       session having ended with status 0; fails (with the console, QEMU's
#       output and the session's logs) when it did not, or when the machine
#       still ran after TIMEOUT seconds. The findings are in $results.
#       Set beforehand, guest_launcher (a command that QEMU runs under,
#       veldrin-sim for one) and guest_devices (QEMU options of more
#       devices); guest_output and guest_errors are QEMU's streams.
#   show_diagnostics
#       prints the console, QEMU's output and every .stderr of the results,
#       for a judgement of the findings that failed.

install_hint="scripts/install-dependencies installs it"
guest_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
results=$work/results
guest_launcher=()
guest_devices=()
guest_output=$work/qemu.log
guest_errors=$work/qemu.err
# SIGTERM ends QEMU, and a launcher with it; SIGKILL after five seconds.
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

show_diagnostics() {
    echo "--- the guest's console:" >&2
    cat "$work/console.log" >&2 || true
    if [ -s "$work/qemu.log" ] || [ -s "$work/qemu.err" ]; then
        echo "--- QEMU's output:" >&2
        cat "$work/qemu.log" "$work/qemu.err" >&2 2>/dev/null
    fi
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

run_guest_session() {
    local session=$1 machine_timeout=$2
    shift 2
    # The newest installed kernel image and its modules.
    local kernel version modules busybox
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

    # --- The initramfs: busybox, the modules that reach the host's root, /init.
    local root=$work/initramfs module file applet setting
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
    cp "$guest_here/guest-init.sh" "$root/init"
    chmod +x "$root/init"
    {
        printf 'SESSION=%q\n' "$session"
        for setting in "$@"; do
            printf '%s=%q\n' "${setting%%=*}" "${setting#*=}"
        done
    } >"$root/kernel-test.conf"
    (cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$work/initramfs.gz"

    # --- The machine. The guest writes its findings into results/, where
    # QEMU's parallel port also writes every byte that the port hands over.
    mkdir "$results"
    : >"$results/port.bin"
    "${guest_launcher[@]}" qemu-system-x86_64 -nodefaults -display none -no-reboot -m 768 -smp 2 \
        -net none -kernel "$kernel" -initrd "$work/initramfs.gz" \
        -append "console=ttyS0 panic=-1 edd=off quiet" \
        -serial "file:$work/console.log" \
        -parallel "file:$results/port.bin" "${guest_devices[@]}" \
        -virtfs local,path=/,mount_tag=host,security_model=none,readonly=on,multidevs=remap \
        -virtfs "local,path=$results,mount_tag=results,security_model=none" \
        >"$guest_output" 2>"$guest_errors" &
    qemu_pid=$!

    machine_ended() { ! kill -0 "$qemu_pid" 2>/dev/null; }
    local deadline=$((SECONDS + machine_timeout)) machine_status=0
    until machine_ended || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.2; done
    if ! machine_ended; then
        stop_machine
        machine_status=timeout
    fi
    wait "$qemu_pid" || [ "$machine_status" = timeout ] || machine_status=$?
    qemu_pid=

    if [ "$machine_status" = timeout ]; then
        show_diagnostics
        fail "the virtual machine still ran after $machine_timeout s"
    fi
    if [ "$machine_status" -ne 0 ]; then
        show_diagnostics
        fail "QEMU ended with status $machine_status"
    fi
    local session_status
    session_status=$(cat "$results/session.status" 2>/dev/null || echo none)
    if [ "$session_status" != 0 ]; then
        show_diagnostics
        fail "the guest's session ended with status $session_status"
    fi
}
