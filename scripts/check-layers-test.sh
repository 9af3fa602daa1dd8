#!/usr/bin/env bash
# Runs check-layers.sh over a small made-up tree: each include that reaches a higher layer is
# named, the allowed ones are not, and the exit status says which.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

mkdir -p "$tree"/{core/tests,gui,apps/test,tests/common} "$tree"/quiz/{core,gui,tests} "$tree"/admin/core
touch "$tree"/core/anchors.h "$tree"/gui/errorbox.h "$tree"/quiz/core/engine.h "$tree"/quiz/gui/window.h \
    "$tree"/admin/core/users.h "$tree"/apps/test/program.h "$tree"/tests/common/files.h
include() { # file, header...
    local f=$1
    shift
    printf '#include "%s"\n' "$@" >"$tree/$f"
}
include core/database.cpp anchors.h errorbox.h
include core/tests/tst_database.cpp anchors.h files.h
include gui/skin.cpp anchors.h errorbox.h engine.h
include quiz/core/store.cpp anchors.h engine.h users.h window.h
include quiz/gui/window.cpp anchors.h errorbox.h engine.h window.h users.h files.h
include quiz/tests/tst_engine.cpp engine.h window.h users.h files.h program.h
include apps/test/main.cpp anchors.h window.h users.h program.h

expected=$(printf '%s\n' \
    'core/database.cpp:2: includes "errorbox.h" from gui/' \
    'gui/skin.cpp:3: includes "engine.h" from quiz/core/' \
    'quiz/core/store.cpp:3: includes "users.h" from admin/core/' \
    'quiz/core/store.cpp:4: includes "window.h" from quiz/gui/' \
    'quiz/gui/window.cpp:5: includes "users.h" from admin/core/' \
    'quiz/gui/window.cpp:6: includes "files.h" from tests/common/' \
    'quiz/tests/tst_engine.cpp:5: includes "program.h" from apps/test/' | sort)

output=$(bash "$here/check-layers.sh" "$tree")
status=$?
found=$(grep ': includes ' <<<"$output" | sort)
if [[ $status -ne 1 || "$found" != "$expected" ]]; then
    echo "check-layers.sh gave status $status and:"
    echo "$output"
    echo "expected status 1 and:"
    echo "$expected"
    exit 1
fi

# With the offending lines gone the same tree passes.
include core/database.cpp anchors.h
include gui/skin.cpp anchors.h errorbox.h
include quiz/core/store.cpp anchors.h engine.h
include quiz/gui/window.cpp anchors.h errorbox.h engine.h window.h
include quiz/tests/tst_engine.cpp engine.h window.h users.h files.h
if ! output=$(bash "$here/check-layers.sh" "$tree"); then
    echo "check-layers.sh failed a tree that keeps its layers:"
    echo "$output"
    exit 1
fi
echo "check-layers.sh: 7 reaching includes named, the clean tree passes."
