#!/usr/bin/env bash
# Fails when a C or C++ source of the repository differs from how .clang-format lays it out.
# Pinned to Debian 12's clang-format 14: other versions break lines differently.
#
#   tools/check-format.sh          check every tracked source; lists the files that differ
#   tools/check-format.sh --fix    rewrite them in place
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
formatter=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$formatter" >/dev/null; then
    echo "check-format: $formatter not found (package clang-format-14)" >&2
    exit 2
fi

cd "$root"
if [[ -d .git ]]; then
    mapfile -t files < <(git ls-files '*.c' '*.h' '*.cpp')
else
    mapfile -t files < <(find . -path ./build -prune -o -path ./out -prune -o \
                              \( -name '*.c' -o -name '*.h' -o -name '*.cpp' \) -print | sort)
fi

if [[ ${1:-} == --fix ]]; then
    "$formatter" -i "${files[@]}"
    exit 0
fi

differ=()
for file in "${files[@]}"; do
    if ! "$formatter" --dry-run --Werror "$file" >/dev/null 2>&1; then
        differ+=("$file")
    fi
done
if [[ ${#differ[@]} -gt 0 ]]; then
    echo "check-format: ${#differ[@]} of ${#files[@]} files differ from .clang-format:"
    printf '  %s\n' "${differ[@]}"
    echo "check-format: run tools/check-format.sh --fix"
    exit 1
fi
echo "check-format: ${#files[@]} files as .clang-format lays them out"
