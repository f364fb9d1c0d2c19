#!/usr/bin/env python3
"""Drives a running Audacity through mod-script-pipe: imports a file, applies
one effect at its current settings to all of it, exports 32-bit float WAV
(the format comes from the preferences the caller wrote), then empties the
project and quits.

  audacity-session.py INPUT OUTPUT EFFECT_NAME AUDACITY_PID LIBRARY

EFFECT_NAME is the name the effect list shows; its command name is looked up
in Audacity's own command list. LIBRARY is the plug-in binary Audacity must
have loaded to run it, so that another installed copy cannot stand in.
"""

import errno
import json
import os
import select
import signal
import sys
import time

CONNECT_SECONDS = 20
REPLY_SECONDS = 30


class SessionError(Exception):
    pass


def connect():
    uid = os.getuid()
    to_path = f"/tmp/audacity_script_pipe.to.{uid}"
    from_path = f"/tmp/audacity_script_pipe.from.{uid}"
    # A non-blocking open for writing succeeds only once Audacity reads the
    # very pipe at this path: a pipe thread left waiting on an older, replaced
    # pipe would otherwise make a blocking open hang for ever.
    deadline = time.monotonic() + CONNECT_SECONDS
    while True:
        try:
            to_fd = os.open(to_path, os.O_WRONLY | os.O_NONBLOCK)
            break
        except OSError as error:
            if error.errno not in (errno.ENXIO, errno.ENOENT):
                raise
            if time.monotonic() > deadline:
                raise SessionError(f"Audacity did not open {to_path} within {CONNECT_SECONDS} s")
            time.sleep(0.1)
    os.set_blocking(to_fd, True)

    # Audacity opens its answer pipe right after ours; bound the wait anyway.
    def give_up(*_):
        raise SessionError(f"Audacity did not open {from_path} for its answers")

    signal.signal(signal.SIGALRM, give_up)
    signal.alarm(CONNECT_SECONDS)
    from_fd = os.open(from_path, os.O_RDONLY)
    signal.alarm(0)
    return to_fd, from_fd


def send(pipes, command, wait_for_reply=True):
    to_fd, from_fd = pipes
    started = time.monotonic()
    os.write(to_fd, (command + "\n").encode())
    if not wait_for_reply:
        print(f"  sent {command}")
        return ""
    reply = b""
    deadline = started + REPLY_SECONDS
    # Every answer ends with a "BatchCommand finished:" line and an empty line.
    while b"BatchCommand finished:" not in reply or not reply.endswith(b"\n\n"):
        remaining = deadline - time.monotonic()
        ready, _, _ = select.select([from_fd], [], [], max(0.0, remaining))
        if not ready:
            raise SessionError(f"no answer to '{command}' within {REPLY_SECONDS} s")
        chunk = os.read(from_fd, 65536)
        if not chunk:
            raise SessionError(f"Audacity closed the pipe while running '{command}'")
        reply += chunk
    text = reply.decode(errors="replace")
    body, _, status = text.rstrip("\n").rpartition("\n")
    print(f"  {command}: {status.strip()} ({time.monotonic() - started:.2f} s)")
    if status.strip() != "BatchCommand finished: OK":
        raise SessionError(f"'{command}' failed: {text.strip()}")
    return body


def effect_command(pipes, effect_name):
    commands = json.loads(send(pipes, "GetInfo: Type=Commands Format=JSON"))
    found = [entry for entry in commands if entry.get("name") == effect_name]
    if len(found) != 1:
        raise SessionError(f"Audacity's command list has {len(found)} entries named '{effect_name}'")
    entry = found[0]
    keys = [param.get("key") for param in entry.get("params", [])]
    print(f"  the effect's command is '{entry['id']}', parameters {keys}")
    return entry["id"]


def check_library(pid, library):
    wanted = os.path.realpath(library)
    name = os.path.basename(wanted)
    with open(f"/proc/{pid}/maps") as maps:
        mapped = {line.split(None, 5)[5].strip() for line in maps
                  if len(line.split(None, 5)) == 6 and line.rstrip().endswith("/" + name)}
    if mapped != {wanted}:
        raise SessionError(f"Audacity has {sorted(mapped) or 'no'} {name} loaded, expected {wanted}")
    print(f"  Audacity ran {wanted}")


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    source, output, effect_name, pid, library = sys.argv[1:]
    try:
        pipes = connect()
        command = effect_command(pipes, effect_name)
        send(pipes, f'Import2: Filename="{source}"')
        send(pipes, "SelectAll:")
        # A user preset of the effect's dialog (audacity-render.sh writes it).
        send(pipes, f'{command}: Use_Preset="User Preset:Mix 0.8"')
        check_library(pid, library)
        send(pipes, f'Export2: Filename="{output}" NumChannels=2')
        # An empty project quits without asking whether to save it.
        send(pipes, "RemoveTracks:")
        # Audacity closes the pipe as it quits, so this one gets no answer.
        send(pipes, "Exit:", wait_for_reply=False)
    except SessionError as error:
        sys.exit(f"scripting failed: {error}")


if __name__ == "__main__":
    main()
