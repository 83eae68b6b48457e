#!/usr/bin/env bash
# The Windows zip as a user unpacks it into a folder of their own: the two
# programs at the top, the ones just built, each a 32-bit Windows GUI program
# that imports nothing but Windows' own DLLs (the port library is loaded at
# run time, the C and C++ runtimes are linked in); README.txt, LICENSE.txt and
# the picture beside them; the emulated port libraries apart in a folder of
# their own with a note, their headers and import libraries, each exporting
# by its undecorated name every routine the table
# (virtualport/wire/PortRoutines.h, as the build reads it) gives it and no
# other, the note naming them all. The texts have Windows line ends; the
# README, made of docs/'s pages, speaks to a Windows user (no build steps, no
# links to pages it does not hold), the licence is the project's.
#
# Where the 64-bit build made inpoutx64.dll, the zip holds that too.
#
# Usage: check-windows-zip.sh ZIP VELDRIN-EXE VELDRIN-SIM-EXE PORT-LIBRARIES-DIR OBJDUMP SOURCE-DIR
#                             IO-ROUTINES INPOUT32-ROUTINES [INPOUTX64-DLL OBJDUMP-64]
# where the routines are the table's names, separated by blanks.
set -uo pipefail

zip=$1
program=$2
simulator=$3
libraries=$4
objdump=$5
source_dir=$6
# Sorted, as the exports are compared.
sorted() { tr ' ' '\n' <<<"$1" | grep . | LC_ALL=C sort | tr '\n' ' '; }
io_routines=$(sorted "$7")
inpout_routines=$(sorted "$8")
inpoutx64=${9:-}
objdump_64=${10:-}
. "$(dirname "$0")/../../support/checks.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && cmake -E tar xf "$zip") || { echo "FAIL: cannot unpack $zip" >&2; exit 1; }

held=$(cd "$scratch" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
expected="LICENSE.txt README.txt emulated-port-libraries/README.txt emulated-port-libraries/inpout32.dll "
expected+="emulated-port-libraries/inpout32.h emulated-port-libraries/inpout32.lib "
[ -z "$inpoutx64" ] ||
    expected+="emulated-port-libraries/inpoutx64.dll emulated-port-libraries/inpoutx64.lib "
expected+="emulated-port-libraries/io.dll emulated-port-libraries/io.lib emulated-port-libraries/iodll.h "
expected+="emulated-port-libraries/libinpout32.a "
[ -z "$inpoutx64" ] || expected+="emulated-port-libraries/libinpoutx64.a "
expected+="emulated-port-libraries/libio.a veldrin-sim.exe veldrin.exe veldrin.png "
[ "$held" = "$expected" ] || fail "the zip holds: $held"

cmp -s "$scratch/veldrin.exe" "$program" || fail "veldrin.exe is not the program just built"
cmp -s "$scratch/veldrin-sim.exe" "$simulator" || fail "veldrin-sim.exe is not the program just built"
for built in "$libraries"/io.dll "$libraries"/inpout32.dll; do
    cmp -s "$scratch/emulated-port-libraries/$(basename "$built")" "$built" ||
        fail "$(basename "$built") is not the library just built"
done
cmp -s "$scratch/veldrin.png" "$source_dir/docs/veldrin-windows.png" || fail "veldrin.png is not the README's picture"

for exe in veldrin.exe veldrin-sim.exe emulated-port-libraries/io.dll emulated-port-libraries/inpout32.dll; do
    headers=$("$objdump" -p "$scratch/$exe")
    grep -q "file format pei-i386" <<<"$headers" || fail "$exe is not a 32-bit Windows program"
    case $exe in
    *.exe) grep -qE "^Subsystem\s+0+2\s+\(Windows GUI\)" <<<"$headers" || fail "$exe is not a GUI program" ;;
    esac
    imports=$(awk '/DLL Name:/ {print tolower($3)}' <<<"$headers" | sort -u | tr '\n' ' ')
    for dll in $imports; do
        case $dll in
        kernel32.dll | user32.dll | gdi32.dll | msvcrt.dll | comctl32.dll | advapi32.dll | shell32.dll) ;;
        *) fail "$exe imports $dll, which Windows does not bring" ;;
        esac
    done
    echo "ok: $exe imports only $imports"
done

# Every routine under its own name, as programs look them up.
# Usage: exports OBJDUMP DLL
exports() { "$1" -p "$2" | awk '/\[Ordinal\/Name Pointer\] Table/ {on = 1; next} on && NF == 0 {on = 0} on {print $NF}'; }
[ "$(exports "$objdump" "$scratch/emulated-port-libraries/io.dll" | LC_ALL=C sort | tr '\n' ' ')" = "$io_routines" ] ||
    fail "io.dll exports: $(exports "$objdump" "$scratch/emulated-port-libraries/io.dll" | tr '\n' ' ')"
[ "$(exports "$objdump" "$scratch/emulated-port-libraries/inpout32.dll" | LC_ALL=C sort | tr '\n' ' ')" = "$inpout_routines" ] ||
    fail "inpout32.dll exports: $(exports "$objdump" "$scratch/emulated-port-libraries/inpout32.dll" | tr '\n' ' ')"
if [ -n "$inpoutx64" ]; then
    x64=$scratch/emulated-port-libraries/inpoutx64.dll
    cmp -s "$x64" "$inpoutx64" || fail "inpoutx64.dll is not the library just built"
    grep -q "file format pei-x86-64" <<<"$("$objdump_64" -p "$x64")" || fail "inpoutx64.dll is not a 64-bit DLL"
    [ "$(exports "$objdump_64" "$x64" | LC_ALL=C sort | tr '\n' ' ')" = "$inpout_routines" ] ||
        fail "inpoutx64.dll exports: $(exports "$objdump_64" "$x64" | tr '\n' ' ')"
fi
echo "ok: the emulated libraries export every routine by name"

for text in README.txt LICENSE.txt emulated-port-libraries/README.txt; do
    file=$scratch/$text
    lines=$(wc -l <"$file")
    crlf=$(grep -c $'\r$' "$file")
    [ "$lines" -gt 0 ] && [ "$crlf" -eq "$lines" ] || fail "$text has $crlf Windows line ends in $lines lines"
done
readme=$(tr -d '\r' <"$scratch/README.txt")
for heading in "# Veldrin on Windows" "## Getting started" "## The port I/O library" \
    "## Trying it without a port" "## Writing a program of your own" "## Troubleshooting on Windows" \
    "## Wiring" "## Other programs' cables" "## The module's troubles"; do
    grep -qx "$heading" <<<"$readme" || fail "README.txt lacks $heading"
done
# No build steps, no Linux device, no links to pages the zip does not hold.
for build_step in "## Building by hand" "## Getting veldrin.exe" "scripts/" "cmake" "![" "/dev/parport" \
    ".md)" ".md#"; do
    ! grep -qF "$build_step" <<<"$readme" || fail "README.txt holds \"$build_step\", not for a Windows user"
done
grep -qF "veldrin.png" <<<"$readme" || fail "README.txt does not point at the picture"
grep -qF "NOT the" "$scratch/emulated-port-libraries/README.txt" ||
    fail "the libraries' note does not say what they are"
for routine in $io_routines $inpout_routines; do
    grep -qw "$routine" "$scratch/emulated-port-libraries/README.txt" ||
        fail "the libraries' note does not name $routine"
done
[ "$(tr -d '\r' <"$scratch/LICENSE.txt")" = "$(cat "$source_dir/LICENSE")" ] ||
    fail "LICENSE.txt is not the project's licence"

all_checks_passed && echo "ok: the zip"
