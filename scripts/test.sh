#!/usr/bin/env bash
# Installs what is missing, builds with a private installation root, installs into it and runs the
# whole test suite under a virtual display on a Russian desktop, with a throwaway PostgreSQL server
# for the lab tests (stopped and removed at the end, whatever the tests did); then builds the unit
# tests once more under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/) and runs
# them. A skip that tests/expected-skips.txt does not list fails the run.
set -euo pipefail
# shellcheck source=SCRIPTDIR/build-common.sh
. "$(dirname "$0")/build-common.sh"
build="$here/build-test"
root="$build/root"
asan="$here/build-asan"
started=$SECONDS
cmake -S "$here" -B "$build" -DCOURSEBOOK_ROOT="$root" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCOURSEBOOK_WARNINGS_AS_ERRORS=ON -DCOURSEBOOK_REQUIRE_E2E=ON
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

# As students and teachers run the programs: a Russian desktop (the workbook road runs once on a
# Kazakh one too).
export LANG=ru_RU.UTF-8
unset LC_ALL LC_NUMERIC LC_MESSAGES LANGUAGE

# ctest <build folder> <ctest arguments...>: runs the tests under a virtual display and fails on a
# skip that is not listed. Every test's whole output is kept for the skip check.
run_tests() {
    local folder="$1"
    shift
    (cd "$folder" && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --timeout 600 \
        --test-output-size-passed 4000000 --output-junit "$folder/ctest-results.xml" "$@")
    /usr/bin/python3 "$here/scripts/check-skips.py" "$folder/ctest-results.xml" "$here/tests/expected-skips.txt"
}
run_tests "$build"
echo "Main build and tests: $((SECONDS - started)) s"

# The unit tests under the sanitizers, in a build folder of their own (no end-to-end tests, no
# benchmarks). A finding ends the test program with an error.
asan_started=$SECONDS
# Light optimisation and line tables only: it builds faster, and the findings still name the line.
cmake -S "$here" -B "$asan" -DCOURSEBOOK_ROOT="$asan/root" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DCOURSEBOOK_WARNINGS_AS_ERRORS=ON -DCOURSEBOOK_SANITIZE=ON -DCOURSEBOOK_BUILD_E2E=OFF
cmake --build "$asan" -j"$(nproc)"
# The fault-injection library is preloaded ahead of the sanitizer's runtime in one test; Qt
# WebEngine's Chromium frees through sized deletes that the sanitizer takes for a mismatch.
export ASAN_OPTIONS="detect_leaks=1:verify_asan_link_order=0:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:new_delete_type_mismatch=0"
export LSAN_OPTIONS="suppressions=$here/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$here/tests/sanitizer/ubsan.supp"
run_tests "$asan"
echo "Sanitizer build and tests: $((SECONDS - asan_started)) s; all: $((SECONDS - started)) s"
