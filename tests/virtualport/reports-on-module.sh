#!/usr/bin/env bash
# What the emulated module reports of real programs on it, run by veldrin-sim
# as an ordinary user: the port's claim on Veldrin's cable, a program on
# another cable than its own, one that never waits for the controller, one
# that updates its text quickly, one that reads back wrongly, a 4-bit program
# that loses a nibble, and the busy flag and address counter in the pin
# trace. The echo lines come on standard output, the reports and the summary
# on standard error. Each scenario is a test of its own.
#
# Usage: reports-on-module.sh --list
#        reports-on-module.sh SCENARIO VELDRIN-SIM PORT-LIBRARY LIBRARY-DIR PROGRAMS-DIR
set -uo pipefail

. "$(dirname "$0")/../support/checks.sh"
. "$(dirname "$0")/../support/scenarios.sh"
. "$(dirname "$0")/ordinary-user.sh"
. "$(dirname "$0")/program-runs.sh" # run, show, expect, refuse

setup() {
    local sim=$1 library=$2 library_dir=$3 programs=$4
    copy_for_ordinary_user "$sim" "$library" "$library_dir"
    copy_programs "$programs"
}

# PPCLAIM puts a new descriptor's control value 0x0C on the port, which on
# Veldrin's cable raises E and RS: one report of the claim's, for all it broke.
scenario_ClaimOnVeldrinsCable() {
    if run claim 0 -- ./ppdev-text "Claimed"; then
        expect claim out "|Claimed         |"
        expect claim err "veldrin-sim: timing: at the port's claim: control 0x0C raises E on this cable; a real module may latch a stray byte here"
        expect claim err "port's claim 1"
        refuse claim err "tAS"
    fi
}

# A program for Veldrin's cable on the winamp cable, where RS (pin 16) is high
# in every control value it writes: one line that names the presets, and the
# glass of a module that was never initialised.
scenario_AnotherCable() {
    if run cable 0 --wiring winamp -- ./outb-text "Wrong cable"; then
        expect cable err "veldrin-sim: wiring: none of 5 write cycles on this cable (winamp: E=1,RS=16,RW=14,D=2-9,E2=17) had RS low, so the controller took no instruction: the program may be made for another; try --wiring veldrin, lcdtime or 4bit, or a map of its pins"
        [ "$(grep -c '^veldrin-sim: wiring:' "$work/cable.err")" -eq 1 ] || fail "cable: the wiring line came more than once"
        expect cable out "|████████████████|"
    fi
}

# A program that never waits for the controller breaks the busy rule on
# nearly every write: the first three reports in full, then a count now and
# then (how many depends on the batches the link carries them in), and a
# summary with the writes a real module would have lost.
scenario_Hasty() {
    if run hasty 0 --oscillator 100 -- ./hasty-text fast 200; then
        [ "$(grep -c 'a real module ignores it$' "$work/hasty.err")" -le 3 ] ||
            fail "hasty: more than three busy reports in full"
        grep -qE '^veldrin-sim: timing: busy [0-9]+ times so far \(cycles while the controller was busy\); the rest are counted, not shown$' "$work/hasty.err" ||
            fail "hasty: no line that the busy reports are counted from here"
        grep -qE '^veldrin-sim: timing: [0-9]+ reports: .*busy [0-9]+' "$work/hasty.err" ||
            fail "hasty: no count of the busy reports in the summary"
        grep -qE '^veldrin-sim: [0-9]+ writes lost: a real module ignores a write while it is busy' "$work/hasty.err" ||
            fail "hasty: no count of the lost writes in the summary"
        [ "$(wc -l <"$work/hasty.err")" -lt 30 ] || fail "hasty: $(wc -l <"$work/hasty.err") lines on standard error"
    fi
}

# Sixteen texts 60 us apart come to veldrin-sim in a batch or two of the
# link; the echo prints every one.
scenario_QuickTexts() {
    if run quick 0 -- ./quick-texts; then
        local digits=0123456789ABCDEF length
        for length in $(seq 1 16); do
            expect quick out "|$(printf '%-16s' "${digits:0:$length}")|"
        done
    fi
}

# A data read straight after a data write; during a Clear (when the machine
# let the program read within 3 ms of it) the busy flag with the address
# from before it, and a data read that is not taken; and R/W raised while E
# is high.
scenario_Reads() {
    if run reads 0 --wiring winamp --oscillator 100 -- ./ppdev-reads; then
        expect reads err "data read straight after a data write, with no address set between: the datasheet gives the byte read as invalid"
        local after
        after=$(sed -n 's/^ppdev-reads: .*, data read \([0-9]*\) us after clear$/\1/p' "$work/reads.out")
        if [ -z "$after" ] || [ "$after" -lt 3000 ]; then
            # The address counter reads as before the Clear until tADD after
            # the busy flag has fallen.
            expect reads out "ppdev-reads: busy flag and address 0x83, data read"
            expect reads err "after Clear, which runs 4.10 ms at 100 kHz: a real module does not take it: the address counter stays, and the data lines carry undefined levels"
            expect reads out "ppdev-reads: busy flag and address 0x00 after clear"
        else
            echo "ok: reads: the read came ${after} us after Clear, too late to prove anything"
        fi
        expect reads err "after E rose, while E was high: a real module may take the cycle as a read or a write"
    fi
}

# The high half of the text's second byte lost on the 4-bit bus: its low
# half pairs with the next byte's high half, 0x24 ('$'), and the next low
# half, sent right after, comes while that byte runs, which puts the bus back
# in step. A program that the machine held back between two halves proves
# nothing.
scenario_LostNibble() {
    if run nibble 0 --wiring 4bit -- ./nibble-slip ABCDEF; then
        if grep -q '^nibble-slip: held back' "$work/nibble.out"; then
            echo "ok: nibble: $(grep '^nibble-slip: held back' "$work/nibble.out"), too slow to prove anything"
            return
        fi
        expect nibble out "|A\$DEF           |"
        expect nibble err "veldrin-sim: timing: at "
        expect nibble err ": the 4-bit bus went out of step here: the controller took the halves of two bytes as one, data write 0x24 ('\$'); a real module shows garbage until the halves fall in step again"
    fi
}

# The busy flag and the address counter beside the pins, and in the GTKWave
# save file.
scenario_BusyInTheTrace() {
    if run trace 0 --vcd "$work/tmp/trace.vcd" -- ./outb-text "Traced"; then
        grep -qx '\$var wire 1 b BF \$end' "$work/tmp/trace.vcd" &&
            grep -qx '\$var wire 7 a AC \[6:0\] \$end' "$work/tmp/trace.vcd" ||
            fail "trace: no busy flag or address counter declared"
        [ "$(grep -cx '1b' "$work/tmp/trace.vcd")" -gt 10 ] || fail "trace: the busy flag hardly rose"
        grep -qx 'b0000110 a' "$work/tmp/trace.vcd" || fail "trace: the address counter never reached 6"
        grep -qx 'emulated_module.controller.BF' "$work/tmp/trace.gtkw" ||
            fail "trace: the save file does not show the busy flag"
    fi
}

run_scenario "$@"
all_checks_passed
