#!/usr/bin/env bash
# A program of one's own against the zip's emulated port libraries, as
# README.txt tells a user to build one: a caller of every routine that each
# header declares, compiled with mingw-w64 and linked once with the mingw-w64
# import library (gcc -lNAME) and once, by Microsoft's linker's rules
# (lld-link), with NAME.lib. Each header must declare the routines that the
# table (virtualport/wire/PortRoutines.h, as the build reads it) gives its
# library, and each program import every one of them by its undecorated
# name from the DLL, as the DLL exports it.
#
# Usage: link-with-port-libraries.sh ZIP CC OBJDUMP LLD-LINK SOURCE-DIR IO-ROUTINES
#                                    INPOUT32-ROUTINES [CC-64 OBJDUMP-64]
set -uo pipefail

zip=$1
cc=$2
objdump=$3
lld_link=$4
here=$5/tests/package/windows
io_routines=$6
inpout32_routines=$7
cc_64=${8:-}
objdump_64=${9:-}
. "$(dirname "$0")/../../support/checks.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && cmake -E tar xf "$zip") || { echo "FAIL: cannot unpack $zip" >&2; exit 1; }
libraries=$scratch/emulated-port-libraries

# The routines a program imports from DLL, sorted, on one line.
imports() {
    "$1" -p "$2" | awk -v dll="$3" '
        /DLL Name:/ { on = tolower($3) == dll; next }
        on && NF == 0 { on = 0 }
        on && $1 ~ /^[0-9a-f]+$/ && NF == 3 { print $3 }' | LC_ALL=C sort | tr '\n' ' '
}
declared() { sed -n 's/^VELDRIN_PORT_ROUTINE [A-Z a-z]* WINAPI \([A-Za-z0-9]*\)(.*/\1/p' "$1" | LC_ALL=C sort | tr '\n' ' '; }

# check NAME CALLER HEADER ROUTINES CC OBJDUMP MACHINE
check() {
    local name=$1 caller=$2 header=$3 routines=$4 compiler=$5 dump=$6 machine=$7
    local want program
    want=$(declared "$libraries/$header")
    [ "$want" = "$(tr ' ' '\n' <<<"$routines" | LC_ALL=C sort | tr '\n' ' ')" ] ||
        fail "$header declares $want; the table gives $name.dll $routines"
    program=$scratch/$name-gcc.exe
    if "$compiler" -Wall -Wextra -Werror -Dentry=main -I "$libraries" "$here/$caller" -o "$program" \
        -L "$libraries" -l"$name" 2>"$scratch/$name-gcc.log"; then
        [ "$(imports "$dump" "$program" "$name.dll")" = "$want" ] ||
            fail "gcc -l$name: the program imports from $name.dll: $(imports "$dump" "$program" "$name.dll")"
    else
        fail "gcc -l$name does not link: $(cat "$scratch/$name-gcc.log")"
    fi
    # Microsoft's linker takes NAME.lib; the caller is compiled with mingw-w64,
    # without its C runtime, which that linker does not know.
    program=$scratch/$name-lld.exe
    "$compiler" -c -O2 -fno-asynchronous-unwind-tables -I "$libraries" "$here/$caller" \
        -o "$scratch/$name.o" || { fail "$caller does not compile"; return; }
    if "$lld_link" /nologo /safeseh:no /machine:"$machine" /entry:entry /subsystem:console \
        /nodefaultlib "$scratch/$name.o" "$libraries/$name.lib" /out:"$program" \
        >"$scratch/$name-lld.log" 2>&1; then
        [ "$(imports "$dump" "$program" "$name.dll")" = "$want" ] ||
            fail "$name.lib: the program imports from $name.dll: $(imports "$dump" "$program" "$name.dll")"
    else
        fail "$name.lib does not link: $(cat "$scratch/$name-lld.log")"
    fi
    echo "ok: $name.dll: every routine of $header through lib$name.a and $name.lib"
}

check inpout32 inpout32-caller.c inpout32.h "$inpout32_routines" "$cc" "$objdump" x86
check io iodll-caller.c iodll.h "$io_routines" "$cc" "$objdump" x86
if [ -n "$cc_64" ]; then
    check inpoutx64 inpout32-caller.c inpout32.h "$inpout32_routines" "$cc_64" "$objdump_64" x64
fi
all_checks_passed
