#!/usr/bin/env bash
# Fails when a source file includes a header from a layer above its own (the
# layers of tests/rules/layers.sh) or from another folder of its own floor,
# naming the file, the include and both layers; and when README.md's layout
# table lists the layers in another order.
# Usage: check-include-layers.sh SOURCE-DIRECTORY
set -euo pipefail
cd "$1"
. tests/rules/layers.sh
. tests/support/checks.sh

declare -A floor_of name_of
folders=()
for row in "${layer_table[@]}"; do
    read -r folder floor name <<<"$row"
    folders+=("$folder")
    floor_of[$folder]=$floor
    name_of[$folder]=$name
done

# The layer folder that holds PATH (the longest one that is a prefix of it),
# or nothing.
layer_of() {
    local best= folder
    for folder in "${folders[@]}"; do
        if [[ $1 == "$folder"/* && ${#folder} -gt ${#best} ]]; then best=$folder; fi
    done
    echo "$best"
}

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.rc')
else
    mapfile -t files < <(find "${folders[@]}" -name '*.cpp' -o -name '*.h' -o -name '*.rc')
fi
[ "${#files[@]}" -gt 0 ] || fail "no source files found in $PWD"

checked=0
for file in "${files[@]}"; do
    from=$(layer_of "$file")
    [ -n "$from" ] || continue
    while IFS= read -r line; do
        header=${line#*\"}
        header=${header%%\"*}
        to=$(layer_of "$header")
        [ -n "$to" ] || continue # a generated or system header
        checked=$((checked + 1))
        if [ "${floor_of[$to]}" -gt "${floor_of[$from]}" ]; then
            fail "$file: #include \"$header\" runs from $from (floor ${floor_of[$from]}," \
                "${name_of[$from]}) up to $to (floor ${floor_of[$to]}, ${name_of[$to]})"
        fi
        if [ "$to" != "$from" ] && [ "${floor_of[$to]}" -eq "${floor_of[$from]}" ]; then
            fail "$file: #include \"$header\" runs across floor ${floor_of[$from]}, from $from" \
                "(${name_of[$from]}) to $to (${name_of[$to]}); move what both need to a floor below"
        fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done
[ "$checked" -gt 0 ] || fail "no include of a layer's header found: is the layer table right?"

# README.md's layout table: the layer folders in the table's order.
mapfile -t listed < <(sed -n 's/^| `\([^`]*\)\/` |.*/\1/p' README.md)
in_readme=()
for folder in "${listed[@]}"; do
    if [ -n "${floor_of[$folder]:-}" ]; then in_readme+=("$folder"); fi
done
if [ "${in_readme[*]}" != "${folders[*]}" ]; then
    fail "README.md's layout table lists the layers as: ${in_readme[*]};" \
        "tests/rules/layers.sh has them as: ${folders[*]}. Make the two agree."
fi

all_checks_passed
