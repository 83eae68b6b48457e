#!/usr/bin/env bash
# The Windows zip as a user unpacks it: exactly veldrin.exe, README.txt and
# LICENSE.txt in a folder Veldrin; the program the one just built, a 32-bit
# Windows GUI program that imports nothing but Windows' own DLLs (the port
# library is loaded at run time, the C and C++ runtimes are linked in); the
# texts with Windows line ends, the README holding the Windows and Wiring
# sections, the licence the project's.
#
# Usage: check-windows-zip.sh ZIP VELDRIN-EXE OBJDUMP SOURCE-DIR
set -uo pipefail

zip=$1
program=$2
objdump=$3
source_dir=$4
. "$(dirname "$0")/../../support/checks.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && cmake -E tar xf "$zip") || { echo "FAIL: cannot unpack $zip" >&2; exit 1; }

held=$(cd "$scratch" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')
[ "$held" = "Veldrin/LICENSE.txt Veldrin/README.txt Veldrin/veldrin.exe " ] ||
    fail "the zip holds: $held"

cmp -s "$scratch/Veldrin/veldrin.exe" "$program" || fail "veldrin.exe is not the program just built"
headers=$("$objdump" -p "$program")
grep -q "file format pei-i386" <<<"$headers" || fail "veldrin.exe is not a 32-bit Windows program"
grep -qE "^Subsystem\s+0+2\s+\(Windows GUI\)" <<<"$headers" || fail "veldrin.exe is not a GUI program"
imports=$(awk '/DLL Name:/ {print tolower($3)}' <<<"$headers" | sort -u | tr '\n' ' ')
for dll in $imports; do
    case $dll in
    kernel32.dll | user32.dll | gdi32.dll | msvcrt.dll | comctl32.dll | advapi32.dll) ;;
    *) fail "veldrin.exe imports $dll, which Windows does not bring" ;;
    esac
done
echo "ok: veldrin.exe imports only $imports"

for text in README.txt LICENSE.txt; do
    file=$scratch/Veldrin/$text
    lines=$(wc -l <"$file")
    crlf=$(grep -c $'\r$' "$file")
    [ "$lines" -gt 0 ] && [ "$crlf" -eq "$lines" ] || fail "$text has $crlf Windows line ends in $lines lines"
done
readme=$(tr -d '\r' <"$scratch/Veldrin/README.txt")
for heading in "## Windows" "### The port I/O library" "## Wiring"; do
    grep -qx "$heading" <<<"$readme" || fail "README.txt lacks $heading"
done
grep -q "## Building by hand" <<<"$readme" && fail "README.txt holds Linux sections"
[ "$(tr -d '\r' <"$scratch/Veldrin/LICENSE.txt")" = "$(cat "$source_dir/LICENSE")" ] ||
    fail "LICENSE.txt is not the project's licence"

all_checks_passed && echo "ok: the zip"
