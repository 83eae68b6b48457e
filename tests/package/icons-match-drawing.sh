#!/usr/bin/env bash
# The installed icons are made from panel/icon/veldrin.xpm, the drawing the
# window shows: remade now, each size must match the committed PNG pixel for
# pixel (transparency included), so a changed drawing cannot ship with stale
# icons. Run packaging/icons/make-icons after changing the drawing.
#
# Usage: icons-match-drawing.sh SOURCE-DIR
set -uo pipefail

source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

"$source_dir/packaging/icons/make-icons" "$scratch" || exit 1
for size in 16 32 48 64 128; do
    committed=$source_dir/packaging/icons/${size}x${size}/veldrin.png
    remade=$scratch/${size}x${size}/veldrin.png
    if ! differing=$(compare -metric AE "$committed" "$remade" null: 2>&1); then
        echo "FAIL: ${size}x${size} does not match the drawing (pixels differing: $differing);" \
            "run packaging/icons/make-icons and commit the PNGs" >&2
        failures=$((failures + 1))
    else
        echo "ok: ${size}x${size} matches the drawing"
    fi
done
[ "$failures" -eq 0 ]
