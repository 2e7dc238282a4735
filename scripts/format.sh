#!/usr/bin/env bash
# Checks the project's own C++ sources against .clang-format, or applies it.
#
#   scripts/format.sh            lists the files that differ; exit 1 when any does
#   scripts/format.sh --apply    rewrites them in place
#   scripts/format.sh [--apply] FILE...   the same for the files named
#
# The sources are the tracked .cpp and .h files, so build output (build*/)
# and generated headers (the UNO headers cppumaker makes under the build
# folder) are never touched.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

tool=""
for t in clang-format-14 clang-format; do
    command -v "$t" >/dev/null 2>&1 && { tool=$t; break; }
done
[ -n "$tool" ] || { echo "format.sh: clang-format is not installed (apt-get install clang-format-14)" >&2; exit 2; }

apply=0
if [ "${1:-}" = "--apply" ]; then
    apply=1
    shift
fi

if [ $# -gt 0 ]; then
    files=("$@")
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
    mapfile -t files < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
fi

if [ "$apply" -eq 1 ]; then
    printf '%s\0' "${files[@]}" | xargs -0 -r -n 50 "$tool" --style=file -i
    exit 0
fi

differ=0
for f in "${files[@]}"; do
    if ! "$tool" --style=file "$f" | cmp -s - "$f"; then
        echo "$f"
        differ=1
    fi
done
if [ "$differ" -eq 1 ]; then
    echo "format.sh: the files above differ from .clang-format (scripts/format.sh --apply)" >&2
fi
exit "$differ"
