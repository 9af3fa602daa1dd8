# shellcheck shell=bash
# Sourced by the commands that build and install the programs (run.sh, test.sh): sets $here to the
# source folder, lets ccache (when installed) share objects between clones in other folders, and
# installs what is missing.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
bash "$here/scripts/deps.sh"

# Builds the configured build folder $1 and installs it into its installation root. As root, the
# web engine's sandbox (which will not run as root) is turned off for the programs started next.
build_and_install() {
    cmake --build "$1" -j"$(nproc)"
    cmake --install "$1" > /dev/null
    if [ "$(id -u)" -eq 0 ]; then
        export QTWEBENGINE_DISABLE_SANDBOX=1
    fi
}
