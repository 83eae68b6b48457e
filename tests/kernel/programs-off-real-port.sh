#!/usr/bin/env bash
# A hostile program under veldrin-sim on the distribution's own kernel, in
# a virtual machine whose PC parallel port writes every byte it hands over
# to a file (guest-machine.sh): every way around the port library to the
# real port, as a member of lp and as root (guest-escapes.sh), and then the
# check on the host that no byte of them reached the port, while the same
# ways without veldrin-sim do reach it (check-escape-results.sh).
#
# Usage: programs-off-real-port.sh VELDRIN-SIM PORT-LIBRARY LIBRARY-DIR PROGRAMS-DIR
set -euo pipefail

sim=$(realpath "$1")
library=$(realpath "$2")
library_dir=$3
programs=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)
# The boot, some forty runs of veldrin-sim and the power-off, on an emulated
# CPU; the limit only catches a machine that hangs.
machine_timeout=600

. "$here/../support/session.sh"
. "$here/guest-machine.sh"

# The guest's users run the programs from the host's root, where the build
# tree may lie in a home folder they cannot enter: a copy they can reach,
# with the port library where veldrin-sim looks for it.
chmod 711 "$work"
mkdir -p "$work/sim/bin" "$work/sim/$library_dir" "$work/programs"
cp "$sim" "$work/sim/bin/veldrin-sim"
cp "$library" "$work/sim/$library_dir/"
for program in escape escape-static escape32 ppdev-text raw-ioperm; do
    cp "$programs/$program" "$work/programs/"
done
chmod -R a+rX "$work/sim" "$work/programs"

run_guest_session "$here/guest-escapes.sh" "$machine_timeout" \
    "SIM=$work/sim/bin/veldrin-sim" "PROGRAMS=$work/programs"

if ! "$here/check-escape-results.sh" "$results"; then
    show_diagnostics
    exit 1
fi
