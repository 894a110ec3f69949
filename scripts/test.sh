#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through ctest:
# the Release build (all tests, the VST3 host test, the benchmarks built), then the
# engine tests again under AddressSanitizer and the threaded ones under ThreadSanitizer.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$ROOT/scripts/install-deps.sh"

export HOME_BACKUP="${HOME:-}"
export HOME="$(mktemp -d /tmp/plimo-ci-home-XXXXXX)"   # user folder and JUCE settings
export CCACHE_DIR="${CCACHE_DIR:-${HOME_BACKUP:-/root}/.cache/ccache}"

echo "== Release build"
configure_and_build "$ROOT/build" all -- -DCMAKE_BUILD_TYPE=Release
echo "== Release tests"
(cd "$ROOT/build" && xvfb-run -a ctest --output-on-failure -j "$JOBS" --timeout 300)

echo "== AddressSanitizer build"
configure_and_build "$ROOT/build-asan" plimo_tests plimo_state_fuzz_replay -- \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLIMO_SANITIZER=address -DPLIMO_BUILD_BENCHMARKS=OFF
echo "== AddressSanitizer tests"
(cd "$ROOT/build-asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1 \
    ctest --output-on-failure -j "$JOBS" --timeout 600 -R '^(Model|Codec|Generator|BankOps|Renderer|Analysis|Processor|Parameters|Commands|Snapshots|Concurrency|ProcessBlock|Pads|FileLoading|AnalysisThread|State|Export)\.|StateFuzzReplay')

echo "== ThreadSanitizer build"
configure_and_build "$ROOT/build-tsan" plimo_thread_tests -- \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLIMO_SANITIZER=thread -DPLIMO_BUILD_BENCHMARKS=OFF
echo "== ThreadSanitizer tests"
(cd "$ROOT/build-tsan" && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$ROOT/tests/tsan.supp" \
    ctest --output-on-failure -j "$JOBS" --timeout 600 -R '^threads:')
