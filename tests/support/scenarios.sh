# Sourced by the test scripts that hold several scenarios, each registered
# with CTest as a test of its own (cmake/VeldrinTests.cmake,
# veldrin_add_scenario_tests). The script defines one function
# scenario_<Name> for each, with <Name> in CamelCase, and `setup`, which
# takes the script's arguments after the scenario's name and makes what the
# scenario needs: its own scratch folder and its own servers, so that
# scenarios run side by side never meet. It then ends with
#
#   run_scenario "$@"
#
# which, for `SCRIPT --list`, prints the scenarios' names one a line and ends
# the script; for `SCRIPT NAME ARGUMENTS...`, runs setup with the arguments
# and then that scenario. `skip_scenario REASON` ends a scenario that cannot
# run here with the status that CTest reads as skipped.

scenario_skipped_status=77

listed_scenarios() { declare -F | sed -n 's/^declare -f scenario_//p'; }

run_scenario() {
    if [ "${1:-}" = --list ]; then
        listed_scenarios
        exit 0
    fi
    local name=${1:-}
    if [ -z "$name" ] || ! declare -F "scenario_$name" >/dev/null; then
        echo "$(basename "$0"): no scenario '$name'; give one of: $(listed_scenarios | paste -sd ' ')" \
            "(--list lists them)" >&2
        exit 2
    fi
    shift
    setup "$@"
    "scenario_$name"
}

skip_scenario() {
    echo "skipped: $*"
    exit "$scenario_skipped_status"
}
