#!/usr/bin/env bash
# The Windows installer's life in a fresh wine prefix, as a studio deploys it:
# a silent install puts every file in place and registers the uninstaller
# with its values; a host loads the plug-in from the common VST3 folder; the
# installed renderer renders the demo loop, with spaces and non-ASCII letters
# in its paths; installing again into another folder replaces the first
# install and leaves one entry; the silent uninstall removes every file and
# the entry and keeps the user's presets made in between.
#   installer-under-wine.sh SETUP.exe BUILD_DIR SMOKE_HOST.exe DEMO_LOOP.wav
set -euo pipefail

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$@"
fi
setup="$(realpath "$1")"
build="$(realpath "$2")"
smoke_host="$(realpath "$3")"
demo_loop="$(realpath "$4")"
tests="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# A prefix of its own, made anew: nothing from an earlier run may make a
# file look installed. Wine must not add menu entries to this machine's desktop.
export WINEPREFIX="$build/wine-installer-prefix"
rm -rf "$WINEPREFIX"
source "$tests/wine-session.sh"
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
wineserver_wait() { "$wineserver_program" --wait; }

failures=0
check() {
    if eval "$2"; then
        echo "ok   $1"
    else
        echo "FAIL $1"
        failures=$((failures + 1))
    fi
}

drive_c="$WINEPREFIX/drive_c"
common_vst3="$drive_c/Program Files/Common Files/VST3"
bundle="$common_vst3/Janglebolt.vst3"
module="$bundle/Contents/x86_64-win/Janglebolt.vst3"
default_folder="$drive_c/Program Files/Pellmoor Works/Janglebolt"
shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Janglebolt.lnk"
uninstaller_name="Uninstall Janglebolt.exe"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Janglebolt'
user_name="$("$wine_program" cmd /c 'echo %USERNAME%' 2> /dev/null | tr -d '\r')"
presets="$drive_c/users/$user_name/AppData/Roaming/Pellmoor Works/Janglebolt/User Presets"
artefacts="$build/shells/Janglebolt_artefacts/Release"

# The value of one entry of the uninstall key, or nothing.
registry_value() {
    "$wine_program" reg query "$key" /v "$1" 2> /dev/null | tr -d '\r' \
        | awk -v name="$1" '$1 == name { $1 = ""; $2 = ""; sub(/^  */, ""); print }'
}
# Uninstall entries whose display name is Janglebolt.
entry_count() {
    "$wine_program" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2> /dev/null \
        | tr -d '\r' | grep -c 'DisplayName.*REG_SZ.*Janglebolt$' || true
}
installed_files() {
    local folder="$1"
    printf '%s\n' "$module" "$shortcut" "$folder/Janglebolt.exe" "$folder/janglebolt-render.exe" \
        "$folder/janglebolt.ico" "$folder/LICENSE.txt" "$folder/$uninstaller_name"
}

echo "== silent install into a fresh prefix"
status=0
"$wine_program" "$(windows_path "$setup")" /S || status=$?
wineserver_wait
check "the installer exits with 0 (got $status)" '[ "$status" = 0 ]'
while IFS= read -r file; do
    check "installed: ${file#"$drive_c/"}" '[ -s "$file" ]'
done < <(installed_files "$default_folder")
check "the plug-in is the one built" 'cmp -s "$module" "$artefacts/VST3/Janglebolt.vst3/Contents/x86_64-win/Janglebolt.vst3"'
check "the program is the one built" 'cmp -s "$default_folder/Janglebolt.exe" "$artefacts/Standalone/Janglebolt.exe"'
check "the renderer is the one built" 'cmp -s "$default_folder/janglebolt-render.exe" "$build/tools/janglebolt-render.exe"'
# A shell link stores its target and icon paths as text.
link_text="$(strings -e l "$shortcut"; strings "$shortcut")"
check "the shortcut starts the installed program" 'grep -q "Pellmoor Works\\\\Janglebolt\\\\Janglebolt.exe" <<< "$link_text"'
check "the shortcut shows the product icon" 'grep -q "Janglebolt\\\\janglebolt.ico" <<< "$link_text"'

install_location='C:\Program Files\Pellmoor Works\Janglebolt'
check "DisplayName is Janglebolt" '[ "$(registry_value DisplayName)" = Janglebolt ]'
check "Publisher is Pellmoor Works" '[ "$(registry_value Publisher)" = "Pellmoor Works" ]'
check "DisplayVersion is the project version" '[ "$(registry_value DisplayVersion)" = "$JANGLEBOLT_VERSION" ]'
check "URLInfoAbout is the maker's site" '[ "$(registry_value URLInfoAbout)" = "https://pellmoorworks.com" ]'
check "DisplayIcon is the installed icon" '[ "$(registry_value DisplayIcon)" = "$install_location\\janglebolt.ico" ]'
check "InstallLocation is the install folder" '[ "$(registry_value InstallLocation)" = "$install_location" ]'
check "UninstallString names the uninstaller, quoted" \
    '[ "$(registry_value UninstallString)" = "\"$install_location\\$uninstaller_name\"" ]'
check "QuietUninstallString adds /S" \
    '[ "$(registry_value QuietUninstallString)" = "\"$install_location\\$uninstaller_name\" /S" ]'
# The size Apps & features shows, in KiB, against the files on disk.
estimated="$(($(registry_value EstimatedSize)))"
actual="$(installed_files "$default_folder" | tr '\n' '\0' | xargs -0 stat -c %s | awk '{ sum += $1 } END { print int(sum / 1024) }')"
check "EstimatedSize ($estimated KiB) matches the files ($actual KiB) within 5 %" \
    '[ "$estimated" -gt 0 ] && [ $((estimated * 100)) -ge $((actual * 95)) ] && [ $((estimated * 100)) -le $((actual * 105)) ]'
check "one uninstall entry" '[ "$(entry_count)" = 1 ]'

echo "== a host loads the plug-in from the common VST3 folder"
check "the smoke host loads the installed bundle" \
    '"$tests/run-under-wine.sh" "$smoke_host" "$bundle" > "$build/installed-vst3-smoke.log" 2>&1'
check "the smoke host processed audio through it and passed every check" \
    'grep -q "output RMS over two seconds" "$build/installed-vst3-smoke.log" && grep -q "^PASSED" "$build/installed-vst3-smoke.log"'

echo "== the installed renderer, with spaces and non-ASCII letters in its paths"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
odd_folder="$work/Klänge für Ωmega 音"
mkdir -p "$odd_folder"
cp "$demo_loop" "$odd_folder/demo loop é.wav"
renderer='C:\Program Files\Pellmoor Works\Janglebolt\janglebolt-render.exe'
status=0
"$wine_program" "$renderer" "$(windows_path "$odd_folder/demo loop é.wav")" "$(windows_path "$odd_folder")\\rendered ü.wav" \
    --set material=Wood > /dev/null 2> "$work/render.log" || status=$?
check "the renderer exits with 0 (got $status)" '[ "$status" = 0 ]'
check "it wrote the output under its non-ASCII name" '[ -s "$odd_folder/rendered ü.wav" ]'
check "the output is as long as the input and not silent" \
    'python3 "$tests/wav-check.py" rendered "$demo_loop" "$odd_folder/rendered ü.wav"'
status=0
"$wine_program" "$renderer" "$(windows_path "$odd_folder")" --out-dir "$(windows_path "$work")\\Ausgabe ß" -j 2 \
    > "$work/batch.json" 2> "$work/batch.log" || status=$?
check "a batch over the folder exits with 0 (got $status)" '[ "$status" = 0 ]'
check "it rendered both files into the new folder" \
    '[ -s "$work/Ausgabe ß/demo loop é.wav" ] && [ -s "$work/Ausgabe ß/rendered ü.wav" ]'
check "its JSON lines name them as they are spelled" \
    'tr -d "\r" < "$work/batch.json" | python3 -c "import json, sys; names = sorted(json.loads(line)[\"output\"].split(chr(92))[-1] for line in sys.stdin); sys.exit(names != [\"demo loop é.wav\", \"rendered ü.wav\"])"'
status=0
"$wine_program" "$renderer" "$(windows_path "$odd_folder/missing ß.wav")" "$(windows_path "$work/never.wav")" \
    > /dev/null 2> "$work/missing.log" || status=$?
check "a missing input fails with status 2 (got $status)" '[ "$status" = 2 ]'
check "and names the file as given" 'tr -d "\r" < "$work/missing.log" | grep -q "missing ß.wav"'

echo "== a user preset made between install and uninstall"
mkdir -p "$presets"
printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<JangleboltPreset formatVersion="1" name="Kept"/>\r\n' > "$presets/Kept.janglebolt"

echo "== installing again, into another folder, replaces the first install"
other_folder="$drive_c/Audio Tools/Janglebolt"
status=0
# /D= must reach the installer unquoted, spaces and all: through cmd, which
# passes its command line on as it is.
"$wine_program" cmd /c "$(windows_path "$setup") /S /D=C:\Audio Tools\Janglebolt" || status=$?
wineserver_wait
check "the second installer exits with 0 (got $status)" '[ "$status" = 0 ]'
check "one uninstall entry after the second install" '[ "$(entry_count)" = 1 ]'
check "the entry points to the new folder" '[ "$(registry_value InstallLocation)" = "C:\\Audio Tools\\Janglebolt" ]'
while IFS= read -r file; do
    check "installed: ${file#"$drive_c/"}" '[ -s "$file" ]'
done < <(installed_files "$other_folder")
check "the first install folder is gone" '[ ! -e "$default_folder" ]'
check "and the maker's folder with it" '[ ! -e "$drive_c/Program Files/Pellmoor Works" ]'

echo "== silent uninstall"
quiet="$(registry_value QuietUninstallString)"
status=0
# The uninstaller copies itself to a temporary folder and runs from there;
# wait for every wine process to end.
eval "\"$wine_program\" $quiet" || status=$?
wineserver_wait
check "the uninstaller exits with 0 (got $status)" '[ "$status" = 0 ]'
while IFS= read -r file; do
    check "removed: ${file#"$drive_c/"}" '[ ! -e "$file" ]'
done < <(installed_files "$other_folder")
check "the install folder is gone" '[ ! -e "$other_folder" ]'
check "the plug-in bundle is gone" '[ ! -e "$bundle" ]'
check "the uninstall key is gone" '! "$wine_program" reg query "$key" > /dev/null 2>&1'
check "the user preset is still there" '[ -s "$presets/Kept.janglebolt" ]'

if [ "$failures" -gt 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "the installer installs, upgrades and uninstalls as it should"
