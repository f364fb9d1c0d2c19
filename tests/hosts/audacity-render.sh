#!/usr/bin/env bash
# Loads the LV2 bundle in Debian's Audacity and renders the demo loop through
# it: the first start's plug-in check must find the plug-in valid and enable
# it; a second start, driven through mod-script-pipe, applies it with Mix at
# 0.8 and exports 32-bit float WAV, which must equal the renderer's render
# with that setting, delayed by the plug-in's latency (Audacity does not
# compensate an LV2's latency). Audacity 3.2 takes no control values on an
# LV2 effect's script command, but it applies a user preset by name there:
# Mix 0.8 is a user preset of the effect's dialog, kept where the dialog's
# "Save Preset..." keeps it.
#   audacity-render.sh LV2_BUNDLE RENDERER DEMO_LOOP
# Exits 77 (skipped) when Audacity is not installed.
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

if [ "$#" -ne 3 ]; then
    echo "usage: $0 LV2_BUNDLE RENDERER DEMO_LOOP" >&2
    exit 2
fi
if ! command -v audacity > /dev/null; then
    echo "audacity is not installed: skipped"
    exit 77
fi
bundle="$(realpath -m "$1")"
renderer="$2"
demo="$(realpath -m "$3")"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
plugin_uri="https://pellmoorworks.com/plugins/janglebolt"
effect_name="Janglebolt"
library="$bundle/libJanglebolt.so"
# The renderer and Audacity run the same code on the same machine.
tolerance=1e-6

for tool in Xvfb xdotool python3; do
    command -v "$tool" > /dev/null || fail "$tool is missing"
done
for file in "$bundle/manifest.ttl" "$library" "$renderer" "$demo"; do
    [ -e "$file" ] || fail "$file does not exist"
done

# Audacity appends the system LV2 folders to LV2_PATH, and where an installed
# copy has the same address lilv lists the bundle under test but loads the
# installed copy's binary. Those copies are hidden behind empty folders in a
# mount namespace of this test's own, which needs root.
installed_copies() {
    local manifest copy
    for manifest in /usr/local/lib/lv2/*/manifest.ttl /usr/lib/lv2/*/manifest.ttl \
            /usr/local/lib64/lv2/*/manifest.ttl /usr/lib64/lv2/*/manifest.ttl /usr/lib/*-linux-gnu/lv2/*/manifest.ttl; do
        [ -f "$manifest" ] && grep -q "<$plugin_uri>" "$manifest" || continue
        copy="$(realpath "$(dirname "$manifest")")"
        [ "$copy" != "$bundle" ] && echo "$copy"
    done
}
mapfile -t copies < <(installed_copies)
if [ "${#copies[@]}" -gt 0 ]; then
    if [ -z "${JANGLEBOLT_HIDE_INSTALLED:-}" ]; then
        if [ "$(id -u)" -eq 0 ] && unshare --mount true 2> /dev/null; then
            echo "hiding the installed ${copies[*]} from Audacity"
            exec env JANGLEBOLT_HIDE_INSTALLED=1 unshare --mount --propagation private bash "${BASH_SOURCE[0]}" "$@"
        fi
        fail "an installed copy would answer in place of the bundle under test: ${copies[*]} (remove it, or run as root)"
    fi
    for copy in "${copies[@]}"; do
        mount -t tmpfs -o size=1m,mode=755 janglebolt-hidden "$copy" || fail "could not hide $copy"
    done
fi

now() { date +%s.%N; }
started="$(now)"
stage_started="$started"
# Prints how long the stage that just ended took.
stage_done() {
    local end
    end="$(now)"
    awk -v name="$1" -v a="$stage_started" -v b="$end" 'BEGIN { printf "[time] %-28s %6.2f s\n", name, b - a }'
    stage_started="$end"
}

# Audacity's script pipes have fixed names for the user: a leftover pair from
# a run that was killed is removed, a pair some process still holds is not ours.
uid="$(id -u)"
pipes=(/tmp/audacity_script_pipe.to."$uid" /tmp/audacity_script_pipe.from."$uid")
if [ -e "${pipes[0]}" ] || [ -e "${pipes[1]}" ]; then
    if find /proc/[0-9]*/fd -lname '/tmp/audacity_script_pipe.*' 2>/dev/null | grep -q .; then
        fail "another Audacity holds ${pipes[*]}"
    fi
    echo "removing leftover ${pipes[*]}"
    rm -f "${pipes[@]}"
fi

work="$(mktemp -d -t janglebolt-audacity.XXXXXX)"
xvfb_pid=""
audacity_pid=""
stop_audacity() {
    if [ -n "$audacity_pid" ]; then
        # Audacity runs in a process group of its own, with its plug-in checker.
        kill -TERM -- "-$audacity_pid" 2>/dev/null || true
        for _ in $(seq 1 20); do
            kill -0 "$audacity_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL -- "-$audacity_pid" 2>/dev/null || true
        wait "$audacity_pid" 2>/dev/null || true
        audacity_pid=""
    fi
}
cleanup() {
    stop_audacity
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    # Audacity leaves its pipes behind even when it quits normally.
    rm -f "${pipes[@]}"
    rm -rf "$work"
}
trap cleanup EXIT

# A display of our own even under xvfb-run: a dialog left on a shared display
# would catch the next test's keystrokes.
Xvfb -displayfd 5 -screen 0 1600x1200x24 -nolisten tcp 5> "$work/display" > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb gave no display number within 10 s"
export DISPLAY=":$(head -n 1 "$work/display")"

# A fresh home: no earlier settings, plug-in list or recovered projects.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME/audacity" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$work/audacity-temp" "$work/tmp"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Only the bundle under test; Audacity adds the system folders after this one.
export LV2_PATH="$(dirname "$bundle")"
export NO_AT_BRIDGE=1 JACK_NO_START_SERVER=1
# Where a crash report would go.
export TMPDIR="$work/tmp"
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS
echo "display $DISPLAY, home $HOME, LV2_PATH $LV2_PATH"

config="$XDG_CONFIG_HOME/audacity/audacity.cfg"
registry="$XDG_CONFIG_HOME/audacity/pluginregistry.cfg"
# No welcome window; an empty project quits without asking to be saved;
# project files in the temporary folder, not /var/tmp; WAV export as 32-bit
# float (libsndfile's WAV | FLOAT, and FLOAT for WAV).
cat > "$config" <<EOF
[GUI]
ShowSplashScreen=0
EmptyCanBeDirty=0
[Directories]
TempDir=$work/audacity-temp
[FileFormats]
ExportFormat_SF1=65542
[FileFormats/ExportFormat_SF1_Type]
WAV_10000=6
EOF
# Settings from another version make Audacity tidy its shortcuts in a call it
# queues at start, which crashes when a quit comes first; say they are its own.
version="$(dpkg-query -W -f='${Version}' audacity 2> /dev/null || true)"
version="${version%%[+~-]*}"
if [[ "$version" =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)$ ]]; then
    printf '[Version]\nMajor=%s\nMinor=%s\nMicro=%s\n' "${BASH_REMATCH[@]:1:3}" >> "$config"
fi

# Sets KEY=VALUE in [SECTION] of Audacity's settings file.
set_config() {
    python3 - "$config" "$1" "$2" "$3" <<'EOF'
import sys
path, section, key, value = sys.argv[1:]
lines = open(path).read().splitlines()
header = f"[{section}]"
if header not in lines:
    lines += [header]
start = lines.index(header) + 1
end = next((i for i in range(start, len(lines)) if lines[i].startswith("[")), len(lines))
for i in range(start, end):
    if lines[i].split("=", 1)[0] == key:
        lines[i] = f"{key}={value}"
        break
else:
    lines.insert(end, f"{key}={value}")
open(path, "w").write("\n".join(lines) + "\n")
EOF
}

# Reads one key of the first section in which all the given KEY=VALUE lines occur.
config_value() {
    local file="$1" key="$2"
    shift 2
    # Audacity may be rewriting the file.
    awk -v key="$key" -v wanted="$*" '
        function flush() { if (!done && found == n && value != "") { print value; done = 1; exit } }
        BEGIN { n = split(wanted, need, " ") }
        /^\[/ { flush(); found = 0; value = ""; next }
        { for (i = 1; i <= n; i++) if ($0 == need[i]) found++ }
        index($0, key "=") == 1 { value = substr($0, length(key) + 2) }
        END { flush() }' "$file" 2> /dev/null || true
}

start_audacity() {
    # A process group of its own, so that its plug-in checker goes with it.
    setsid audacity > "$1" 2>&1 &
    audacity_pid=$!
}

main_window() {
    xdotool search --onlyvisible --name '^Audacity$' 2>/dev/null | head -n 1 || true
}

windows() {
    local id
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        printf "'%s' " "$(xdotool getwindowname "$id" 2>/dev/null)"
    done
}

# Waits for Audacity to end by itself and checks its exit status.
wait_for_exit() {
    local log="$1" deadline=$((SECONDS + $2)) status=0
    while kill -0 "$audacity_pid" 2>/dev/null; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            fail "Audacity did not quit within $2 s; windows: $(windows)"
        fi
        sleep 0.1
    done
    wait "$audacity_pid" || status=$?
    audacity_pid=""
    if [ "$status" -ne 0 ]; then
        cat "$log" >&2
        fail "Audacity exited with status $status"
    fi
}

# Quits through the menu shortcut, as a user would.
quit_audacity() {
    local window
    window="$(main_window)"
    [ -n "$window" ] || fail "Audacity has no main window to quit from; windows: $(windows)"
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key --clearmodifiers ctrl+q
    wait_for_exit "$1" 15
}

stage_done "display and home"

# First start: Audacity checks the new plug-in in a child process and
# records the verdict in its plug-in registry.
start_audacity "$work/first.log"
valid="" enabled="" window=""
deadline=$((SECONDS + 30))
while [ "$SECONDS" -lt "$deadline" ]; do
    if ! kill -0 "$audacity_pid" 2>/dev/null; then
        cat "$work/first.log" >&2
        fail "Audacity exited during its first start"
    fi
    valid="$(config_value "$registry" Valid "Path=$plugin_uri" EffectFamily=LV2)"
    enabled="$(config_value "$registry" Enabled "Path=$plugin_uri" EffectFamily=LV2)"
    window="$(main_window)"
    [ "$valid" = 0 ] && break
    [ -n "$valid" ] && [ -n "$enabled" ] && [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$valid" ] || fail "Audacity's plug-in check did not record $plugin_uri within 30 s (windows: $(windows))"
echo "plug-in registry: Valid=$valid Enabled=$enabled"
if [ "$valid" != 1 ]; then
    # Audacity then lists it in its "Incompatible plugin(s) found" window.
    deadline=$((SECONDS + 5))
    while [ "$SECONDS" -lt "$deadline" ]; do
        xdotool search --onlyvisible --name '^New Plugins$' > /dev/null 2>&1 && break
        sleep 0.1
    done
    fail "Audacity's plug-in check found the LV2 invalid (Valid=$valid); windows: $(windows)"
fi
[ "$enabled" = 1 ] || fail "Audacity registered the LV2 disabled (Enabled=$enabled)"
[ -n "$window" ] || fail "Audacity's main window did not appear within 30 s (windows: $(windows))"
stage_done "first start: plug-in check"
# The rest of Audacity's start runs in calls it queues as the window shows.
sleep 1
quit_audacity "$work/first.log"
stage_done "first start: quit"

# Scripting only now: the plug-in checker loads the modules too, and would
# replace the pipes the main program is waiting on.
module="$(awk '/^\[ModulePath\]/ { s = 1; next } /^\[/ { s = 0 } s && /^mod-script-pipe=/ { print substr($0, 17) }' "$config")"
[ -f "$module" ] || fail "Audacity's first start found no mod-script-pipe module (ModulePath '$module')"
set_config Module mod-script-pipe 1
# The first start turns the welcome window back on.
set_config GUI ShowSplashScreen 0
set_config GUI EmptyCanBeDirty 0
set_config ModulePath mod-script-pipe "$module"
set_config ModuleDateTime mod-script-pipe "$(date -r "$module" +%Y-%m-%dT%H:%M:%S)"

# The user preset "Mix 0.8": every input control by name (spaces as "_").
python3 - "$XDG_CONFIG_HOME/audacity/pluginsettings.cfg" "Effect_LV2_Pellmoor Works_${effect_name}" <<'EOF'
import base64, sys
path, plugin_id = sys.argv[1:]
key = base64.b64encode(plugin_id.encode()).decode().replace("=", "\\=")
values = {"Auto_Gain": 1, "Behavior": 0, "Bypass": 0, "Contact": 0.64, "Decay": 420, "Enabled": 1,
          "Free_Wheeling": 0, "Material": 0, "Mix": 0.8, "Output": 0, "Sensitivity": 0, "Tightness": 0.57,
          "Tone": 0.48, "Trigger_High": 12000, "Trigger_Low": 80, "Weight": 0.36}
parameters = " ".join(f'{name}="{value}"' for name, value in values.items())
with open(path, "a") as settings:
    settings.write(f"[pluginsettings/base64\\:{key}/private/UserPresets/Mix 0.8]\nParameters={parameters}\n")
EOF

start_audacity "$work/second.log"
window=""
deadline=$((SECONDS + 20))
while [ "$SECONDS" -lt "$deadline" ]; do
    if ! kill -0 "$audacity_pid" 2>/dev/null; then
        cat "$work/second.log" >&2
        fail "Audacity exited during its second start"
    fi
    window="$(main_window)"
    [ -n "$window" ] && [ -p "${pipes[0]}" ] && [ -p "${pipes[1]}" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "Audacity's main window did not appear within 20 s (windows: $(windows))"
[ -p "${pipes[0]}" ] && [ -p "${pipes[1]}" ] || fail "the script pipes ${pipes[*]} did not appear within 20 s"
stage_done "second start: window, pipes"

exported="$work/audacity.wav"
timeout 120 python3 "$here/audacity-session.py" "$demo" "$exported" "$effect_name" "$audacity_pid" "$library" \
    || fail "the scripted session did not finish"
stage_done "scripted render and export"
wait_for_exit "$work/second.log" 15
stage_done "second start: quit"
[ -s "$exported" ] || fail "Audacity exported nothing to $exported"

rendered="$work/rendered.wav"
"$renderer" "$demo" "$rendered" --bits 32 --set mix=0.8 --json > "$work/render.json" || fail "the renderer failed"
latency="$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["latencySamples"])' "$work/render.json")"
echo "the renderer reports a latency of $latency samples"
stage_done "renderer"

python3 "$here/compare-delayed.py" "$exported" "$rendered" "$latency" "$tolerance" \
    || fail "Audacity's render does not match the renderer's delayed by $latency samples"
stage_done "comparison"
awk -v a="$started" -v b="$(now)" 'BEGIN { printf "[time] %-28s %6.2f s\n", "total", b - a }'
echo "PASS: Audacity loads the LV2 and renders the demo loop with its user preset (Mix 0.8) as the renderer does"
