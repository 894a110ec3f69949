#!/usr/bin/env bash
# Installs what is missing, checks the layout of every C++ file against .clang-format,
# builds everything and runs every test through ctest: the Release build (all tests, the
# VST3 host test, the benchmarks built), then every suite again under AddressSanitizer,
# and the threaded suites under ThreadSanitizer. Every build fails on a compiler warning
# in our code (PLIMO_WARNINGS_AS_ERRORS, cmake/PlimoWarnings.cmake).
# Suites are chosen by their ctest labels (see tests/CMakeLists.txt). In each stage the
# tests labelled serial (paced by the wall clock, or reading real windows back from the
# shared display) run after the others, one at a time with nothing alongside.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$ROOT/scripts/install-deps.sh"

echo "== Layout of the C++ files"
bash "$ROOT/scripts/check-format.sh"

export HOME_BACKUP="${HOME:-}"
export HOME="$(mktemp -d /tmp/plimo-ci-home-XXXXXX)"   # user folder and JUCE settings
export CCACHE_DIR="${CCACHE_DIR:-${HOME_BACKUP:-/root}/.cache/ccache}"

echo "== Release build"
configure_and_build "$ROOT/build" all -- -DCMAKE_BUILD_TYPE=Release
echo "== Release tests"
(cd "$ROOT/build" && xvfb-run -a ctest --output-on-failure -j "$JOBS" --timeout 300 -LE serial)
(cd "$ROOT/build" && xvfb-run -a ctest --output-on-failure -j 1 --timeout 300 -L serial)

# The sanitizer builds leave out the deliverables and the benchmarks: they need only the
# engine, the editor and the JUCE modules those use.
SANITIZER_ARGS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLIMO_BUILD_BENCHMARKS=OFF -DPLIMO_BUILD_DELIVERABLES=OFF)

echo "== AddressSanitizer build"
configure_and_build "$ROOT/build-asan" all -- "${SANITIZER_ARGS[@]}" -DPLIMO_SANITIZER=address
echo "== AddressSanitizer tests"
(cd "$ROOT/build-asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1 \
    xvfb-run -a ctest --output-on-failure -j "$JOBS" --timeout 600 -LE 'allocator|deliverable|serial')
(cd "$ROOT/build-asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1 \
    xvfb-run -a ctest --output-on-failure -j 1 --timeout 600 -L serial -LE 'allocator|deliverable')

echo "== ThreadSanitizer build"
configure_and_build "$ROOT/build-tsan" plimo_thread_tests -- "${SANITIZER_ARGS[@]}" -DPLIMO_SANITIZER=thread
echo "== ThreadSanitizer tests"
TSAN_SETTINGS="halt_on_error=1 second_deadlock_stack=1 suppressions=$ROOT/tests/tsan.supp"
(cd "$ROOT/build-tsan" && TSAN_OPTIONS="$TSAN_SETTINGS" \
    ctest --output-on-failure -j "$JOBS" --timeout 600 -L threads -LE serial)
(cd "$ROOT/build-tsan" && TSAN_OPTIONS="$TSAN_SETTINGS" \
    ctest --output-on-failure -j 1 --timeout 600 -L threads -L serial)
