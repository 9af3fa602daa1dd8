#!/usr/bin/env bash
# The packaging test: builds the Debian package (scripts/package.sh), installs it on this machine
# with dpkg, sends two student accounts of the group coursebook through registration and the test
# one after the other (package_road, driven through an X server of each student's own), checks the
# rows, what students may not write and what nothing may be, installs again, removes (results
# kept) and purges (gone). Whatever happens, the package, the accounts, the groups it made and the
# data are removed at the end, so the machine is left as it was.
#
# Usage: package-test.sh <package_road program>
# Needs root; exits 77 (skipped) otherwise, or when the package is installed already.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
road="$1"
root=/usr/lib/coursebook
state=/var/lib/coursebook

if [ "$(id -u)" -ne 0 ]; then
    echo "Skipped: the packaging test installs a package and makes accounts, so it needs root."
    exit 77
fi
if dpkg-query -W -f='${Status}' coursebook 2>/dev/null | grep -q 'ok installed\|config-files' ||
    [ -e "$state" ] || [ -e /etc/coursebook ]; then
    echo "Skipped: the package coursebook (or its data) is on this machine already; it is left alone."
    exit 77
fi

start="$PWD"
work="$(mktemp -d "${TMPDIR:-/tmp}/coursebook-package-test.XXXXXX")"
chmod 0755 "$work"
students=("cbpkg-a$$" "cbpkg-b$$")
made_groups=()
for g in coursebook coursebook-admin; do
    getent group "$g" > /dev/null || made_groups+=("$g")
done
made_users=()
installed=0

cleanup() {
    local status=$?
    set +e
    # A failed road's screenshots outlive the accounts, in the folder the test was started in.
    for u in "${made_users[@]}"; do
        home="$(getent passwd "$u" | cut -d: -f6)"
        if [ -d "$home/e2e-screenshots" ]; then
            mkdir -p "$start/package-screenshots"
            cp "$home"/e2e-screenshots/* "$start/package-screenshots/"
        fi
    done
    for u in "${made_users[@]}"; do
        pkill -KILL -u "$u" 2> /dev/null
    done
    if ((installed)); then
        dpkg --purge coursebook > /dev/null 2>&1
    fi
    for u in "${made_users[@]}"; do
        userdel -r "$u" > /dev/null 2>&1 || userdel "$u" > /dev/null 2>&1
    done
    for g in "${made_groups[@]}"; do
        getent group "$g" > /dev/null && groupdel "$g"
    done
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

# Runs a command as a student, with a umask that shares nothing with the group.
as_student() { # user, command...
    local u=$1
    shift
    runuser -u "$u" -- sh -c 'cd "$0" && umask 022 && exec "$@"' "$(getent passwd "$u" | cut -d: -f6)" "$@"
}

echo "== Building the package"
deb="$(COURSEBOOK_PACKAGE_OUT="$work" bash "$here/scripts/package.sh")"
[ -f "$deb" ] || fail "package.sh printed no package: $deb"
case "$(basename "$deb")" in
coursebook_*_amd64.deb) ;;
*) fail "unexpected package name $deb" ;;
esac
dpkg-deb -c "$deb" > "$work/contents"

echo "== Installing $deb"
installed=1
dpkg -i "$deb"
for g in coursebook coursebook-admin; do
    getent group "$g" > /dev/null || fail "postinst made no group $g"
done
[ -x "$root/coursebook" ] || fail "no $root/coursebook"
[ -f "$state/index/search.idx" ] || fail "postinst built no search index"

echo "== Nothing is world-writable"
writable="$(find "$root" "$state" /etc/coursebook ! -type l -perm -o+w)"
[ -z "$writable" ] || fail "world-writable: $writable"

install -m 0755 "$road" "$work/package_road"
for u in "${students[@]}"; do
    useradd --create-home --shell /bin/sh --groups coursebook "$u"
    made_users+=("$u")
done

names=("Айгерім Нурланова" "Данияр Ахметов")
road_env=(env -u XDG_RUNTIME_DIR -u XAUTHORITY -u TMPDIR QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
    QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QT_QUICK_BACKEND=software)
for i in 0 1; do
    u=${students[$i]}
    echo "== ${names[$i]} ($u) registers, takes the test and stores the result"
    as_student "$u" "${road_env[@]}" HOME="/home/$u" PACKAGE_ROAD_STUDENT="${names[$i]}" \
        "$work/package_road" studentStoresResult ||
        fail "the road of $u"
done

echo "== ${names[1]} reads the lectures (the content database, which students may not write)"
as_student "${students[1]}" "${road_env[@]}" HOME="/home/${students[1]}" PACKAGE_ROAD_STUDENT="${names[1]}" \
    "$work/package_road" studentReadsTheory ||
    fail "the theory road of ${students[1]}"

echo "== What the students' runs made stays usable by the group"
for f in "$state/results/Base.mdb" "$state/users/Users.db" "$state/users/Users.log"; do
    [ -f "$f" ] || fail "missing $f"
    [ "$(stat -c %G "$f")" = coursebook ] || fail "$f is not of the group coursebook"
    [ -r "$f" ] && runuser -u "${students[0]}" -- test -w "$f" || fail "${students[0]} may not write $f"
done
as_student "${students[0]}" test -r "$root/MDB.mdb" || fail "a student may not read the content"

echo "== What students may not change"
echo "[server]" > "$work/lab.conf"
for target in "$root/pas.log" "$root/Data/lab.conf" "$root/MDB.mdb" "$root/test.txt" \
    "$root/Data/new-file" "$root/new-file" "$root/html/new-page.htm" "$state/admin/pas.log" \
    "$state/content/new-file" "$state/new-file" /etc/coursebook/lab.conf; do
    if as_student "${students[1]}" sh -c 'cat "$1" > "$2"' sh "$work/lab.conf" "$target" 2> /dev/null; then
        fail "a student wrote $target"
    fi
done
for link in Data Data/Base.mdb Data/Users.db MDB.mdb Users.log pas.log search.idx; do
    [ -L "$root/$link" ] && [ "$(stat -c %U "$root/$link")" = root ] || fail "$root/$link is no root's link"
done
for folder in "$root" "$root/Data/" "$state" "$state/content" "$state/admin" /etc/coursebook; do
    if as_student "${students[1]}" test -w "$folder"; then
        fail "a student may write the folder $folder"
    fi
done

echo "== A lab's setting: one file"
install -m 0640 -g coursebook "$here/lab/lab.conf.example" /etc/coursebook/lab.conf
as_student "${students[0]}" test -r "$root/Data/lab.conf" || fail "a student may not read the lab's setting"

echo "== Installing again keeps every result and the lab's setting"
dpkg -i "$deb"
"${road_env[@]}" PACKAGE_ROAD_RESULTS="$state/results/Base.mdb" \
    PACKAGE_ROAD_NAMES="${names[0]};${names[1]}" "$work/package_road" resultsKept ||
    fail "results lost by installing again"
[ -f /etc/coursebook/lab.conf ] || fail "the lab's setting was lost by installing again"

echo "== Removing keeps them"
dpkg -r coursebook
[ ! -e "$root/coursebook" ] || fail "the programs stay after removal"
"${road_env[@]}" PACKAGE_ROAD_RESULTS="$state/results/Base.mdb" \
    PACKAGE_ROAD_NAMES="${names[0]};${names[1]}" "$work/package_road" resultsKept ||
    fail "results lost by removing"
[ -f "$state/users/Users.db" ] && [ -f /etc/coursebook/lab.conf ] || fail "data lost by removing"

echo "== Purging deletes them"
dpkg --purge coursebook
installed=0
[ ! -e "$state" ] && [ ! -e /etc/coursebook ] && [ ! -e "$root" ] || fail "data left after purging"

echo "Packaging test passed: two students stored their results; removal kept them, purging deleted them."
