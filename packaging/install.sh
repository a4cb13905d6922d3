#!/bin/sh
# Installs the plug-ins of this folder where hosts look for them, and prints where each went:
#   lib/lv2/*             -> ~/.lv2            (--system: /usr/lib/lv2)
#   lib/vst3/*            -> ~/.vst3           (--system: /usr/lib/vst3)
#   lib/clap/*            -> ~/.clap           (--system: /usr/lib/clap)
#   share/vst3/presets/*  -> ~/.vst3/presets   (--system: /usr/share/vst3/presets)
# A bundle replaces an older copy of itself whole; preset files are added to what is there.
# With --uninstall (what uninstall.sh runs) it removes exactly what it would install.
set -eu

usage()
{
    echo "usage: $0 [--system] [--uninstall]" >&2
    exit 2
}

here="$(CDPATH= cd -- "$(dirname -- "$0")" && pwd)"
system=no
action=install
for arg in "$@"; do
    case "$arg" in
        --system) system=yes ;;
        --uninstall) action=uninstall ;;
        -h|--help) echo "usage: $0 [--system] [--uninstall]"; exit 0 ;;
        *) usage ;;
    esac
done

# The system folders are the Debian package's: with the package installed they are dpkg's to
# change, not this script's.
if [ "$system" = yes ] && command -v dpkg-query > /dev/null 2>&1 \
    && dpkg-query -W -f='${Status}' velmorant-fuzz 2> /dev/null | grep -q 'ok installed'; then
    echo "$0: the velmorant-fuzz package is installed; remove it with apt first, or install for this user without --system" >&2
    exit 1
fi

if [ "$system" = yes ]; then
    # DESTDIR, as make's install rules have it, stages a system install in a folder.
    root="${DESTDIR:-}"
    lv2="$root/usr/lib/lv2" vst3="$root/usr/lib/vst3" clap="$root/usr/lib/clap" presets="$root/usr/share/vst3/presets"
else
    : "${HOME:?HOME is not set}"
    lv2="$HOME/.lv2" vst3="$HOME/.vst3" clap="$HOME/.clap" presets="$HOME/.vst3/presets"
fi

# Every bundle (folder or file) in $1 goes into $2 as it is.
bundles()
{
    from="$here/$1" to="$2"
    [ -d "$from" ] || return 0
    for bundle in "$from"/*; do
        [ -e "$bundle" ] || continue
        target="$to/$(basename "$bundle")"
        if [ "$action" = install ]; then
            mkdir -p "$to"
            rm -rf "$target"
            cp -R "$bundle" "$target"
            echo "Installed: $target"
        elif [ -e "$target" ]; then
            rm -rf "$target"
            echo "Removed: $target"
        fi
    done
}

# Every file under $1 goes to the same place under $2; uninstalling removes those files, then
# the folders they leave empty.
files()
{
    from="$here/$1" to="$2"
    [ -d "$from" ] || return 0
    (cd "$from" && find . -type f) | sort | while IFS= read -r file; do
        file="${file#./}"
        target="$to/$file"
        if [ "$action" = install ]; then
            mkdir -p "$(dirname "$target")"
            cp "$from/$file" "$target"
            echo "Installed: $target"
        elif [ -e "$target" ]; then
            rm -f "$target"
            echo "Removed: $target"
            dir="$(dirname "$target")"
            while [ "$dir" != "$to" ] && rmdir "$dir" 2>/dev/null; do
                dir="$(dirname "$dir")"
            done
        fi
    done
}

bundles lib/lv2 "$lv2"
bundles lib/vst3 "$vst3"
bundles lib/clap "$clap"
files share/vst3/presets "$presets"
