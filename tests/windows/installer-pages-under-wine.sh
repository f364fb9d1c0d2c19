#!/usr/bin/env bash
# Steps through the installer's pages as a user does, pressing Enter on each
# (Next, Next, Next, Install, Finish) in a fresh wine prefix on a virtual
# display, with a screenshot of every page in SCREENSHOT_FOLDER
# (1-welcome.png ... 5-finish.png; the components page with the pointer on
# the first component, so that its description shows). Fails when a page
# does not follow the last or when the install did not happen.
#   installer-pages-under-wine.sh SETUP.exe BUILD_DIR SCREENSHOT_FOLDER
set -euo pipefail

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$@"
fi
setup="$(realpath "$1")"
build="$(realpath "$2")"
screenshots="$3"
tests="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

export WINEPREFIX="$build/wine-installer-pages-prefix"
rm -rf "$WINEPREFIX"
source "$tests/wine-session.sh"
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
mkdir -p "$screenshots"
rm -f "$screenshots"/*.png

"$wine_program" "$(windows_path "$setup")" &
pid=$!
trap 'kill "$pid" 2> /dev/null || true' EXIT

title="Janglebolt $JANGLEBOLT_VERSION Setup"
window=""
for _ in $(seq 1 300); do
    window="$(xdotool search --onlyvisible --name "^$title\$" 2> /dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    kill -0 "$pid" 2> /dev/null || { echo "the installer exited before showing a window" >&2; exit 1; }
    sleep 0.1
done
[ -n "$window" ] || { echo "no window titled \"$title\" appeared" >&2; exit 1; }

previous=""
page_number=0
for page in welcome licence components folder finish; do
    page_number=$((page_number + 1))
    shot="$screenshots/$page_number-$page.png"
    next="$screenshots/next.png"
    # Wait until the page has changed from the last one and stopped changing
    # (the install page runs by itself and hands over to the finish page).
    settled=""
    for _ in $(seq 1 100); do
        sleep 0.3
        eval "$(xdotool getwindowgeometry --shell "$window")"
        if [ "$page" = components ]; then
            xdotool mousemove $((X + 200)) $((Y + 160)) sleep 0.2 mousemove $((X + 215)) $((Y + 138))
            sleep 0.3
        fi
        import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$next"
        if [ -n "$previous" ] && cmp -s <(convert "$next" rgb:-) <(convert "$previous" rgb:-); then
            rm -f "$next"
            continue
        fi
        # The welcome and finish pages show the wizard picture at the left;
        # the pages between are white there.
        corner="$(convert "$next" -format '%[hex:p{10,10}]' info:)"
        case "$page" in
            welcome | finish) [ "$corner" = 3C1843 ] || continue ;;
            *) [ "$corner" = FFFFFF ] || continue ;;
        esac
        if [ -f "$shot" ] && cmp -s <(convert "$next" rgb:-) <(convert "$shot" rgb:-); then
            settled=yes
            rm -f "$next"
            break
        fi
        mv "$next" "$shot"
    done
    if [ -z "$settled" ]; then
        echo "the $page page did not appear after the ${previous:+$(basename "$previous" .png) page}" >&2
        exit 1
    fi
    echo "page $page_number ($page): ${WIDTH}x$HEIGHT, $shot"
    previous="$shot"
    xdotool key --window "$window" Return
done

for _ in $(seq 1 100); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2> /dev/null; then
    echo "the installer did not close from its finish page" >&2
    exit 1
fi
status=0
wait "$pid" || status=$?
trap - EXIT
"$wineserver_program" --wait
[ "$status" = 0 ] || { echo "the installer exited with $status" >&2; exit 1; }

installed="$WINEPREFIX/drive_c/Program Files/Pellmoor Works/Janglebolt"
for file in Janglebolt.exe janglebolt-render.exe "Uninstall Janglebolt.exe"; do
    [ -s "$installed/$file" ] || { echo "the pages did not install $file" >&2; exit 1; }
done
[ -s "$WINEPREFIX/drive_c/Program Files/Common Files/VST3/Janglebolt.vst3/Contents/x86_64-win/Janglebolt.vst3" ] \
    || { echo "the pages did not install the VST3 plug-in" >&2; exit 1; }
echo "the installer's five pages led to a complete install; screenshots in $screenshots"
