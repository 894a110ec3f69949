#!/usr/bin/env bash
# Installs what is missing, builds the standalone program and starts it (needs a display).
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$ROOT/scripts/install-deps.sh"
configure_and_build "$ROOT/build" PLIMOSampler_Standalone -- -DCMAKE_BUILD_TYPE=Release
exec "$ROOT/build/plugin/PLIMOSampler_artefacts/Release/Standalone/PLIMO Sampler"
