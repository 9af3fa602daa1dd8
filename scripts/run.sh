#!/usr/bin/env bash
# Installs what is missing, builds, installs the programs and the sample course into the
# installation root, and starts coursebook there with the root as its current folder.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/deps.sh"
root="${COURSEBOOK_ROOT:-$HOME/Учебник}"
cmake -S "$here" -B "$here/build" -DCOURSEBOOK_ROOT="$root"
cmake --build "$here/build" -j"$(nproc)"
cmake --install "$here/build"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
cd "$root"
exec ./coursebook
