#!/usr/bin/env bash
# Builds the Debian package from a finished build tree (cpack -G DEB, into a
# scratch folder) and checks it as a user's system would see it: its name,
# version and dependencies, exactly the files it should hold, stripped
# programs that run, desktop entries and AppStream metadata that validate,
# manual pages that format without a warning and carry the version, and an
# install and a purge in a throwaway dpkg root that leave nothing behind.
# Nothing outside the scratch folder is touched.
#
# Usage: check-package.sh CPACK BUILD-DIR VERSION PORT-LIBRARY-DIR
set -uo pipefail

cpack=$1
build=$2
version=$3
library_dir=$4
. "$(dirname "$0")/../support/checks.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

architecture=$(dpkg --print-architecture)
if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    echo "FAIL: cpack -G DEB did not build the package" >&2
    exit 1
fi
deb=$scratch/out/veldrin_${version}_${architecture}.deb
if [ ! -f "$deb" ]; then
    echo "FAIL: no $(basename "$deb"); cpack made: $(ls "$scratch/out")" >&2
    exit 1
fi
echo "ok: cpack made $(basename "$deb")"

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = veldrin ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', expected $version"
[ "$(field Architecture)" = "$architecture" ] || fail "Architecture is '$(field Architecture)'"
depends=$(field Depends)
# dpkg-shlibdeps names each library's package with the lowest version that
# has the symbols the programs use.
dependencies=$(sed 's/, /\n/g' <<<"$depends")
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
    grep -Eq "^${library//+/\\+} \(>= [^)]+\)$" <<<"$dependencies" ||
        fail "Depends does not name $library with a version: $depends"
done
echo "ok: Depends: $depends"

# Exactly these files, all owned by root.
expected_files=$(
    sort <<LIST
./usr/bin/veldrin
./usr/bin/veldrin-sim
./usr/$library_dir/libveldrin-port.so
./usr/share/applications/veldrin-sim.desktop
./usr/share/applications/veldrin.desktop
./usr/share/doc/veldrin/copyright
./usr/share/icons/hicolor/128x128/apps/veldrin.png
./usr/share/icons/hicolor/16x16/apps/veldrin.png
./usr/share/icons/hicolor/32x32/apps/veldrin.png
./usr/share/icons/hicolor/48x48/apps/veldrin.png
./usr/share/icons/hicolor/64x64/apps/veldrin.png
./usr/share/man/man1/veldrin-sim.1.gz
./usr/share/man/man1/veldrin.1.gz
./usr/share/metainfo/org.veldrin.Veldrin.metainfo.xml
./usr/share/metainfo/org.veldrin.VeldrinSim.metainfo.xml
LIST
)
contents=$(dpkg-deb -c "$deb")
actual_files=$(awk '$1 !~ /^d/ { print $6 }' <<<"$contents" | sort)
if [ "$actual_files" != "$expected_files" ]; then
    fail "the package's files differ from the expected ones (< expected, > packaged):
$(diff <(echo "$expected_files") <(echo "$actual_files") | grep '^[<>]')"
fi
awk '$2 != "root/root" { print }' <<<"$contents" | grep . && fail "files not owned by root/root"
echo "ok: $(wc -l <<<"$actual_files") files, each in its place"

tree=$scratch/tree
dpkg-deb -x "$deb" "$tree"

for program in veldrin veldrin-sim; do
    sections=$(readelf -S -W "$tree/usr/bin/$program")
    grep -Eq '\.symtab|\.debug_' <<<"$sections" && fail "$program is not stripped"
done
printed=$("$tree/usr/bin/veldrin-sim" --version 2>&1)
[ "$printed" = "veldrin-sim $version" ] ||
    fail "the packaged veldrin-sim --version printed '$printed', expected 'veldrin-sim $version'"
echo "ok: both programs stripped; the packaged veldrin-sim says '$printed'"

# The packaged veldrin-sim finds the packaged port library beside it and
# runs a program on the module.
port_library=$tree/usr/$library_dir/libveldrin-port.so
readelf -S -W "$port_library" | grep -Eq '\.symtab|\.debug_' && fail "libveldrin-port.so is not stripped"
ran=$(QT_QPA_PLATFORM=offscreen TMPDIR=$scratch "$tree/usr/bin/veldrin-sim" -- /bin/true 2>&1)
grep -q "^veldrin-sim: /bin/true ended with status 0 after 0 port writes$" <<<"$ran" ||
    fail "the packaged veldrin-sim did not run a program on the module: $ran"
echo "ok: the packaged veldrin-sim runs a program with its port library"

for entry in "$tree"/usr/share/applications/*.desktop; do
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects $(basename "$entry")"
    program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    [ -x "$tree/usr/bin/$program" ] || fail "$(basename "$entry") starts '$program', which is not in usr/bin"
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ "$icon" = veldrin ] || fail "$(basename "$entry") names icon '$icon'"
done
grep -qx 'Name=Veldrin (simulated module)' "$tree/usr/share/applications/veldrin-sim.desktop" ||
    fail "the simulator's desktop entry is not named 'Veldrin (simulated module)'"
echo "ok: desktop entries validate"

for size in 16 32 48 64 128; do
    icon=$tree/usr/share/icons/hicolor/${size}x${size}/apps/veldrin.png
    file -b "$icon" | grep -q "^PNG image data, $size x $size," ||
        fail "the ${size}x${size} icon is $(file -b "$icon")"
done
echo "ok: icons at 16, 32, 48, 64 and 128 pixels"

# validate-tree also checks that each launchable's desktop entry is there.
appstreamcli validate-tree --no-net --strict "$tree" || fail "appstreamcli validate-tree fails"
for metainfo in "$tree"/usr/share/metainfo/*.xml; do
    grep -q "<release version=\"$version\"" "$metainfo" ||
        fail "$(basename "$metainfo") has no release $version"
done
echo "ok: AppStream metadata validates and names release $version"

for page in "$tree"/usr/share/man/man1/*.1.gz; do
    name=$(basename "$page")
    warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$name formats with warnings: $warnings"
    zcat "$page" | grep -q "^\.TH .* \"Veldrin $version\"" || fail "$name does not show version $version"
done
echo "ok: manual pages format cleanly and show version $version"

# The dependencies resolve on this system: apt only simulates the install.
if ! apt_output=$(cd "$scratch/out" && apt-get install --simulate --no-install-recommends \
    -o Debug::NoLocking=true "./$(basename "$deb")" 2>&1); then
    fail "apt-get cannot install the package: $apt_output"
elif grep -q '^Remv ' <<<"$apt_output"; then
    fail "installing the package would remove packages: $(grep '^Remv ' <<<"$apt_output")"
fi
echo "ok: apt-get resolves the dependencies"

# Install and purge in a throwaway root with an empty package database, so
# dependencies are not there to satisfy (--force-depends); --force-not-root
# lets a user who is not root run it too.
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
export PATH=$PATH:/usr/sbin:/sbin # dpkg looks for ldconfig and start-stop-daemon
in_root() { dpkg --root="$root" --log="$scratch/dpkg.log" --force-not-root "$@"; }
if in_root --force-depends --install "$deb" >"$scratch/install.log" 2>&1; then
    [ "$(dpkg-query --root="$root" -W -f='${Status}' veldrin)" = "install ok installed" ] ||
        fail "dpkg does not record veldrin as installed"
    listed=$(dpkg-query --root="$root" -L veldrin)
    while read -r file; do
        [ -f "$root/${file#./}" ] || fail "installed root lacks ${file#.}"
        grep -qx "${file#.}" <<<"$listed" || fail "dpkg -L does not list ${file#.}"
    done <<<"$expected_files"
    in_root --purge veldrin >>"$scratch/install.log" 2>&1 || fail "dpkg --purge failed: $(cat "$scratch/install.log")"
    left=$(find "$root" -mindepth 1 -not -path "$root/var" -not -path "$root/var/lib" \
        -not -path "$root/var/lib/dpkg" -not -path "$root/var/lib/dpkg/*")
    [ -z "$left" ] || fail "the purge left: $left"
    [ -z "$(dpkg-query --root="$root" -W -f='${Status}' veldrin 2>/dev/null)" ] ||
        fail "dpkg still records veldrin after the purge"
    echo "ok: installs into a throwaway root and purges without a trace"
else
    fail "dpkg --install into a throwaway root failed: $(cat "$scratch/install.log")"
fi

all_checks_passed
