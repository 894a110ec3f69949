#!/usr/bin/env bash
# Checks that every C++ source and header of the repository is laid out as its
# .clang-format says, and names the files that are not (`clang-format -i FILE` lays one
# out). The files are those git tracks, or outside a git checkout every .cpp and .h file
# but those of the build folders.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$ROOT"
if ! command -v clang-format >/dev/null; then
    echo "check-format: clang-format is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
fi
# Without it clang-format would quietly lay the files out in its own default style.
if [ ! -f .clang-format ]; then
    echo "check-format: $ROOT/.clang-format is missing" >&2
    exit 1
fi

if command -v git >/dev/null && [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
    mapfile -t files < <(find . \( -path './build*' -o -path ./out -o -path ./.git \) -prune -o \
        -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
fi
if [ ${#files[@]} -eq 0 ]; then
    echo "check-format: no C++ files found in $ROOT" >&2
    exit 1
fi
# clang-format names the file, line and column of each place that would change; the
# names are enough here. A .clang-format it cannot read fails every file: then its own
# message is shown.
if out=$(clang-format --style=file --dry-run --Werror "${files[@]}" 2>&1); then
    echo "All ${#files[@]} C++ files are laid out as .clang-format says."
    exit 0
fi
names=$(printf '%s\n' "$out" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ -z "$names" ]; then
    echo "check-format: clang-format failed:" >&2
    printf '%s\n' "$out" >&2
    exit 1
fi
echo "These files are not laid out as .clang-format says (clang-format -i FILE lays one out):" >&2
printf '%s\n' "$names" | sed 's/^/  /' >&2
exit 1
