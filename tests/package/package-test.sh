#!/usr/bin/env bash
# The packaging test: builds the Debian package (scripts/package.sh), installs it on this machine
# with dpkg, has a teacher (groups coursebook and coursebook-admin) set the first administrator
# password as the README says, tries as a student what would harm others (removing, renaming and
# replacing the shared files, a link planted for the teacher's search, SQLite's companion files of
# one's own), sends two student accounts of the group coursebook through registration and the
# test one after the other and at the same time (package_road, driven through an X server of each
# account's own), checks that each result and identity is its own, that the teacher's search left
# the content and the teacher's files alone, what students may not write and what nothing may be,
# installs again, removes (results kept) and purges (gone). Whatever happens, the package, the accounts, the groups it made and the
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
teacher="cbpkg-t$$"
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
useradd --create-home --shell /bin/sh --groups coursebook,coursebook-admin "$teacher"
made_users+=("$teacher")
teacher_home="$(getent passwd "$teacher" | cut -d: -f6)"

names=("Айгерім Нурланова" "Данияр Ахметов")
teacher_name="Сауле Оспанова"
road_env=(env -u XDG_RUNTIME_DIR -u XAUTHORITY -u TMPDIR QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
    QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QT_QUICK_BACKEND=software)
road() { # account, name, test function, further environment...
    local u=$1 name=$2 function=$3
    shift 3
    as_student "$u" "${road_env[@]}" HOME="$(getent passwd "$u" | cut -d: -f6)" PACKAGE_ROAD_STUDENT="$name" \
        "$@" "$work/package_road" "$function"
}

echo "== README step 4: the teacher sets the first administrator password through the window"
[ -L "$root/pas.log" ] && [ ! -e "$state/admin/pas.log" ] || fail "a password is there before the first set-up"
road "$teacher" "$teacher_name" teacherSetsFirstPassword PACKAGE_ROAD_PASSWORD="Бастау-2024" ||
    fail "the teacher could not set the first password"
[ -f "$state/admin/pas.log" ] && [ ! -L "$state/admin/pas.log" ] || fail "no pas.log in $state/admin"
[ "$(stat -c %U:%G "$state/admin/pas.log")" = "$teacher:coursebook-admin" ] || fail "pas.log: $(stat -c %U:%G "$state/admin/pas.log")"
if as_student "${students[0]}" cat "$root/pas.log" > /dev/null 2>&1; then
    fail "a student may read the administrator's password file"
fi

echo "== What a student tries against the others' files fails, and leaves them as they were"
sums() { sha256sum "$state/results/Base.mdb" "$state/users/Users.db" "$state/index/search.idx" \
    "$state/content/MDB.mdb" "$teacher_home/notes.txt"; }
echo "the teacher's own notes" > "$teacher_home/notes.txt"
chown "$teacher:$teacher" "$teacher_home/notes.txt"
chmod 0644 "$teacher_home/notes.txt"
sums > "$work/sums-before"
mallory=${students[0]}
as_student "$mallory" sh -c 'umask 077 && echo stolen > evil && cp evil evil-db'
attacks=(
    # The planted index link: the teacher's next search would write where it leads.
    "ln -s ../content/MDB.mdb $state/index/search.idx"
    "ln -sf ../content/MDB.mdb $state/index/search.idx"
    "ln -s $teacher_home/notes.txt $state/index/search.idx.part"
    "ln -s $teacher_home/notes.txt $state/index/search.idx-journal"
    # Removing, renaming and replacing the results, the registrations and the index.
    "rm -f $state/results/Base.mdb"
    "mv $state/results/Base.mdb stolen.mdb"
    "mv -f evil-db $state/results/Base.mdb"
    "ln -sf evil $state/results/Base.mdb"
    "rm -f $state/users/Users.db"
    "mv $state/users/Users.db stolen.db"
    "mv -f evil $state/users/Users.db"
    "ln -sf evil $state/users/Users.db"
    "rm -f $state/index/search.idx"
    "mv $state/index/search.idx stolen.idx"
    "cp evil $state/index/search.idx"
    # SQLite's companion files: one only its owner may open, or a link.
    "rm -f $state/results/Base.mdb-shm"
    "chmod 0600 $state/results/Base.mdb-shm"
    "mv -f evil $state/results/Base.mdb-shm"
    "ln -sf evil $state/results/Base.mdb-wal"
    "rm -f $state/results/Base.mdb-wal"
    "cp evil $state/results/Base.mdb-journal"
    "rm -f $state/results/Base.mdb-journal"
)
for attack in "${attacks[@]}"; do
    if as_student "$mallory" sh -c "$attack" 2> /dev/null; then
        fail "a student could: $attack"
    fi
done
for f in "$state/results/Base.mdb-shm" "$state/results/Base.mdb-wal" "$state/results/Base.mdb-journal"; do
    [ -f "$f" ] && [ ! -L "$f" ] && [ "$(stat -c %U "$f")" = root ] || fail "$f is not root's file"
done
[ "$(stat -c %a "$state/results/Base.mdb-shm")" = 660 ] || fail "the -shm file's mode changed"
sums | cmp -s - "$work/sums-before" || fail "a shared file changed: $(sums | diff - "$work/sums-before")"

for i in 0 1; do
    u=${students[$i]}
    echo "== ${names[$i]} ($u) registers, takes the test and stores the result"
    road "$u" "${names[$i]}" studentStoresResult || fail "the road of $u"
done

echo "== Both register, take the test and store their results at the same time"
road "${students[0]}" "${names[0]}" studentStoresResult > "$work/at-once-0.log" 2>&1 &
first=$!
road "${students[1]}" "${names[1]}" studentStoresResult > "$work/at-once-1.log" 2>&1 &
second=$!
wait "$first" || { cat "$work/at-once-0.log"; fail "the road of ${students[0]}, at the same time"; }
wait "$second" || { cat "$work/at-once-1.log"; fail "the road of ${students[1]}, at the same time"; }

echo "== Each account's candidate identity is its own"
[ ! -e "$root/Users.log" ] && [ ! -L "$root/Users.log" ] || fail "the root holds a Users.log for every account"
for i in 0 1; do
    own="$(getent passwd "${students[$i]}" | cut -d: -f6)/.local/share/coursebook/Users.log"
    [ "$(iconv -f WINDOWS-1251 -t UTF-8 "$own")" = "${names[$i]}" ] || fail "$own: $(iconv -f WINDOWS-1251 -t UTF-8 "$own")"
    [ "$(stat -c %U "$own")" = "${students[$i]}" ] || fail "$own is not ${students[$i]}'s"
done

echo "== The teacher searches the course: the content and the teacher's files stay as they were"
road "$teacher" "$teacher_name" teacherSearches || fail "the teacher's search"
for f in "$state/content/MDB.mdb" "$teacher_home/notes.txt" "$state/index/search.idx"; do
    grep -qxF "$(sha256sum "$f")" "$work/sums-before" || fail "the teacher's search changed $f"
done

echo "== ${names[1]} reads the lectures (the content database, which students may not write)"
as_student "${students[1]}" "${road_env[@]}" HOME="/home/${students[1]}" PACKAGE_ROAD_STUDENT="${names[1]}" \
    "$work/package_road" studentReadsTheory ||
    fail "the theory road of ${students[1]}"

echo "== What the students' runs made stays usable by the group"
for f in "$state/results/Base.mdb" "$state/users/Users.db"; do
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
for link in Data Data/Base.mdb Data/Users.db MDB.mdb pas.log search.idx; do
    [ -L "$root/$link" ] && [ "$(stat -c %U "$root/$link")" = root ] || fail "$root/$link is no root's link"
done
for folder in "$root" "$root/Data/" "$state" "$state/content" "$state/admin" "$state/index" /etc/coursebook; do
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

echo "Packaging test passed: the teacher set the first password; two students stored their results in turn and at once, each under their own name, and could harm neither each other nor the teacher; removal kept the results, purging deleted them."
