#!/usr/bin/env bash
# Installs Janglebolt from this folder where Linux hosts and desktops look
# for it, and records every file and folder it creates so that --uninstall
# removes exactly those.
#
#   ./install.sh                 for this user: ~/.vst3, ~/.lv2, ~/.local/bin,
#                                and the menu entry, icons and manual pages
#                                under ~/.local/share
#   ./install.sh --system        for everyone, under /usr/local (uses sudo
#                                when not run as root)
#   ./install.sh --uninstall [--system]
#                                removes what the matching install put there
# DESTDIR=DIR stages a --system install under DIR (for packagers).
set -euo pipefail

usage() {
    echo "usage: install.sh [--system] [--uninstall] [--from FOLDER]" >&2
    exit 1
}

# The files come from the folder this script is in (the unpacked archive),
# or from --from FOLDER laid out the same way (bin/, lib/, share/).
from="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
system=0
uninstall=0
while [ "$#" -gt 0 ]; do
    case "$1" in
        --system) system=1 ;;
        --uninstall) uninstall=1 ;;
        --from)
            [ "$#" -ge 2 ] || usage
            from="$(cd "$2" && pwd)"
            shift
            ;;
        -h | --help) sed -n '2,14p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "unknown option: $1" >&2; usage ;;
    esac
    shift
done

if [ "$system" = 1 ]; then
    prefix="${DESTDIR:-}/usr/local"
    vst3_dir="$prefix/lib/vst3"
    lv2_dir="$prefix/lib/lv2"
    bin_dir="$prefix/bin"
    share_dir="$prefix/share"
    # The desktop entry names the program where it runs, not where it is staged.
    installed_bin_dir="/usr/local/bin"
    where="$prefix"
else
    vst3_dir="$HOME/.vst3"
    lv2_dir="$HOME/.lv2"
    bin_dir="$HOME/.local/bin"
    share_dir="${XDG_DATA_HOME:-$HOME/.local/share}"
    installed_bin_dir="$bin_dir"
    where="$HOME"
fi
record_dir="$share_dir/janglebolt"
record="$record_dir/installed-files"

# System folders belong to root; everything else is done as the caller.
as_owner=()
if [ "$system" = 1 ] && [ -z "${DESTDIR:-}" ] && [ "$(id -u)" -ne 0 ]; then
    as_owner=(sudo)
fi

if [ "$uninstall" = 1 ]; then
    if [ ! -f "$record" ]; then
        echo "Nothing to uninstall: no record at $record"
        exit 0
    fi
    # Newest first: files before the folders that hold them; a folder goes
    # only when it is empty, so nothing put there by anyone else is lost.
    while IFS= read -r entry; do
        kind="${entry%% *}"
        path="${entry#* }"
        if [ "$kind" = file ] && { [ -f "$path" ] || [ -L "$path" ]; }; then
            "${as_owner[@]}" rm -f "$path"
        elif [ "$kind" = dir ] && [ -d "$path" ]; then
            "${as_owner[@]}" rmdir "$path" 2> /dev/null || true
        fi
    done < <(tac "$record")
    "${as_owner[@]}" rm -f "$record"
    "${as_owner[@]}" rmdir "$record_dir" 2> /dev/null || true
    echo "Uninstalled Janglebolt from $where"
    exit 0
fi

vst3_bundle="$from/lib/vst3/Janglebolt.vst3"
lv2_bundle="$from/lib/lv2/Janglebolt.lv2"
for needed in "$vst3_bundle" "$lv2_bundle" "$from/bin/janglebolt" "$from/bin/janglebolt-render" \
    "$from/share/applications/works.pellmoor.janglebolt.desktop"; do
    if [ ! -e "$needed" ]; then
        echo "error: $needed is missing; nothing was installed" >&2
        exit 2
    fi
done

# A reinstall first removes what the last install of this kind put there.
if [ -f "$record" ]; then
    if [ "$system" = 1 ]; then
        "$0" --uninstall --system > /dev/null
    else
        "$0" --uninstall > /dev/null
    fi
fi

entries=()
make_dir() {
    # Records each folder it creates, outermost first.
    local missing=() dir="$1"
    while [ ! -d "$dir" ]; do
        missing=("$dir" "${missing[@]}")
        dir="$(dirname "$dir")"
    done
    for dir in "${missing[@]}"; do
        "${as_owner[@]}" mkdir "$dir"
        entries+=("dir $dir")
    done
}
install_file() {
    local mode="$1" source="$2" target="$3"
    make_dir "$(dirname "$target")"
    "${as_owner[@]}" install -m "$mode" "$source" "$target"
    entries+=("file $target")
}
install_tree() {
    local source="$1" target="$2" file relative
    while IFS= read -r -d '' file; do
        relative="${file#"$source"/}"
        if [ -x "$file" ]; then
            install_file 755 "$file" "$target/$relative"
        else
            install_file 644 "$file" "$target/$relative"
        fi
    done < <(find "$source" -type f -print0 | sort -z)
}

install_tree "$vst3_bundle" "$vst3_dir/Janglebolt.vst3"
install_tree "$lv2_bundle" "$lv2_dir/Janglebolt.lv2"
for program in janglebolt janglebolt-render janglebolt-render-farm janglebolt-snapshot; do
    if [ -e "$from/bin/$program" ]; then
        install_file 755 "$from/bin/$program" "$bin_dir/$program"
    fi
done
for folder in icons metainfo man; do
    if [ -d "$from/share/$folder" ]; then
        install_tree "$from/share/$folder" "$share_dir/$folder"
    fi
done

# The menu entry starts the program by its full path: ~/.local/bin is not on
# every desktop session's search path. Inside the quotes the desktop entry
# format wants ", `, $ and \ escaped.
program_path="$installed_bin_dir/janglebolt"
program_path="${program_path//\\/\\\\}"
program_path="${program_path//\"/\\\"}"
program_path="${program_path//\`/\\\`}"
program_path="${program_path//\$/\\\$}"
desktop_entry="$(mktemp)"
trap 'rm -f "$desktop_entry"' EXIT
while IFS= read -r line; do
    if [ "$line" = "Exec=janglebolt" ]; then
        line="Exec=\"$program_path\""
    fi
    printf '%s\n' "$line"
done < "$from/share/applications/works.pellmoor.janglebolt.desktop" > "$desktop_entry"
install_file 644 "$desktop_entry" "$share_dir/applications/works.pellmoor.janglebolt.desktop"

make_dir "$record_dir"
entries+=("file $record")
printf '%s\n' "${entries[@]}" | "${as_owner[@]}" tee "$record" > /dev/null

echo "Installed:"
echo "  VST3 plug-in:       $vst3_dir/Janglebolt.vst3"
echo "  LV2 plug-in:        $lv2_dir/Janglebolt.lv2"
echo "  Standalone program: $bin_dir/janglebolt (menu entry in $share_dir/applications)"
echo "  Renderer:           $bin_dir/janglebolt-render (and janglebolt-render-farm)"
echo "  Manual pages:       man janglebolt, man janglebolt-render"
# A wrapper such as the source tree's scripts/install names itself here.
remove_command="${JANGLEBOLT_INSTALL_COMMAND:-$0}"
if [ "$system" = 1 ]; then
    echo "Remove with: $remove_command --uninstall --system"
else
    echo "Remove with: $remove_command --uninstall"
fi
