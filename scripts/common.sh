# Shared settings of the build scripts.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_SLOPPINESS=time_macros
# Relative paths inside the checkout, so that clones in other folders share the cache.
export CCACHE_BASEDIR="$ROOT"
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
JOBS=$(nproc)

configure_and_build() { # dir, targets..., -- cmake args...
    local dir="$1"; shift
    local targets=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do targets+=("$1"); shift; done
    [ "${1:-}" = "--" ] && shift
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
    ninja -C "$dir" -j "$JOBS" "${targets[@]}"
}
