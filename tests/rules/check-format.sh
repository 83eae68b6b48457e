#!/usr/bin/env bash
# Fails when a tracked C++ file is not as the project's .clang-format makes
# it, naming each such file and how to mend it.
# Usage: check-format.sh CLANG-FORMAT SOURCE-DIRECTORY
set -euo pipefail
clang_format=$1
cd "$2"

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
    mapfile -t files < <(find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
# One run over every file; each place it would change is reported as
# FILE:LINE:COLUMN: error: ..., from which the files' names are taken.
status=0
report=$("$clang_format" --dry-run -Werror "${files[@]}" 2>&1) || status=$?
mapfile -t unformatted < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' <<<"$report" | sort -u)
if [ "$status" -ne 0 ] && [ "${#unformatted[@]}" -eq 0 ]; then
    echo "FAIL: $clang_format could not check the files (status $status):" >&2
    echo "$report" >&2
    exit 1
fi
if [ "${#unformatted[@]}" -gt 0 ]; then
    echo "FAIL: not formatted as .clang-format makes them (${#unformatted[@]} files):" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    echo "Run: $clang_format -i ${unformatted[*]}" >&2
    exit 1
fi
echo "${#files[@]} files formatted as .clang-format makes them"
