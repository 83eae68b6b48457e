#!/usr/bin/env bash
# Judges what the guest session recorded: the bytes that QEMU's parallel port
# handed over (one per fall of E, so exactly the instruction and character
# bytes a module latches, in order), the registers read back after each end,
# the three runs that must fail with a message that tells the user what to
# do, the one a signal ends while it waits for the port, the one signals end
# and the one whose display goes away. Prints one line per check and
# exits 1 if any failed.
#
# Usage: check-kernel-port-results.sh RESULTS-DIR TYPED-TEXT MODULE-DIR
set -uo pipefail

results=$1
typed_text=$2
module=$3
. "$(dirname "$0")/verdicts.sh" # check, ok, fail, recorded
hex_of() { printf '%s' "$1" | od -An -v -tx1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

# --- The fixture itself: the node as udev makes it, one user in lp, one not.
node=$(recorded node)
check "/dev/parport0 is root:lp 0660 (it is $node)" [ "$node" = "root:lp 660" ]
check "lcdtester is in group lp" grep -q '(lp)' "$results/id-lcdtester"
not_in_lp() { ! grep -q '(lp)' "$results/id-$1"; }
check "lcdstranger is not in group lp" not_in_lp lcdstranger

# --- The two runs that must stop at the port during the load.
refused() {
    local run=$1 what=$2 pattern=$3
    local status stderr
    status=$(recorded "$run.status")
    stderr=$(recorded "$run.stderr")
    check "$what: veldrin ends with status 1 (it ended with $status)" [ "$status" = 1 ]
    check "$what: a message box is shown" [ -s "$results/$run.box" ]
    check "$what: the message names /dev/parport0" grep -qF /dev/parport0 <<<"$stderr"
    check "$what: the message says /$pattern/" grep -qE "$pattern" <<<"$stderr"
    check "$what: nothing reaches the port" \
        [ "$(recorded "$run.port-size-before")" = "$(recorded "$run.port-size-after")" ]
}
refused no-ppdev "without ppdev" '[Ll]oad .*parport_pc.*ppdev|modprobe .*parport_pc.*ppdev'
refused no-lp "without group lp" 'Permission denied.*(\<lp\> group|group \<lp\>)'
refused held "while the panel holds the port" \
    'another program has held it for [0-9]+ seconds.*(Wait|close the program)'
status=$(recorded held-signal.status)
check "SIGTERM while waiting for the held port: veldrin ends with status 0 (it ended with $status)" \
    [ "$status" = 0 ]
check "SIGTERM while waiting for the held port: it ends without SIGKILL" \
    [ ! -e "$results/held-signal.hung" ]
check "SIGTERM while waiting for the held port: no box is left" [ ! -s "$results/held-signal.boxes" ]
check "SIGTERM while waiting for the held port: nothing reaches the port" \
    [ "$(recorded held-signal.port-size-before)" = "$(recorded held-signal.port-size-after)" ]
read -r held_from held_box <<<"$(recorded held.uptimes)"
echo "note: the second veldrin's box showed $(awk -v a="$held_from" -v b="$held_box" \
    'BEGIN { printf "%.1f", b - a }' 2>/dev/null) s after it started"

# --- The run as a member of lp: the bytes of the greeting and of each click.
status=$(recorded lp.status)
check "with group lp: the panel is shown" [ -s "$results/lp.panel" ]
check "with group lp: veldrin ends with status 0 once its window closes (it ended with $status)" \
    [ "$status" = 0 ]
check "with group lp: the port was untouched before the program ran" \
    [ "$(recorded lp.port-size-before)" = 0 ]

mapfile -t port < <(od -An -v -tx1 "$results/port.bin" | tr -s ' ' '\n' | sed '/^$/d')
offset=0
# Compares the next bytes of the port's output with those a step must write.
expect_step() {
    local step=$1 expected=$2
    local -a want
    read -r -a want <<<"$expected"
    local got="${port[*]:offset:${#want[@]}}"
    if [ "$got" = "$expected" ]; then
        ok "port bytes for $step"
    else
        fail "port bytes for $step at offset $offset: expected [$expected], got [$got]"
    fi
    offset=$((offset + ${#want[@]}))
}
text_at() { # the port's bytes from OFFSET, COUNT of them, as text
    local byte text=
    for byte in "${port[@]:$1:$2}"; do text+=$(printf '%b' "\\x$byte"); done
    printf '%s' "$text"
}

clear=01 home=02 line_two=c0
greeting="38 0e 06 $clear $(hex_of LCD) $line_two $(hex_of Initialized)"
expect_step "the greeting at the load" "$greeting"
expect_step "Send with the box's first text" "$clear $(hex_of 'Send this data.')"
expect_step "Clear" "$clear"
expect_step "New Line" "$line_two"
expect_step "Send with the typed text" "$clear $(hex_of "$typed_text")"
expect_step "Home" "$home"

# Display Time under LC_ALL=C: "Time HH:MM:SS" on line one, "Date MM/DD/YY" on
# line two, the time between the two clock readings around the click.
shown_time=$(text_at $((offset + 6)) 8)
before=$(recorded time-before) after=$(recorded time-after) date=$(recorded date)
if [[ $shown_time =~ ^[0-2][0-9]:[0-5][0-9]:[0-5][0-9]$ ]] &&
    ! [[ $shown_time < $before ]] && ! [[ $shown_time > $after ]]; then
    ok "Display Time shows $shown_time, between $before and $after"
else
    fail "Display Time shows the time '$shown_time', expected HH:MM:SS between $before and $after"
fi
expect_step "Display Time" \
    "$clear $(hex_of "Time $shown_time") $line_two $(hex_of "Date $date")"
expect_step "Initialize" "$greeting"
expect_step "the load of the run ended by SIGTERM" "$greeting"
expect_step "the load of the run whose display went away" "$greeting"
expect_step "Send in that run" "$clear $(hex_of 'Send this data.')"
check "no byte beyond the steps' (the port handed over ${#port[@]}, the steps $offset)" \
    [ "${#port[@]}" -eq "$offset" ]

# --- The lines parked at each end: every data line low, E low, RS at
# instruction, pin 16 low. Bits 5-7 of the control register are not the
# lines' (QEMU reads bits 6 and 7 as set).
parked() {
    local what=$1 prefix=$2 data control
    data=$(recorded "${prefix}register-data")
    control=$(recorded "${prefix}register-control")
    check "$what: data register parked at 0x00 (read 0x$data)" [ "$data" = 00 ]
    if [[ $control =~ ^[0-9a-f]{2}$ ]] && [ $((0x$control & 0x1f)) -eq $((0x0b)) ]; then
        ok "$what: control register parked at 0x0B in its low five bits (read 0x$control)"
    else
        fail "$what: control register parked at 0x0B in its low five bits (read 0x$control)"
    fi
}
parked "closed" ""

# --- The run ended by SIGTERM and then SIGINT after SIGINT, started with its
# standard error closed: it showed its panel and closed as by its close
# button, parking the lines that its load had left at the last character and
# the data rest.
status=$(recorded signal.status)
check "SIGTERM: the panel was shown" [ -s "$results/signal.panel" ]
check "SIGTERM, then SIGINTs: veldrin ends with status 0 (it ended with $status)" [ "$status" = 0 ]
parked "SIGTERM" signal.

# --- The run whose X server went away: parked, said, status 1.
status=$(recorded display-gone.status)
check "display gone: the panel was shown" [ -s "$results/display-gone.panel" ]
check "display gone: veldrin ends with status 1 (it ended with $status)" [ "$status" = 1 ]
check "display gone: it says that the display went away" \
    grep -q '^veldrin: the display went away' "$results/display-gone.stderr"
parked "display gone" display-gone.

# --- The run on the emulated module: the guest's veldrin on /dev/parport1,
# QEMU's second port, which QEMU drives with ppdev calls on the host's
# emulated /dev/parport0. The module shows the greeting and the Send, and the
# checker judges every write that the guest's kernel carried there. E stays
# high from QEMU's start, whose claim of the host's port puts the kernel's
# 0x0C on it, while the guest's port probe moves RS and the data lines, until
# the panel's first write parks the lines (0x0B) and lowers it: the module
# reports the claim, once for all that this long pulse breaks. From the
# panel's first write on, no rule may break.
status=$(recorded module.status)
check "on the emulated module: the panel was shown" [ -s "$results/module.panel" ]
check "on the emulated module: veldrin ends with status 0 (it ended with $status)" [ "$status" = 0 ]
check "on the emulated module: nothing reaches the first port" \
    [ "$(recorded module.port-size-before)" = "$(recorded module.port-size-after)" ]
for line in "|LCD             |" "|Initialized     |" "|Send this data. |"; do
    check "on the emulated module: it shows $line" grep -qxF -- "$line" "$module/module.out"
done
# The time of E's first fall in the pin trace, in microseconds, as the
# reports give their moments: the panel's first write.
first_fall=$(awk '/^#/ { time = substr($0, 2) } /^1e$/ { high = 1 } /^0e$/ && high { print int(time / 1000); exit }' \
    "$module/module.vcd" 2>/dev/null)
check "on the emulated module: E fell (at ${first_fall:-no time} us)" [ -n "$first_fall" ]
# Each report with its moment in microseconds, one a line; the port's claim,
# at QEMU's start, has none and counts as the first moment.
timed() {
    sed -nE -e "s/^(veldrin-sim: timing: at the port's claim: .*)$/0 \1/p" \
        -e 's/^(veldrin-sim: timing: at ([0-9]+)\.([0-9]{3}) ms: .*)$/\2\3 \1/p' \
        "$module/module.err" 2>/dev/null
}
before=$(timed | awk -v first="${first_fall:-0}" '$1 + 0 < first + 0' | wc -l)
at_first=$(timed | awk -v first="${first_fall:-0}" '$1 + 0 == first + 0' | cut -d' ' -f2-)
after=$(timed | awk -v first="${first_fall:-0}" '$1 + 0 > first + 0' | cut -d' ' -f2-)
echo "note: reports before the panel's first write, of QEMU's start and the guest's port probe: $before"
[ -z "$at_first" ] || echo "note: at the panel's first write, which parks the lines: ${at_first#veldrin-sim: timing: }"
check "on the emulated module: every write of the panel's after its first keeps the datasheet's timing${after:+ (broken: $after)}" \
    [ -z "$after" ]
grep -E '^veldrin-sim: (shortest|timing: [0-9]+ reports?:|[0-9]+ writes? lost)' "$module/module.err" |
    sed 's/^veldrin-sim: /note: the module: /'

all_checks_passed
