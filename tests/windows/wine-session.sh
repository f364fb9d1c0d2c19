# Sourced by the wine tests: a private wine prefix, created on first use, and
# a display (a virtual one when there is none). Wine's own installers for
# .NET and the HTML engine are turned off: nothing here needs them.
export WINEPREFIX="${WINEPREFIX:-$HOME/.cache/janglebolt-wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

wine_program="$(command -v wine64 || command -v wine || true)"
if [ -z "$wine_program" ] && [ -x /usr/lib/wine/wine64 ]; then
    wine_program=/usr/lib/wine/wine64
fi
if [ -z "$wine_program" ]; then
    echo "wine64 is not installed" >&2
    exit 1
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    "$wine_program" wineboot --init > /dev/null 2>&1
fi
wineserver_program="$(dirname "$wine_program")/wineserver"
[ -x "$wineserver_program" ] || wineserver_program="$(command -v wineserver)"
"$wineserver_program" --wait

# Paths as the Windows side sees them (wine maps / to drive Z:).
windows_path() {
    echo "Z:$(realpath "$1" | tr '/' '\\')"
}

# Starts a Windows program whose window is titled Janglebolt and waits until
# that window is visible; sets $pid, $log (the program's output) and $window.
# Callers set their EXIT trap first, with ${pid:-} and ${log:-}.
start_janglebolt_window() {
    log="$(mktemp)"
    "$wine_program" "$(windows_path "$1")" > "$log" 2>&1 &
    pid=$!
    window=""
    for _ in $(seq 1 300); do
        if ! kill -0 "$pid" 2> /dev/null; then
            echo "the program exited early:" >&2
            cat "$log" >&2
            return 1
        fi
        window="$(xdotool search --onlyvisible --name '^Janglebolt$' 2> /dev/null | head -n 1 || true)"
        [ -n "$window" ] && return 0
        sleep 0.1
    done
    echo "no visible window titled Janglebolt appeared" >&2
    return 1
}
