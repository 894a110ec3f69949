#!/usr/bin/env bash
# Installs what building and testing PLIMO needs on Debian (run as root).
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkgconf ccache
    # applies the build's patches to copies of JUCE files (cmake/patches)
    patch
    juce-modules-source juce-tools
    libgtest-dev libbenchmark-dev
    # FFTW for JUCE's FFT (linked statically, single precision)
    libfftw3-dev
    clang libclang-rt-14-dev
    # the layout check of the C++ files (scripts/check-format.sh)
    clang-format
    xvfb xauth fonts-dejavu-core
    # JACK: headers for the standalone's JACK devices (JUCE loads libjack at run time),
    # and the server the standalone tests run it on
    libjack-jackd2-dev jackd2
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
