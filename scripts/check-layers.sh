#!/usr/bin/env bash
# Checks that no lower folder's code includes a higher one's header.
#
# Usage: scripts/check-layers.sh [source root]
#
# Each #include "x.h" is mapped to the folder that holds x.h (the includer's own folder first, as
# the compiler looks there first). The layers, bottom to top:
#   core/                      may include core/
#   gui/                       may include core/, gui/
#   <area>/core                may include core/ and its own core
#   <area>/gui                 may include core/, gui/ and its own core and gui
#   <area>/ (anything else)    may include anything but apps/
#   apps/, tests/, bench/, fuzz/: anything
# where <area> is one of the subsystems below. Test folders (core/tests, <area>/tests, ...) may
# also include the common test helpers in tests/common.
# Headers not found in the tree (generated ones, libraries) are not checked.
# Prints every offending line and exits 1 when there is one.
set -euo pipefail

root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
areas=(content search admin statistics quiz editor sample)

is_area() {
    local a
    for a in "${areas[@]}"; do
        [[ "$1" == "$a" ]] && return 0
    done
    return 1
}

# The folders (relative to root) that a file in folder $1 may include from, as path prefixes; an
# entry "!apps/" means anything but apps/, "*" means anything.
allowed_for() {
    local dir=$1 test=""
    [[ "/$dir/" == */tests/* ]] && test="tests/common/"
    local top=${dir%%/*} rest=""
    [[ "$dir" == */* ]] && rest=${dir#*/}
    local part=${rest%%/*}
    case "$top" in
    core) echo "core/ $test" ;;
    gui) echo "core/ gui/ $test" ;;
    *)
        if is_area "$top"; then
            case "$part" in
            core) echo "core/ $top/core/" ;;
            gui) echo "core/ gui/ $top/core/ $top/gui/" ;;
            *) echo "!apps/" ;;
            esac
        else
            echo "*"
        fi
        ;;
    esac
}

permitted() { # $1: header's folder with a trailing slash, $2..: allowed entries
    local target=$1 entry
    shift
    for entry in "$@"; do
        case "$entry" in
        "*") return 0 ;;
        "!"*) [[ "$target" != "${entry#!}"* ]] && return 0 ;;
        *) [[ "$target" == "$entry"* ]] && return 0 ;;
        esac
    done
    return 1
}

# Every header of the tree by its file name, outside build folders.
declare -A headers
while IFS= read -r -d '' h; do
    rel=${h#"$root"/}
    name=${rel##*/}
    headers[$name]+="${rel%/*}/ "
done < <(find "$root" \( -path "$root/build*" -o -path "$root/.git" -o -path "$root/out" \) -prune -o \
    -type f \( -name '*.h' -o -name '*.hpp' \) -print0)

failures=0
while IFS= read -r -d '' file; do
    rel=${file#"$root"/}
    dir=${rel%/*}
    read -r -a allowed <<<"$(allowed_for "$dir")"
    [[ "${allowed[0]}" == "*" ]] && continue
    while IFS= read -r line; do
        number=${line%%:*}
        [[ "$line" =~ include[[:space:]]*\"([^\"]+)\" ]] || continue
        name=${BASH_REMATCH[1]}
        base=${name##*/}
        if [[ "$name" == */* && -f "$root/$dir/$name" ]]; then
            candidates=("$(cd "$root/$dir/${name%/*}" && pwd)")
            candidates=("${candidates[0]#"$root"/}/")
        elif [[ -f "$root/$dir/$name" ]]; then
            candidates=("$dir/")
        elif [[ -n "${headers[$base]:-}" ]]; then
            read -r -a candidates <<<"${headers[$base]}"
        else
            continue
        fi
        ok=0
        for c in "${candidates[@]}"; do
            if permitted "$c" "${allowed[@]}"; then
                ok=1
                break
            fi
        done
        if ((!ok)); then
            echo "$rel:$number: includes \"$name\" from ${candidates[*]}"
            failures=$((failures + 1))
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find "$root" \( -path "$root/build*" -o -path "$root/.git" -o -path "$root/out" \) -prune -o \
    -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' \) -print0)

if ((failures)); then
    echo "$failures include(s) reach a higher layer."
    exit 1
fi
echo "Layers: no lower folder includes a higher one."
