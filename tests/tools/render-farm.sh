#!/usr/bin/env bash
# janglebolt-render-farm against real ssh: a private sshd on 127.0.0.1 with
# its own host key, configuration and ports (nothing of the system's is
# used), one port per kind of remote:
#   render1    finds the built renderer on its PATH
#   norender   a PATH without any renderer
#   liar       a renderer that answers --version right but damages its results
# Inputs carry the names musicians and file systems allow.
#   render-farm.sh FARM RENDERER_DIR FINDINGS_DIR
# (FINDINGS_DIR: the inputs fuzzing found, tests/fuzz/seeds/audiofile)
# Exit 77 (skipped) when sshd, parallel or rsync is not installed.
set -euo pipefail

farm="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
tools="$(cd "$2" && pwd)"
findings="$(cd "$3" && pwd)"
for tool in /usr/sbin/sshd parallel rsync ssh ssh-keygen; do
    command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
tmp="$(mktemp -d)"
sshd_pid=""
cleanup() {
    [ -n "$sshd_pid" ] && kill "$sshd_pid" 2> /dev/null && wait "$sshd_pid" 2> /dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- the private sshd and the client's view of it -------------------------
ssh_dir="$tmp/ssh"
mkdir -p "$ssh_dir"
ssh-keygen -q -t ed25519 -N "" -f "$ssh_dir/host_key"
ssh-keygen -q -t ed25519 -N "" -f "$ssh_dir/client_key"
cp "$ssh_dir/client_key.pub" "$ssh_dir/authorized_keys"
read -r port_good port_none port_liar < <(python3 -c '
import socket
sockets = [socket.socket() for _ in range(3)]
for s in sockets: s.bind(("127.0.0.1", 0))
print(*[s.getsockname()[1] for s in sockets])')

# A remote shell's tools, without any renderer among them.
plain_bin="$tmp/plain-bin"
mkdir -p "$plain_bin"
for tool in sh bash perl rsync mkdir rm cat nproc getconf env truncate; do
    ln -s "$(command -v "$tool")" "$plain_bin/$tool"
done
# A renderer that tells the truth about its version and then cuts every
# result short, as a full disk or a dying machine can.
liar_bin="$tmp/liar-bin"
mkdir -p "$liar_bin"
cat > "$liar_bin/janglebolt-render" << EOF
#!/bin/sh
"$tools/janglebolt-render" "\$@" || exit
[ "\$1" = --version ] || truncate -s 1000 "\$2"
EOF
chmod 755 "$liar_bin/janglebolt-render"

cat > "$ssh_dir/sshd_config" << EOF
ListenAddress 127.0.0.1
Port $port_good
Port $port_none
Port $port_liar
HostKey $ssh_dir/host_key
PidFile $ssh_dir/sshd.pid
AuthorizedKeysFile $ssh_dir/authorized_keys
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
UsePAM no
StrictModes no
SetEnv PATH=$tools:$plain_bin
Match LocalPort $port_none
    SetEnv PATH=$plain_bin
Match LocalPort $port_liar
    SetEnv PATH=$liar_bin:$plain_bin
EOF
# sshd started by root insists on its privilege separation folder, which only
# the system's own service would otherwise create.
[ "$(id -u)" -eq 0 ] && [ ! -d /run/sshd ] && mkdir -m 755 /run/sshd
/usr/sbin/sshd -D -e -f "$ssh_dir/sshd_config" 2> "$tmp/sshd.log" &
sshd_pid=$!

{
    for host in render1:$port_good norender:$port_none liar:$port_liar; do
        cat << EOF
Host ${host%%:*}
    HostName 127.0.0.1
    Port ${host##*:}
    User $(id -un)
    IdentityFile $ssh_dir/client_key
    IdentitiesOnly yes
    StrictHostKeyChecking accept-new
    UserKnownHostsFile $ssh_dir/known_hosts
EOF
    done
} > "$ssh_dir/config"
export PARALLEL_SSH="ssh -F $ssh_dir/config"
export PATH="$tools:$PATH"

for _ in $(seq 50); do
    $PARALLEL_SSH -o BatchMode=yes render1 true 2> /dev/null && break
    kill -0 "$sshd_pid" 2> /dev/null || { cat "$tmp/sshd.log" >&2; fail "sshd did not start"; }
    sleep 0.2
done
[ "$($PARALLEL_SSH render1 janglebolt-render --version)" = "$(janglebolt-render --version)" ] \
    || fail "the test's sshd does not give render1 the built renderer"

# --- inputs with awkward names, each a different sound --------------------
cd "$tmp"
mkdir input
names=("take 1.wav" "it's (live) take.wav" "café ünïcode — 3.wav" '-dash "quoted".wav'
    'dollar $HOME and `tick`.wav' "semi;colon & star*.wav" "back\\slash [5].wav" "take 8.WAV")
python3 - "${names[@]}" << 'EOF'
import math, struct, sys, wave
for number, name in enumerate(sys.argv[1:], 1):
    with wave.open("input/" + name, "wb") as file:
        file.setnchannels(2); file.setsampwidth(2); file.setframerate(44100)
        frames = 22050
        file.writeframes(b"".join(struct.pack("<hh", int(12000 * math.sin(2 * math.pi * 110 * number * i / 44100)),
                                              int(9000 * math.sin(2 * math.pi * 73 * number * i / 44100)))
                                  for i in range(frames)))
EOF
sound=(--preset "Paper Cone" --set "mix=0.6" --tail 0.25)
janglebolt-render input/ --out-dir reference "${sound[@]}" -j 2 > /dev/null

printf '# this computer and one over ssh\n:\nrender1\n' > machines
cmp_outputs() { # FOLDER NAME...: each output byte for byte the reference
    local folder="$1"
    shift
    for name in "$@"; do
        [ -f "$folder/${name%.*}.wav" ] || fail "$folder lacks ${name%.*}.wav"
        cmp -s "$folder/${name%.*}.wav" "reference/${name%.*}.wav" || fail "$folder/${name%.*}.wav differs from a local render"
    done
}

# --- every file comes back, byte for byte as rendered here ----------------
"$farm" --machines machines --out-dir output -j 2 "${sound[@]}" input > good.out 2> good.err \
    || { cat good.out good.err >&2; fail "the two-machine run failed"; }
cmp_outputs output "${names[@]}"
[ "$(grep -c '^rendered ' good.out)" = "${#names[@]}" ] || fail "not one 'rendered' line per file: $(cat good.out)"
grep -q '^rendered  render1 ' good.out || fail "render1 rendered nothing: $(cat good.out)"
grep -q '^rendered  local ' good.out || fail "this computer rendered nothing: $(cat good.out)"
grep -qx "${#names[@]} files: ${#names[@]} rendered, 0 already there, 0 failed" good.out || fail "wrong summary"
[ -z "$(find output -name ".janglebolt-farm-*")" ] || fail "the work folder was left behind"
# render1 is this computer under the same login: its home is ours.
remote_home="$($PARALLEL_SSH render1 'echo "$HOME"')"
[ -z "$(find "$remote_home" -maxdepth 1 -name '.janglebolt-farm-*' -newer machines)" ] \
    || fail "the run's folder was left in render1's home"

# --- a re-run renders only what is missing ---------------------------------
rm "output/take 1.wav" "output/café ünïcode — 3.wav"
before="$(stat -c '%i %Y' "output/take 8.wav")"
"$farm" --machines machines --out-dir output -j 2 "${sound[@]}" input > rerun.out 2>&1 \
    || { cat rerun.out >&2; fail "the re-run failed"; }
[ "$(grep -c '^rendered ' rerun.out)" = 2 ] || fail "the re-run did not render exactly the two missing files: $(cat rerun.out)"
[ "$(grep -c '(already there)$' rerun.out)" = $((${#names[@]} - 2)) ] || fail "the re-run rendered files it had"
[ "$(stat -c '%i %Y' "output/take 8.wav")" = "$before" ] || fail "the re-run replaced a file it already had"
cmp_outputs output "${names[@]}"

# Other options into the same folder would mix two sounds: refused, untouched.
status=0
"$farm" --machines machines --out-dir output --set mix=0.1 input > other.out 2>&1 || status=$?
[ "$status" = 2 ] && grep -q "other options" other.out || fail "other options into the same folder were not refused ($status): $(cat other.out)"
cmp_outputs output "${names[@]}"

# --- a damaged input and a clashing name: named, the rest kept -------------
mkdir more
head -c 3000 /dev/urandom > "more/broken (take 2).wav"
cp "input/take 1.wav" "more/take 1.wav"
status=0
"$farm" --machines machines --out-dir damaged -j 2 "${sound[@]}" input more > damaged.out 2> damaged.err || status=$?
[ "$status" = 2 ] || fail "a damaged input gave exit status $status"
grep -q "^FAILED .*more/broken (take 2).wav: janglebolt-render: cannot read more/broken (take 2).wav: " damaged.out \
    || fail "the damaged input is not named, or not by its own name: $(cat damaged.out)"
grep -q "^FAILED .*more/take 1.wav: the output damaged/take 1.wav is already written for input/take 1.wav" damaged.out \
    || fail "the clashing name is not reported: $(cat damaged.out)"
grep -qx "janglebolt-render-farm: not rendered: more/broken (take 2).wav" damaged.err || fail "stderr does not name the damaged input"
[ "$(grep -c 'not rendered' damaged.err)" = 2 ] || fail "stderr names the wrong files: $(cat damaged.err)"
cmp_outputs damaged "${names[@]}"

# --- inputs fuzzing found, once read for ever: each ends, the rest kept -----
# Even with --accept-damaged a worker must come back from each of them.
mkdir found
cp "$findings"/found-* found/
status=0
"$farm" --machines machines --out-dir found-out -j 2 "${sound[@]}" --accept-damaged input found > found.out 2> found.err || status=$?
[ "$status" = 2 ] || fail "the inputs fuzzing found gave exit status $status: $(cat found.out found.err)"
for finding in found/*; do
    name="$(basename "$finding")"
    case "$name" in
        *.flac) # a FLAC stream that holds 0.029 s: rendered as far as it goes
            grep -q "^rendered .* found/$name -> " found.out || fail "$name was not rendered: $(cat found.out)"
            [ -f "found-out/${name%.*}.wav" ] || fail "$name has no result" ;;
        *)
            grep -q "^FAILED .* found/$name: janglebolt-render: .*found/$name" found.out || fail "$name is not named: $(cat found.out)"
            [ ! -e "found-out/${name%.*}.wav" ] || fail "$name left a result" ;;
    esac
done
cmp_outputs found-out "${names[@]}"

# --- a remote without the renderer: named before anything starts ----------
printf ':\nnorender\n' > machines-norender
status=0
"$farm" --machines machines-norender --out-dir norender "${sound[@]}" input > norender.out 2> norender.err || status=$?
[ "$status" = 3 ] || fail "a remote without the renderer gave exit status $status"
grep -qx "janglebolt-render-farm: left out: norender: janglebolt-render is not on its PATH for ssh commands" norender.err \
    || fail "the remote without the renderer is not named: $(cat norender.err)"
grep -q "^rendered  norender" norender.out && fail "a file was claimed for norender"
cmp_outputs norender "${names[@]}"

# Only such remotes: nothing starts, nothing is written.
printf 'norender\n' > machines-only-norender
status=0
"$farm" --machines machines-only-norender --out-dir nothing input > nothing.out 2>&1 || status=$?
[ "$status" = 2 ] && grep -q "no machine in the list can render" nothing.out || fail "no usable machine: $status $(cat nothing.out)"
[ -z "$(find nothing -name '*.wav')" ] || fail "files were written without a machine"

# --- a remote whose results come back damaged is not believed -------------
printf '1/:\n1/liar\n' > machines-liar
status=0
"$farm" --machines machines-liar --out-dir liar "${sound[@]}" input > liar.out 2> liar.err || status=$?
[ "$status" = 2 ] || fail "damaged results gave exit status $status: $(cat liar.out)"
grep -q "^FAILED    liar .*: the result from liar is incomplete" liar.out || fail "the damaged results are not named: $(cat liar.out)"
grep -q "^rendered  local " liar.out || fail "this computer's results were not kept"
while IFS= read -r name; do
    cmp_outputs liar "$name"
done < <(sed -n 's/^rendered  *[^ ]*  *input\/\(.*\) -> .*/\1/p' liar.out)
[ "$(grep -c '^FAILED' liar.out)" = "$(grep -c 'not rendered' liar.err)" ] || fail "stderr does not name every damaged file"
# A re-run on honest machines fills exactly the gap.
"$farm" --machines machines --out-dir liar "${sound[@]}" input > liar-rerun.out 2>&1 || fail "the re-run after damage failed"
[ "$(grep -c '^rendered ' liar-rerun.out)" = "$(grep -c '^FAILED' liar.out)" ] || fail "the re-run did not fill exactly the gap"
cmp_outputs liar "${names[@]}"

# --- command lines and machines files refused before any work -------------
while IFS='|' read -r expected machines_text arguments; do
    printf '%b' "$machines_text" > machines-case
    status=0
    eval "\"\$farm\" $arguments" > case.out 2>&1 || status=$?
    [ "$status" = "$expected" ] || fail "'$arguments' with machines '$machines_text' gave $status, not $expected: $(cat case.out)"
    [ ! -e case-out ] || fail "'$arguments' wrote its output folder"
done << 'EOF'
1|:\n|--out-dir case-out input
1|:\n|--machines machines-case input
1|:\n|--machines machines-case --out-dir case-out
1|:\n|--machines machines-case --out-dir case-out --save-state x.state input
1|:\n|--machines machines-case --out-dir case-out --frobnicate input
1|:\n|--machines machines-case --out-dir case-out -j 0 input
2|-oProxyCommand=touch\\ pwned\n|--machines machines-case --out-dir case-out input
2|render1 ; touch pwned\n|--machines machines-case --out-dir case-out input
2|# nothing\n|--machines machines-case --out-dir case-out input
2|:\n|--machines missing-file --out-dir case-out input
EOF
[ ! -e pwned ] || fail "a machines file ran a command"
status=0
"$farm" --machines machines --out-dir bad-sound --preset "No Such Preset" input > bad-sound.out 2>&1 || status=$?
[ "$status" = 2 ] && grep -q "refuses these options" bad-sound.out || fail "a wrong preset was not refused up front: $(cat bad-sound.out)"
[ -z "$(find bad-sound -name '*.wav' 2> /dev/null)" ] || fail "a wrong preset rendered files"

[ "$("$farm" --version)" = "janglebolt-render-farm $(janglebolt-render --version | cut -d' ' -f2)" ] || fail "--version"
echo "render farm: every file back byte for byte over ssh, damage and missing renderers named, re-runs fill the gap"
