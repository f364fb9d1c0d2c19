# Shared settings for the project's scripts (sourced, not run).
root="${root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
build_dir="${JANGLEBOLT_BUILD_DIR:-$root/build}"
jobs="${JANGLEBOLT_JOBS:-2}"

# A compiler cache outside the checkout survives fresh clones; the base
# directory lets clones in other folders share its entries.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
