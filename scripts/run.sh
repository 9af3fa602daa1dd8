#!/usr/bin/env bash
# Installs what is missing, builds the programs (no tests, benchmarks or fuzz targets), installs
# them and the sample course into the installation root, and starts coursebook there with the root
# as its current folder. A second run with nothing changed neither configures nor rebuilds.
set -euo pipefail
# shellcheck source=SCRIPTDIR/build-common.sh
. "$(dirname "$0")/build-common.sh"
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
build_and_install "$build"
cd "$root"
exec ./coursebook
