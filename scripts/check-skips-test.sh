#!/usr/bin/env bash
# Runs check-skips.py over a small made-up JUnit file: a listed skip passes, an unlisted skip of a
# function, a skip whose list line gives no reason and a test ctest did not run each fail.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

junit() { # skip line of tst_a's output, status of tst_b
    cat >"$work/results.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="Linux" tests="2">
  <testcase name="tst_a" classname="tst_a" status="run"><system-out>PASS   : TestA::one()
$1
Totals: 1 passed, 0 failed, 1 skipped</system-out></testcase>
  <testcase name="tst_b" classname="tst_b" status="$2"><system-out></system-out></testcase>
</testsuite>
XML
}
check() { # expected exit status, list, what
    printf '%s\n' "$2" >"$work/list"
    /usr/bin/python3 "$here/check-skips.py" "$work/results.xml" "$work/list" >"$work/out" 2>&1
    local status=$?
    if [ "$status" -ne "$1" ]; then
        echo "FAIL: $3: exit $status, expected $1"
        cat "$work/out"
        exit 1
    fi
}
skip='SKIP   : TestA::two(row one) no display here
   Loc: [tst_a.cpp(12)]'
junit "$skip" run
check 0 "tst_a TestA::two needs a display" "a listed skip"
check 1 "" "an unlisted skip"
check 1 "tst_a TestA::two" "a list line without a reason"
check 1 "tst_a TestA::one other function" "another function listed"
junit "" notrun
check 1 "" "a test not run"
check 0 "tst_b - not built here" "a listed test not run"
junit "" run
check 0 "" "no skip at all"
echo "check-skips.py: every case as expected"
