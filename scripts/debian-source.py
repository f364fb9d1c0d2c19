#!/usr/bin/env python3
"""Fetches and unpacks one Debian source package with Debian's patches applied.

usage: debian-source.py LISTS_DIR PACKAGE DEST_DIR [UPSTREAM_VERSION]

LISTS_DIR holds Sources indexes that apt has already checked against Debian's
signed Release files. Every downloaded file is checked against the SHA-256 sum
the index gives for it before it is used. Versions are tried newest first; a
mirror that lacks one of a version's files makes the next older one the
candidate. With UPSTREAM_VERSION only Debian revisions of that upstream
release are candidates, for a library whose numbers must not change under us.
Prints the version used.
"""

import functools
import hashlib
import os
import subprocess
import sys
import tarfile
import urllib.error
import urllib.parse
import urllib.request


def stanzas(path):
    # apt keeps its indexes compressed; its helper reads every form it uses.
    text = subprocess.run(["/usr/lib/apt/apt-helper", "cat-file", path],
                          check=True, capture_output=True).stdout.decode("utf-8", "replace")
    fields, key = {}, None
    for line in text.splitlines():
        if not line:
            if fields:
                yield fields
            fields, key = {}, None
        elif line[0] in " \t" and key:
            fields[key] += "\n" + line.strip()
        elif ":" in line:
            key, value = line.split(":", 1)
            fields[key] = value.strip()
    if fields:
        yield fields


def compare_versions(a, b):
    if a == b:
        return 0
    newer = subprocess.run(["dpkg", "--compare-versions", a, "gt", b]).returncode == 0
    return 1 if newer else -1


def candidates(lists_dir, package):
    found = []
    for name in os.listdir(lists_dir):
        if "_Sources" not in name:
            continue
        # The list file name is the index's address with '/' turned into '_'.
        site = name.split("_dists_")[0].replace("_", "/")
        for fields in stanzas(os.path.join(lists_dir, name)):
            if fields.get("Package") != package:
                continue
            files = []
            for line in fields.get("Checksums-Sha256", "").splitlines():
                parts = line.split()
                if len(parts) == 3 and not parts[2].endswith(".dsc"):
                    files.append((parts[2], parts[0]))
            found.append((fields["Version"], "http://" + site + "/" + fields["Directory"], files))
    return sorted(found, key=functools.cmp_to_key(lambda x, y: compare_versions(x[0], y[0])), reverse=True)


def download(url, path, sha256):
    digest = hashlib.sha256()
    with urllib.request.urlopen(url, timeout=60) as response, open(path, "wb") as out:
        while chunk := response.read(1 << 16):
            digest.update(chunk)
            out.write(chunk)
    if digest.hexdigest() != sha256:
        raise ValueError(f"checksum mismatch for {url}")


def safe_extract(archive, dest):
    # Source trees need no links; leaving them out keeps every write inside
    # dest, and a name that climbs out of it is refused.
    root = os.path.realpath(dest)
    with tarfile.open(archive) as tar:
        members = []
        for member in tar.getmembers():
            if member.issym() or member.islnk():
                continue
            if not os.path.realpath(os.path.join(dest, member.name)).startswith(root + os.sep):
                raise ValueError(f"unsafe path in {archive}: {member.name}")
            members.append(member)
        tar.extractall(dest, members=members)


def unpack(version, files, downloads, dest):
    orig = next(name for name, _ in files if ".orig." in name)
    debian = next(name for name, _ in files if ".debian." in name)
    staging = os.path.join(downloads, "orig")
    os.makedirs(staging, exist_ok=True)
    safe_extract(os.path.join(downloads, orig), staging)
    (top,) = os.listdir(staging)
    os.rename(os.path.join(staging, top), dest)
    safe_extract(os.path.join(downloads, debian), dest)
    series = os.path.join(dest, "debian", "patches", "series")
    if os.path.exists(series):
        with open(series) as listing:
            for patch in listing:
                patch = patch.split("#")[0].strip()
                if patch:
                    with open(os.path.join(dest, "debian", "patches", patch)) as diff:
                        subprocess.run(["patch", "-s", "-p1", "-d", dest], stdin=diff, check=True)


def upstream_part(version):
    # [epoch:]upstream[-revision]
    return version.split(":", 1)[-1].rsplit("-", 1)[0]


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    lists_dir, package, dest = sys.argv[1:4]
    upstream = sys.argv[4] if len(sys.argv) == 5 else None
    for version, directory, files in candidates(lists_dir, package):
        if upstream and upstream_part(version) != upstream:
            continue
        downloads = dest + ".download"
        os.makedirs(downloads, exist_ok=True)
        try:
            for name, sha256 in files:
                download(directory + "/" + urllib.parse.quote(name), os.path.join(downloads, name), sha256)
        except (urllib.error.URLError, OSError) as problem:
            print(f"{package} {version} not fully on the mirror ({problem}); trying an older version",
                  file=sys.stderr)
            continue
        unpack(version, files, downloads, dest)
        print(version)
        return
    wanted = f"{package} {upstream}" if upstream else package
    sys.exit(f"no downloadable version of {wanted} in {lists_dir}")


if __name__ == "__main__":
    main()
