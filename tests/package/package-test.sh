#!/usr/bin/env bash
# package-test.sh CPACK BUILD VERSION URI VST3_BUNDLE LV2_BUNDLE VST3_RENDER LV2_RENDER
# Makes the Debian package and the archive from the build tree BUILD, installs the package into
# a throw-away root with dpkg --root and the archive into a throw-away home with its install.sh
# (nothing on the machine changes), and checks what a user gets: the files in their places,
# stripped; Depends filled in; lintian without errors; the installed LV2 plug-in found by URI
# by lilv and the installed VST3 loaded by JUCE's host, both rendering bit for bit what the
# build tree's bundles render; the installed tools running; uninstall.sh removing exactly what
# install.sh put.
set -euo pipefail

cpack="$1" build="$2" version="$3" uri="$4" built_vst3="$5" built_lv2="$6" vst3_render="$7" lv2_render="$8"
work="$build/test-output/package"
name="velmorant-fuzz"
vst3_bundle="Velmorant Fuzz.vst3"
lv2_bundle="Velmorant Fuzz.lv2"

fail() { echo "FAILED: $*" >&2; exit 1; }
step() { echo "-- $*"; }

rm -rf "$work"
mkdir -p "$work"

step "CPack makes both packages"
"$cpack" --config "$build/CPackConfig.cmake" -B "$work/cpack" > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb="$work/cpack/${name}_${version}_amd64.deb"
archive="$work/cpack/${name}-${version}-linux-x86_64.tar.gz"
[ -f "$deb" ] || fail "no $deb"
[ -f "$archive" ] || fail "no $archive"

step "control fields"
[ "$(dpkg-deb -f "$deb" Package)" = "$name" ] || fail "Package is not $name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is not $version"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "Architecture is not amd64"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
[ -n "$depends" ] || fail "Depends is empty"
case "$depends" in *libc6*) ;; *) fail "Depends does not name libc6: dpkg-shlibdeps did not run" ;; esac

step "lintian"
lintian_status=0
lintian --no-cfg --fail-on error,warning "$deb" > "$work/lintian.log" 2>&1 || lintian_status=$?
grep -v "running with root privileges" "$work/lintian.log" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors or warnings"

step "dpkg --root into a throw-away root"
root="$work/root"
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
: > "$root/var/lib/dpkg/status"
# The root has no other packages, so the dependencies are the machine's own.
dpkg --root="$root" --log=/dev/null --force-not-root --force-depends --force-script-chrootless -i "$deb" \
    > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
dpkg --root="$root" -s "$name" | grep -q "^Status: install ok installed" || fail "dpkg does not list $name as installed"
for file in \
    "lib/lv2/$lv2_bundle/manifest.ttl" "lib/lv2/$lv2_bundle/libVelmorant Fuzz.so" \
    "lib/vst3/$vst3_bundle/Contents/x86_64-linux/Velmorant Fuzz.so" \
    "lib/clap/Velmorant Fuzz.clap" \
    "lib/lv2/Velmorant Fuzz Presets.lv2/manifest.ttl" "lib/lv2/Velmorant Fuzz Presets.lv2/presets.ttl" \
    "share/vst3/presets/Velmorant/Velmorant Fuzz/Sixties Lead.vstpreset" \
    bin/velmorant-fuzz bin/velmorant-render bin/velmorant-riff \
    share/applications/velmorant-fuzz.desktop share/icons/hicolor/256x256/apps/velmorant-fuzz.png \
    share/icons/hicolor/16x16/apps/velmorant-fuzz.png \
    share/man/man1/velmorant-fuzz.1.gz share/man/man1/velmorant-render.1.gz share/man/man1/velmorant-riff.1.gz \
    share/doc/velmorant-fuzz/copyright share/doc/velmorant-fuzz/changelog.gz share/doc/velmorant-fuzz/OFL.txt; do
    [ -f "$root/usr/$file" ] || fail "the package has no /usr/$file"
done
head -1 "$root/usr/share/doc/velmorant-fuzz/copyright" | grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
    || fail "copyright is not in the machine-readable format"

step "binaries stripped, for any x86-64"
while IFS= read -r -d '' file; do
    description="$(file -b "$file")"
    case "$description" in
        ELF*", stripped"*) ;;
        ELF*) fail "not stripped: $file ($description)" ;;
    esac
done < <(find "$root/usr" -type f -print0)
if grep -rlq --include=flags.make -e "-march=native" -e "-mtune=native" "$build/CMakeFiles"; then
    fail "something is compiled for this machine's processor only (-march=native)"
fi

step "the installed tools run"
[ "$("$root/usr/bin/velmorant-render" --version)" = "velmorant-render $version" ] || fail "velmorant-render --version"
[ "$("$root/usr/bin/velmorant-riff" --version)" = "velmorant-riff $version" ] || fail "velmorant-riff --version"
"$root/usr/bin/velmorant-render" --params > "$work/params.txt" || fail "velmorant-render --params"
grep -q "^ *0  fuzz " "$work/params.txt" || fail "velmorant-render --params does not list fuzz"

step "lilv finds the installed LV2 plug-in by URI and it renders as the built one"
"$lv2_render" "$(dirname "$built_lv2")" "$work/lv2-built.raw"
"$lv2_render" "$root/usr/lib/lv2" "$work/lv2-installed.raw"
cmp "$work/lv2-built.raw" "$work/lv2-installed.raw" || fail "the installed LV2 plug-in renders differently"

step "JUCE's host loads the installed VST3 and it renders as the built one"
"$vst3_render" "$built_vst3" "$work/vst3-built.raw" > /dev/null
"$vst3_render" "$root/usr/lib/vst3/$vst3_bundle" "$work/vst3-installed.raw" > "$work/vst3-installed.txt"
grep -qxF "version $version" "$work/vst3-installed.txt" || fail "the VST3 host does not show the version $version"
grep -q "doap:revision \"$version\"" "$root/usr/lib/lv2/$lv2_bundle/dsp.ttl" || fail "the LV2 bundle does not give the version $version"
cmp "$work/vst3-built.raw" "$work/vst3-installed.raw" || fail "the installed VST3 plug-in renders differently"

step "the archive holds the package's files"
mkdir -p "$work/archive"
tar -xzf "$archive" -C "$work/archive"
folder="$work/archive/${name}-${version}-linux-x86_64"
[ -d "$folder" ] || fail "the archive has no folder ${name}-${version}-linux-x86_64"
(cd "$root/usr" && find . -type f | sort) > "$work/deb-files.txt"
(cd "$folder" && find . -type f ! -path ./install.sh ! -path ./uninstall.sh ! -path ./LICENSE | sort) > "$work/archive-files.txt"
diff "$work/deb-files.txt" "$work/archive-files.txt" || fail "the archive and the package hold different files"
[ -x "$folder/install.sh" ] && [ -x "$folder/uninstall.sh" ] && [ -f "$folder/LICENSE" ] || fail "install.sh, uninstall.sh or LICENSE missing"

step "install.sh into a throw-away home, and uninstall.sh"
home="$work/home"
# What a musician's home may already hold: another plug-in, an older copy of ours with a file
# the new one no longer has, and a preset of their own beside ours.
mkdir -p "$home/.lv2/other.lv2" "$home/.lv2/$lv2_bundle" "$home/.vst3/presets/Velmorant/Velmorant Fuzz"
echo "# another plug-in" > "$home/.lv2/other.lv2/manifest.ttl"
echo stale > "$home/.lv2/$lv2_bundle/stale.ttl"
echo mine > "$home/.vst3/presets/Velmorant/Velmorant Fuzz/Mine.vstpreset"
# Files install.sh has never heard of still go where their hosts look, with no change to it.
mkdir -p "$folder/lib/clap" "$folder/share/vst3/presets/Velmorant/Velmorant Fuzz"
echo clap > "$folder/lib/clap/Example.clap"
echo preset > "$folder/share/vst3/presets/Velmorant/Velmorant Fuzz/Example.vstpreset"

HOME="$home" "$folder/install.sh" | tee "$work/install.log"
for placed in ".lv2/$lv2_bundle" ".vst3/$vst3_bundle" ".clap/Velmorant Fuzz.clap" ".lv2/Velmorant Fuzz Presets.lv2" \
    ".vst3/presets/Velmorant/Velmorant Fuzz/Sixties Lead.vstpreset" ".clap/Example.clap" ".vst3/presets/Velmorant/Velmorant Fuzz/Example.vstpreset"; do
    grep -qxF "Installed: $home/$placed" "$work/install.log" || fail "install.sh does not say it installed ~/$placed"
    [ -e "$home/$placed" ] || fail "install.sh did not install ~/$placed"
done
[ ! -e "$home/.lv2/$lv2_bundle/stale.ttl" ] || fail "install.sh kept a file of the older bundle"
"$lv2_render" "$home/.lv2" "$work/lv2-home.raw"
cmp "$work/lv2-built.raw" "$work/lv2-home.raw" || fail "the LV2 plug-in in ~/.lv2 renders differently"
"$vst3_render" "$home/.vst3/$vst3_bundle" "$work/vst3-home.raw" > /dev/null
cmp "$work/vst3-built.raw" "$work/vst3-home.raw" || fail "the VST3 plug-in in ~/.vst3 renders differently"

HOME="$home" "$folder/uninstall.sh" | tee "$work/uninstall.log"
(cd "$home" && find . | sort) > "$work/home-after.txt"
printf '%s\n' . ./.clap ./.lv2 ./.lv2/other.lv2 ./.lv2/other.lv2/manifest.ttl ./.vst3 ./.vst3/presets \
    ./.vst3/presets/Velmorant "./.vst3/presets/Velmorant/Velmorant Fuzz" "./.vst3/presets/Velmorant/Velmorant Fuzz/Mine.vstpreset" \
    | sort > "$work/home-expected.txt"
diff "$work/home-expected.txt" "$work/home-after.txt" || fail "uninstall.sh did not remove exactly what install.sh put"

step "install.sh --system leaves the package's folders to dpkg"
# Every run below stages the system folders in the work folder with DESTDIR; an install.sh
# without it would write to the machine's own, so none runs then.
grep -q 'root="${DESTDIR:-}"' "$folder/install.sh" || fail "install.sh does not stage system installs with DESTDIR"
# A dpkg-query that says the package is installed: install.sh must stop before it touches anything.
mkdir -p "$work/fake-bin"
printf '#!/bin/sh\necho "install ok installed"\n' > "$work/fake-bin/dpkg-query"
chmod +x "$work/fake-bin/dpkg-query"
system_status=0
PATH="$work/fake-bin:$PATH" DESTDIR="$work/system" "$folder/install.sh" --system > "$work/system.log" 2>&1 \
    || system_status=$?
[ "$system_status" -eq 1 ] && grep -q "package is installed" "$work/system.log" \
    || fail "install.sh --system ran beside the installed package (status $system_status)"
[ ! -e "$work/system" ] || fail "install.sh --system installed something beside the package"
# Without the package it installs into the system folders (staged here by DESTDIR).
DESTDIR="$work/system" "$folder/install.sh" --system > "$work/system.log"
[ -e "$work/system/usr/lib/lv2/$lv2_bundle" ] && [ -e "$work/system/usr/lib/clap/Velmorant Fuzz.clap" ] \
    && [ -e "$work/system/usr/share/vst3/presets/Velmorant/Velmorant Fuzz/Sixties Lead.vstpreset" ] \
    || fail "install.sh --system did not install into the system folders"

echo "The packages install and run."
