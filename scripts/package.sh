#!/usr/bin/env bash
# Builds the Debian package of the textbook for a lab's PCs (packaging/README.md says what goes
# where) and prints the path of coursebook_<version>_amd64.deb, left in the source folder.
#
# Installs what is missing (as scripts/deps.sh does, and the packaging tools), builds the programs
# without tests into build-package/ with the machine-wide installation root /usr/lib/coursebook,
# installs them into a staging folder and packs that with dpkg-deb. Set COURSEBOOK_PACKAGE_BUILD
# to build in another folder and COURSEBOOK_PACKAGE_OUT to leave the package elsewhere.
# Progress goes to the standard error; the standard output holds only the package's path.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
# ccache (when installed) shares objects between clones in other folders.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
packaging="$here/packaging"
root=/usr/lib/coursebook
build="${COURSEBOOK_PACKAGE_BUILD:-$here/build-package}"
out="${COURSEBOOK_PACKAGE_OUT:-$here}"

is_elf() { cmp -s -n 4 "$1" <(printf '\177ELF'); }

{
bash "$here/scripts/deps.sh" dpkg-dev librsvg2-bin desktop-file-utils appstream binutils

# Debian's hardening flags (the source folder's path is kept out of them, so that ccache can share
# objects between build folders).
# shellcheck disable=SC2046,SC2005 # flags compared as words joined by single spaces
cxxflags="$(echo $(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS |
    sed -e 's/-ffile-prefix-map=[^ ]*//' -e 's/-Werror=format-security//'))"
ldflags="$(dpkg-buildflags --get LDFLAGS) -Wl,-z,now"
cache="$build/CMakeCache.txt"
if [ ! -f "$cache" ] ||
    ! grep -qxF "COURSEBOOK_ROOT:PATH=$root" "$cache" ||
    ! grep -qxF "COURSEBOOK_BUILD_TESTS:BOOL=OFF" "$cache" ||
    [ "$(echo $(sed -n 's/^CMAKE_CXX_FLAGS:STRING=//p' "$cache"))" != "$cxxflags" ]; then
    cmake -S "$here" -B "$build" -DCOURSEBOOK_ROOT="$root" -DCOURSEBOOK_BUILD_TESTS=OFF \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="$cxxflags" \
        -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
fi
cmake --build "$build" -j"$(nproc)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$cache")"
[ -n "$version" ] || { echo "No project version in $cache" >&2; exit 1; }

stage="$build/deb"
rm -rf "$stage"
mkdir -p "$stage"
DESTDIR="$stage" cmake --install "$build" > /dev/null

# Changing data leaves the root: the fresh databases become the first copies that postinst puts
# into /var/lib/coursebook, and the index is built there by postinst for the installed pages.
initial="$stage/usr/share/coursebook/initial"
mkdir -p "$initial"
mv "$stage$root/MDB.mdb" "$stage$root/Data/Base.mdb" "$stage$root/Data/Users.db" "$initial/"
rm -f "$stage$root"/MDB.mdb-* "$stage$root"/Data/Base.mdb-* "$stage$root"/search.idx* "$stage$root"/Users.log "$stage$root"/pas.log "$stage$root"/Data/lab.conf
rmdir "$stage$root/Data" || { echo "Unexpected files in Data/: $(ls -A "$stage$root/Data")" >&2; exit 1; }
# The root's links into the changing data: root-owned, in folders only root may write. Data/ is
# /etc/coursebook, where a lab's lab.conf is copied and postinst links Base.mdb and Users.db.
# No Users.log: in a root that is not theirs each account keeps its own candidate identity.
state=/var/lib/coursebook
ln -s "$state/content/MDB.mdb" "$stage$root/MDB.mdb"
ln -s "$state/admin/pas.log" "$stage$root/pas.log"
ln -s "$state/index/search.idx" "$stage$root/search.idx"
ln -s /etc/coursebook "$stage$root/Data"
# The editor's menu entry starts it by a name without Cyrillic letters; it still finds its skin
# beside its real file in Тест/.
ln -s "Тест/Pravkor" "$stage$root/coursebook-editor"

# Programs and the page engine module without their debugging sections.
while IFS= read -r -d '' f; do
    if is_elf "$f"; then
        strip --strip-unneeded --remove-section=.comment --remove-section=.note "$f"
    fi
done < <(find "$stage$root" -type f \( -perm -u+x -o -name "*.so" \) -print0)

# Menu entries, icon, AppStream metadata, documentation.
share="$stage/usr/share"
install -d "$share/applications" "$share/metainfo" "$share/icons/hicolor/scalable/apps" \
    "$share/doc/coursebook"
for entry in "$packaging"/*.desktop; do
    desktop-file-validate "$entry" >&2
    install -m 0644 "$entry" "$share/applications/"
done
appstreamcli validate --no-net "$packaging/org.coursebook.Coursebook.metainfo.xml" >&2
install -m 0644 "$packaging/org.coursebook.Coursebook.metainfo.xml" "$share/metainfo/"
install -m 0644 "$packaging/coursebook.svg" "$share/icons/hicolor/scalable/apps/org.coursebook.Coursebook.svg"
for size in 16 22 24 32 48 64 128 256; do
    install -d "$share/icons/hicolor/${size}x${size}/apps"
    rsvg-convert -w "$size" -h "$size" "$packaging/coursebook.svg" \
        -o "$share/icons/hicolor/${size}x${size}/apps/org.coursebook.Coursebook.png"
done
install -m 0644 "$packaging/copyright" "$share/doc/coursebook/copyright"
gzip -9n < "$packaging/changelog" > "$share/doc/coursebook/changelog.gz"
install -m 0644 "$packaging/README.md" "$share/doc/coursebook/README.lab.md"

# Permissions as dpkg expects them: folders 755, programs 755, everything else 644.
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod go-w,a+r {} +

# The control file: libraries as dpkg-shlibdeps finds them (the page engine module's included),
# plus what is loaded at run time.
install -d -m 0755 "$stage/DEBIAN"
install -m 0755 "$packaging/postinst" "$packaging/postrm" "$stage/DEBIAN/"
work="$build/deb-work"
rm -rf "$work"
mkdir -p "$work/debian"
printf 'Source: coursebook\n\nPackage: coursebook\nArchitecture: amd64\n' > "$work/debian/control"
elves=()
while IFS= read -r -d '' f; do
    if is_elf "$f"; then elves+=("$f"); fi
done < <(find "$stage$root" -type f \( -perm -u+x -o -name "*.so" \) -print0)
shlibs="$(cd "$work" && dpkg-shlibdeps -O "${elves[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
[ -n "$shlibs" ] || { echo "dpkg-shlibdeps found no libraries" >&2; exit 1; }
size="$(du -sk --exclude=DEBIAN "$stage" | cut -f1)"
sed -e "s/@VERSION@/$version/" -e "s/@SHLIBS@/$shlibs/" -e "s/@SIZE@/$size/" \
    "$packaging/control.in" > "$stage/DEBIAN/control"
(cd "$stage" && find . -type f ! -path './DEBIAN/*' -printf '%P\0' | sort -z | xargs -0 md5sum) \
    > "$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

mkdir -p "$out"
deb="$(cd "$out" && pwd)/coursebook_${version}_amd64.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >&2
} 1>&2
echo "$deb"
