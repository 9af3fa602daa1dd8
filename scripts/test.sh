#!/usr/bin/env bash
# Installs what is missing, builds with a private installation root, installs into it and runs the
# whole test suite under a virtual display, with a throwaway PostgreSQL server for the lab tests
# (stopped and removed at the end, whatever the tests did).
set -euo pipefail
# shellcheck source=SCRIPTDIR/build-common.sh
. "$(dirname "$0")/build-common.sh"
build="$here/build-test"
root="$build/root"
cmake -S "$here" -B "$build" -DCOURSEBOOK_ROOT="$root" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCOURSEBOOK_WARNINGS_AS_ERRORS=ON
build_and_install "$build"
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"

server="$(mktemp -d "${TMPDIR:-/tmp}/coursebook-lab-server.XXXXXX")"
cleanup() {
    bash "$here/lab/throwaway-server.sh" stop "$server" || true
    rm -rf "$server"
}
trap cleanup EXIT
# The lab tests fail rather than skip should the server be missing.
export COURSEBOOK_LAB_REQUIRED=1
bash "$here/lab/throwaway-server.sh" start "$server"
# shellcheck source=/dev/null
. "$server/env"

cd "$build"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --timeout 600
