#!/usr/bin/env bash
# A first program from docs/develop-without-a-module.md, as a reader meets
# it: the program saved under the name the page gives, then the page's
# commands run as they stand, in that folder, as an ordinary user. The
# page's `./run` builds veldrin-sim from the clone and runs it; here it is a
# stand-in that runs the build's veldrin-sim. The module must show the
# program's line, and the summary no timing rule broken but by the port's
# claim, which raises E before the program has written anything. One
# scenario for each language.
#
# Usage: first-program.sh --list
#        first-program.sh SCENARIO VELDRIN-SIM PORT-LIBRARY LIBRARY-DIR SOURCE-DIR
set -uo pipefail

. "$(dirname "$0")/../support/checks.sh"
. "$(dirname "$0")/../support/scenarios.sh"
. "$(dirname "$0")/../support/doc-blocks.sh"
. "$(dirname "$0")/ordinary-user.sh"

setup() {
    local sim=$1 library=$2 library_dir=$3
    page=$4/docs/develop-without-a-module.md
    copy_for_ordinary_user "$sim" "$library" "$library_dir"
}

scenario_C() {
    first_program hello-lcd.c '/* hello-lcd.c:' 'cc -o hello-lcd' '|Hello, module!  |'
}

scenario_Python() {
    first_program hello-lcd.py '"""hello-lcd.py:' './run -- python3' '|Hello, Python!  |'
}

# first_program FILE OPENING COMMANDS LINE: the page's block that opens with
# OPENING saved as FILE, its commands that open with COMMANDS run; the module
# must show LINE.
first_program() {
    local source_file=$1 opening=$2 commands=$3 line=$4
    local folder=$work/reader status=0 broken
    mkdir -m 777 "$folder"
    doc_block "$page" "$opening" >"$folder/$source_file" || fail "$page has no block that opens with $opening"
    doc_block "$page" "$commands" >"$work/commands" || fail "$page has no commands that open with $commands"
    printf '#!/bin/sh\nexec %q "$@"\n' "$work/bin/veldrin-sim" >"$folder/run"
    chmod -R a+rX "$folder" "$work/commands"
    chmod a+x "$folder/run"
    echo "--- the commands:"
    cat "$work/commands"

    # Debian's own Python, which has python3-parallel, first on the PATH.
    (cd "$folder" && timeout 120 "${as_user[@]}" env PATH=/usr/bin:/bin bash -e "$work/commands") \
        >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq 0 ] || fail "the commands ended with status $status"
    grep -qxF -- "$line" "$work/out" || fail "the module never showed $line"
    grep -qE '^veldrin-sim: .* ended with status 0 after [0-9]+ port writes$' "$work/err" ||
        fail "no summary of a program that ended with status 0"
    grep -q '^veldrin-sim: shortest E pulse [0-9.]* us, shortest gap between pulses [0-9.]* us$' "$work/err" ||
        fail "no shortest E pulse and gap in the summary"
    # Each report comes as it happens: the claim's alone may stand.
    broken=$(grep '^veldrin-sim: timing: at ' "$work/err" |
        grep -v "^veldrin-sim: timing: at the port's claim: " || true)
    [ -z "$broken" ] || fail "timing rules broken by the program: $broken"
    grep -qxE "veldrin-sim: timing: (no rule broken|1 report: port's claim 1)" "$work/err" ||
        fail "the summary counts more than the port's claim"
    if ! all_checks_passed; then
        echo "--- standard output:" >&2
        cat "$work/out" >&2
        echo "--- standard error:" >&2
        cat "$work/err" >&2
        return 1
    fi
    echo "ok: $source_file as the page shows it"
}

run_scenario "$@"
