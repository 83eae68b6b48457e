#!/bin/busybox sh
# shellcheck shell=dash
# PID 1 of the test's virtual machine, from its small initramfs. It mounts the
# host's root read-only over 9p, lays a writable overlay on it so that the
# host's X server, xdotool and veldrin can run unchanged, adds two ordinary
# users, makes that root the machine's own, runs the session script as root
# there, hands its status back and powers the machine off.
#
# /kernel-test.conf, written by the runner, sets SESSION, the session script's
# path on the host, and what the session needs; the session reads it again
# from /run/kernel-test.conf.
export PATH=/bin

say() { echo "[$(cut -d" " -f1 /proc/uptime)] guest-init: $*"; }

finish() {
    echo "$1" >/merged/results/session.status 2>/dev/null
    sync
    say "session status $1, powering off"
    poweroff -f
    # Only reached if the power-off failed: ending PID 1 panics, and the
    # kernel's panic=-1 with QEMU's -no-reboot stops the machine.
    exit 1
}

mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev

# shellcheck source=/dev/null
. /kernel-test.conf

# The virtio transport, 9p and overlayfs, in dependency order.
for module in virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci \
    9pnet 9pnet_virtio netfs fscache 9p overlay; do
    insmod "/modules/$module.ko" || { say "cannot load $module"; finish 90; }
done

mkdir -p /host /rw /merged
# The host's root does not change while the test runs: cached freely.
mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=512000 host /host ||
    { say "cannot mount the host's root"; finish 91; }
mount -t tmpfs -o mode=0755 tmpfs /rw
mkdir -p /rw/upper /rw/work
mount -t overlay overlay -o lowerdir=/host,upperdir=/rw/upper,workdir=/rw/work /merged ||
    { say "cannot lay the overlay"; finish 92; }
mount -t proc proc /merged/proc
mount -t sysfs sysfs /merged/sys
mount -t devtmpfs devtmpfs /merged/dev
# /tmp stays the overlay's: the program under test may be built below it.
mkdir -p /merged/dev/shm /merged/run /merged/results
mount -t tmpfs -o mode=1777 tmpfs /merged/dev/shm
mount -t tmpfs -o mode=0755 tmpfs /merged/run
# Uncached: the session reads the size of the port's file, which QEMU writes.
mount -t 9p -o trans=virtio,version=9p2000.L results /merged/results ||
    { say "cannot mount the results folder"; finish 93; }

# Two ordinary users of the guest only: lcdtester in the port's group lp,
# lcdstranger in no group but its own.
grep -q '^lp:' /merged/etc/group || { say "the host has no group lp"; finish 94; }
for name in lcdtester lcdstranger; do
    if grep -q "^$name:" /merged/etc/passwd; then say "user $name exists already"; finish 95; fi
done
echo 'lcdtester:x:50001:50001:LCD tester:/home/lcdtester:/bin/sh' >>/merged/etc/passwd
echo 'lcdstranger:x:50002:50002:LCD stranger:/home/lcdstranger:/bin/sh' >>/merged/etc/passwd
echo 'lcdtester:x:50001:' >>/merged/etc/group
echo 'lcdstranger:x:50002:' >>/merged/etc/group
awk -F: -v OFS=: '$1 == "lp" { $4 = ($4 == "" ? "" : $4 ",") "lcdtester" } 1' \
    /merged/etc/group >/rw/group
cat /rw/group >/merged/etc/group
for id in 50001:lcdtester 50002:lcdstranger; do
    mkdir -p "/merged/home/${id#*:}"
    chown "${id%%:*}:${id%%:*}" "/merged/home/${id#*:}"
done

cp /kernel-test.conf /merged/run/kernel-test.conf
cp /bin/busybox /merged/run/busybox
say "running the session"
# The overlay becomes the namespace's own root, as switch_root makes it:
# moved onto / and entered. Within a chroot's root the kernel would refuse
# the session's programs user namespaces of their own. PID 1 goes on there,
# with the initramfs's busybox copied across, and ends the machine.
cd /merged || finish 96
mount --move . / || { say "cannot move the overlay onto /"; finish 96; }
exec chroot . /run/busybox sh -c '
    /bin/bash "$0" /run/kernel-test.conf
    echo $? >/results/session.status
    sync
    echo "guest-init: session status $(cat /results/session.status), powering off"
    /run/busybox poweroff -f
    exit 1' "$SESSION"
