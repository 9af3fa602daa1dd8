#!/usr/bin/env python3
"""Fails the test command on a skip that is not expected.

    check-skips.py <ctest's JUnit file> <list of expected skips>

ctest counts a QtTest program whose functions skipped as passed, and a test that returned its
skip code as skipped; both are found here: the SKIP lines in each test's output and the tests
ctest did not run. Each must stand on the list, a line "<ctest test> <Class::function> <reason>"
("-" for a whole test); a line without a reason does not count. Exits 1 on any other skip."""
import re
import sys
import xml.etree.ElementTree as ElementTree

SKIP_LINE = re.compile(r"^SKIP\s*:\s*(\S+?::\S+?)\(.*?\)\s*(.*)$", re.MULTILINE)


def expected_skips(path):
    allowed = set()
    with open(path, encoding="utf-8") as listing:
        for line in listing:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split(None, 2)
            if len(parts) == 3 and parts[2].strip():
                allowed.add((parts[0], parts[1]))
    return allowed


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    allowed = expected_skips(sys.argv[2])
    unexpected = []
    seen = 0
    for case in ElementTree.parse(sys.argv[1]).getroot().iter("testcase"):
        test = case.get("name")
        seen += 1
        if case.get("status") in ("notrun", "disabled") or case.find("skipped") is not None:
            if (test, "-") not in allowed:
                unexpected.append(f"{test}: not run")
        out = case.findtext("system-out") or ""
        for function, reason in SKIP_LINE.findall(out):
            if (test, function) not in allowed:
                unexpected.append(f"{test}: {function} skipped: {reason.strip()}")
    if seen == 0:
        print("check-skips: no test results in " + sys.argv[1], file=sys.stderr)
        return 1
    if unexpected:
        print("Skips that are not on " + sys.argv[2] + " (a skip under the test command is a failure):")
        for line in unexpected:
            print("  " + line)
        return 1
    print(f"check-skips: {seen} tests, no unexpected skip")
    return 0


if __name__ == "__main__":
    sys.exit(main())
