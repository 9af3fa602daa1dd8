#!/usr/bin/env bash
# Installs what is missing, builds the programs (no tests, benchmarks or fuzz targets), installs
# them and the sample course into the installation root, and starts coursebook there with the root
# as its current folder. A second run with nothing changed neither configures nor rebuilds.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
# ccache (when installed) shares objects between clones in other folders.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
bash "$here/scripts/deps.sh"
root="${COURSEBOOK_ROOT:-$HOME/Учебник}"
build="$here/build"
cache="$build/CMakeCache.txt"
# Configure only when there is no build folder yet or the settings differ from the cached ones;
# otherwise the build step itself reconfigures when a CMakeLists.txt has changed.
if [ ! -f "$cache" ] ||
   ! grep -qxF "COURSEBOOK_ROOT:PATH=$root" "$cache" ||
   ! grep -qxF "COURSEBOOK_BUILD_TESTS:BOOL=OFF" "$cache"; then
  cmake -S "$here" -B "$build" -DCOURSEBOOK_ROOT="$root" -DCOURSEBOOK_BUILD_TESTS=OFF
fi
cmake --build "$build" -j"$(nproc)"
cmake --install "$build" > /dev/null
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
cd "$root"
exec ./coursebook
