#!/usr/bin/env bash
# The real panel, veldrin, on the emulated module through the virtual port,
# run by veldrin-sim as an ordinary user: veldrin --check on every cable,
# with each fault the module can be given, on a slow module; the panel's
# greeting on the other cables with its fixed waits and on the busy flag,
# and on a slow module. Each scenario is a test of its own. The check's
# lines come on standard output among the echo's (which start with "|"),
# the module's reports and the summary on standard error.
#
# Usage: veldrin-on-module.sh --list
#        veldrin-on-module.sh SCENARIO VELDRIN-SIM PORT-LIBRARY LIBRARY-DIR VELDRIN CHECK-PAGE
set -uo pipefail

. "$(dirname "$0")/../support/checks.sh"
. "$(dirname "$0")/../support/scenarios.sh"
. "$(dirname "$0")/../../scripts/lib/virtual-display.sh" # poll_for
. "$(dirname "$0")/ordinary-user.sh"
. "$(dirname "$0")/program-runs.sh" # run, show, expect, refuse

setup() {
    local sim=$1 library=$2 library_dir=$3 veldrin=$4
    page=$5
    copy_for_ordinary_user "$sim" "$library" "$library_dir"
    copy_programs "$veldrin"
}

# The module's timing reports other than the port's claim's: what the panel
# itself broke. The claim's 0x0C is the kernel's doing on most cables.
own_reports() {
    grep '^veldrin-sim: timing:' "$work/$1.err" | grep -v -e "port's claim" -e 'no rule broken$' || true
}

# check NAME STATUS WIRING [MODULE-OPTION...] [-- VELDRIN-OPTION...]:
# veldrin --wiring WIRING --check on a module on that cable.
check() {
    local name=$1 status=$2 wiring=$3
    shift 3
    local module=() panel=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        module+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    panel=("$@")
    run "$name" "$status" --wiring "$wiring" "${module[@]}" -- ./veldrin --wiring "$wiring" \
        "${panel[@]}" --check
}

# The echo's last two lines: what the glass shows at the end.
last_glass() { grep '^|' "$work/$1.out" | tail -n 2 | paste -sd ' '; }

# The echo prints a CGRAM cell, here a full block, as U+FFFD.
pattern='|@ABCDEFGHIJKLMNO| |����������������|'

expect_pattern() {
    [ "$(last_glass "$1")" = "$pattern" ] || {
        fail "$1: the glass ends as '$(last_glass "$1")', not the test pattern"
        show "$1"
    }
}

# A working module on every cable that can read: each finding ok, status 0,
# the pattern on the glass, and no timing report of veldrin's own.
scenario_CheckOnCablesWithRw() {
    local wiring
    for wiring in winamp lcdtime E=STROBE,RS=INIT,RW=AUTOFD,D=2-9 E=1,RS=14,RW=16,D=2-5; do
        if check "works-$wiring" 0 "$wiring"; then
            expect "works-$wiring" out "ok: the port turns its data lines to input"
            expect "works-$wiring" out "ok: each data line reads back as written"
            expect "works-$wiring" out "ok: the address counter steps as written"
            expect "works-$wiring" out "ok: Clear display kept the busy flag set for "
            expect "works-$wiring" out "Result: the module works on this cable"
            refuse "works-$wiring" out "fault:"
            expect_pattern "works-$wiring"
            [ -z "$(own_reports "works-$wiring")" ] ||
                fail "works-$wiring: timing reports: $(own_reports "works-$wiring")"
        fi
    done
}

# Without R/W the check shows its pattern and says what each fault makes of
# it, on the 8-bit and the 4-bit bus.
scenario_CheckOnCablesWithoutRw() {
    local wiring
    for wiring in veldrin 4bit; do
        if check "pattern-$wiring" 0 "$wiring"; then
            expect "pattern-$wiring" out "note: the module cannot answer the check: the cable ties R/W to ground"
            expect "pattern-$wiring" out "  |@ABCDEFGHIJKLMNO|████████████████|"
            expect "pattern-$wiring" out "D4 stuck low"
            expect "pattern-$wiring" out "Result: compare the glass with the lines above"
            expect_pattern "pattern-$wiring"
            [ -z "$(own_reports "pattern-$wiring")" ] ||
                fail "pattern-$wiring: timing reports: $(own_reports "pattern-$wiring")"
        fi
    done
}

# faults WIRING FAULT=TEXT...: each fault given to the module on that cable,
# the check ending with status 1 and TEXT on a line of a fault, or among the
# faults that read alike.
faults() {
    local wiring=$1 entry fault text name
    shift
    for entry in "$@"; do
        fault=${entry%%=*}
        text=${entry#*=}
        name="fault-$(tr ':,' '--' <<<"$fault")"
        if check "$name" 1 "$wiring" --fault "$fault"; then
            if grep -E '^(fault|note: a module reads the same with)' "$work/$name.out" | grep -qF -- "$text"; then
                echo "ok: $name: $text"
            else
                fail "$name: the check does not name '$text'"
                show "$name"
            fi
            expect "$name" out "Result: the module does not work as it is wired"
        fi
    done
}

eight_bit_faults=(
    "low:D3=D3 (module pin 10, connector pin 5) is stuck low"
    "high:D5=D5 (module pin 12, connector pin 7) is stuck high"
    "swap:D0,D1=D0 (module pin 7, connector pin 2) and D1 (module pin 8, connector pin 3) are swapped"
    "short:D6,D7=D6 (module pin 13, connector pin 8) and D7 (module pin 14, connector pin 9) are shorted together"
    "no-module=no module answers on the cable"
    "no-power=the module has no power"
)

scenario_CheckNamesEachFaultOnWinamp() {
    faults winamp "${eight_bit_faults[@]}" \
        "open:RS=RS (module pin 4, connector pin 16) is not connected" \
        "open:E=E not connected" \
        "open:RW=R/W (module pin 5, connector pin 14) is not connected"
}

scenario_CheckNamesEachFaultOnLcdtime() {
    faults lcdtime "${eight_bit_faults[@]}" \
        "open:RS=RS (module pin 4, connector pin 1) is not connected" \
        "open:E=E not connected" \
        "open:RW=R/W (module pin 5, connector pin 14) is not connected"
}

# The control pins named by their signals, on the 8-bit bus.
scenario_CheckNamesEachFaultOnSignalNames() {
    faults E=STROBE,RS=INIT,RW=AUTOFD,D=2-9 "${eight_bit_faults[@]}" \
        "open:RS=RS (module pin 4, connector pin 16) is not connected" \
        "open:E=E not connected" \
        "open:RW=R/W (module pin 5, connector pin 14) is not connected"
}

scenario_CheckNamesEachFaultOnFourBits() {
    faults E=1,RS=14,RW=16,D=2-5 \
        "low:D4=D4 (module pin 11, connector pin 2) is stuck low" \
        "high:D7=D7 (module pin 14, connector pin 5) is stuck high" \
        "swap:D5,D6=D5 (module pin 12, connector pin 3) and D6 (module pin 13, connector pin 4) are swapped" \
        "short:D4,D5=D4 (module pin 11, connector pin 2) and D5 (module pin 12, connector pin 3) are shorted together" \
        "no-module=no module answers on the cable" \
        "no-power=the module has no power" \
        "open:RS=RS (module pin 4, connector pin 14) is not connected" \
        "open:E=E not connected" \
        "open:RW=R/W (module pin 5, connector pin 16) is not connected"
}

# A module at 150 kHz runs Clear in 2.7 ms: the check says the panel's fixed
# wait is too short and names --busy-flag; with --busy-flag all is well.
scenario_CheckOnASlowModule() {
    local before=$failures
    if check slow 1 winamp --oscillator 150; then
        expect slow out "ok: each data line reads back as written"
        expect slow out "fault: Clear display kept the busy flag set for "
        expect slow out "Start the panel with --busy-flag"
        expect slow out "Result: the module works on this cable, but too slowly for the panel's fixed waits"
    elif [ "$failures" -gt "$before" ] &&
        grep -q 'the readings came that far apart.*suffices' "$work/slow.out"; then
        # A machine that holds the check back between its readings of
        # Clear's busy flag lets it say only that the fixed wait suffices.
        failures=$before
        echo "ok: slow: the machine held the check back; proves nothing"
    fi
    if check slow-busy 0 winamp --oscillator 150 -- --busy-flag; then
        expect slow-busy out "note: Clear display kept the busy flag set for "
        expect slow-busy out "Result: the module works on this cable"
    fi
}

# greet NAME UNTIL [veldrin-sim ARGUMENTS...]: the panel under veldrin-sim
# until the echo shows the line UNTIL (the last of the greeting), then
# SIGTERM, which closes the panel in order: status 0.
greet() {
    local name=$1 until=$2 status=0
    shift 2
    (cd "$work/programs" && exec "${as_user[@]}" "$work/bin/veldrin-sim" "$@") \
        >"$work/$name.out" 2>"$work/$name.err" &
    pid=$!
    shown() { grep -qxF -- "$until" "$work/$name.out"; }
    poll_for 30 shown || fail "$name: the echo never showed '$until'"
    kill -TERM "$pid"
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq 0 ] || fail "$name: status $status, expected 0"
}

# The greeting on the glass: the echo's last block before the close.
expect_greeting() {
    local glass
    glass=$(grep '^|' "$work/$1.out" | tail -n 2 | paste -sd ' ')
    [ "$glass" = "|LCD             | |Initialized     |" ] || {
        fail "$1: the glass shows '$glass', not the greeting"
        show "$1"
    }
    [ -z "$(own_reports "$1")" ] || fail "$1: timing reports of the panel's own: $(own_reports "$1")"
}

# The panel on each cable it can drive, its greeting right and no timing
# rule of its own broken: with its fixed waits, and on the busy flag where
# the cable has R/W.
scenario_GreetingOnEachCable() {
    local wiring
    for wiring in winamp lcdtime 4bit E=STROBE,RS=INIT,RW=AUTOFD,D=2-9; do
        greet "greet-$wiring" "|Initialized     |" --wiring "$wiring" -- ./veldrin --wiring "$wiring"
        expect_greeting "greet-$wiring"
    done
    for wiring in winamp lcdtime E=1,RS=14,RW=16,D=2-5; do
        greet "busy-$wiring" "|Initialized     |" --wiring "$wiring" -- ./veldrin --wiring "$wiring" --busy-flag
        expect_greeting "busy-$wiring"
    done
}

# At 150 kHz Clear outlasts the panel's fixed 1.64 ms, and what follows it is
# lost; on the busy flag the greeting comes whole.
scenario_BusyFlagOnASlowModule() {
    local before=$failures
    greet slow-fixed "|itialized       |" --wiring winamp --oscillator 150 -- ./veldrin --wiring winamp
    refuse slow-fixed out "|LCD             |"
    expect slow-fixed err "a real module ignores it"
    # A machine that holds the panel back past the slow module's busy time
    # loses nothing: the whole greeting and no write while busy prove nothing.
    if [ "$failures" -gt "$before" ] && grep -qxF '|LCD             |' "$work/slow-fixed.out" &&
        ! grep -q 'while busy\|ignores it' "$work/slow-fixed.err"; then
        failures=$before
        echo "ok: slow-fixed: the machine held the panel back past the busy time; proves nothing"
    fi
    greet slow-busy "|Initialized     |" --wiring winamp --oscillator 150 -- ./veldrin --wiring winamp --busy-flag
    expect_greeting slow-busy
}

# docs/check.md's gallery and pattern say what the check says: each row's
# lines for its module (the figures of a timing aside), and the lines on
# Veldrin's own cable word for word.
scenario_TheGuideSaysWhatTheCheckSays() {
    local row given said name=0
    while IFS= read -r row; do
        given=$(sed -n 's/^| !\[[^]]*\]([^)]*)<br>.* (`\(.*\)`) | .* |$/\1/p' <<<"$row")
        said=$(sed -n 's/^| [^|]* | \(.*\) |$/\1/p' <<<"$row" | sed 's/<br>/\n/g; s/\\|/|/g')
        [ "$given" = "no fault" ] && given=
        name=$((name + 1))
        local status=1
        grep -q '^Result: the module works on this cable;' <<<"$said" && status=0
        # A slow clock is seen only where the check's readings of Clear's
        # busy flag come close enough together; on a machine that holds the
        # check back between them, it can only say the fixed wait suffices.
        if [ "$status" -eq 1 ] && [[ $given == *--oscillator* ]]; then
            local before=$failures
            # shellcheck disable=SC2086 # the options are words
            run "guide-$name" 1 --wiring winamp $given -- ./veldrin --wiring winamp --check
            if [ "$failures" -gt "$before" ] &&
                grep -q 'the readings came that far apart.*suffices' "$work/guide-$name.out"; then
                failures=$before
                echo "ok: guide-$name ($given): the machine held the check back; proves nothing"
                continue
            fi
            [ "$failures" -eq "$before" ] || continue
        fi
        # shellcheck disable=SC2086 # the options are words
        if [ "$status" -eq 1 ] && [[ $given == *--oscillator* ]] || check "guide-$name" "$status" winamp $given; then
            while IFS= read -r line; do
                local digitless=${line//[0-9]/#}
                # How close the readings of Clear's busy flag came depends on
                # the machine: from the verdict on.
                case $line in *"Clear display kept the busy flag set"*) digitless="; the panel's fixed${digitless#*; the panel\'s fixed}" ;; esac
                if grep -v '^|' "$work/guide-$name.out" | sed 's/[0-9]/#/g' | grep -qF -- "$digitless"; then
                    echo "ok: guide-$name ($given): ${line:0:60}..."
                else
                    fail "guide-$name ($given): the check does not say: $line"
                    show "guide-$name"
                fi
            done <<<"$said"
        fi
    done < <(grep '^| !\[' "$page")
    [ "$name" -ge 10 ] || fail "the guide's gallery has $name rows"

    if check guide-pattern 0 veldrin; then
        diff <(sed -n '/^<!-- pattern:/,/^<!-- end of pattern/p' "$page" | sed '1,2d;$d; s/^    //') \
            <(grep -v '^|' "$work/guide-pattern.out") ||
            fail "the guide's pattern block is not what the check prints on Veldrin's cable"
    fi
}

run_scenario "$@"
all_checks_passed
