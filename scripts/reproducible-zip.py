#!/usr/bin/env python3
"""Writes a zip archive of one folder that depends only on the files' contents
and names: entries sorted by name, every date set to SOURCE_DATE_EPOCH (as
UTC), the same permissions for every file and folder, no extra fields.

usage: reproducible-zip.py FOLDER ARCHIVE.zip

The archive holds FOLDER itself as its one top-level folder, so unpacking it
makes one folder, as Windows' "Extract all" expects.
"""

import os
import sys
import time
import zipfile
from pathlib import Path


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: reproducible-zip.py FOLDER ARCHIVE.zip")
    folder = Path(sys.argv[1]).resolve()
    archive = Path(sys.argv[2])
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "315532800"))
    # Zip dates start in 1980 and have two-second steps.
    stamp = time.gmtime(max(epoch, 315532800))[:6]

    entries = sorted(path for path in folder.rglob("*"))
    temporary = archive.with_name(archive.name + ".part")
    with zipfile.ZipFile(temporary, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as out:
        for path in [folder] + entries:
            name = path.relative_to(folder.parent).as_posix()
            if path.is_dir():
                info = zipfile.ZipInfo(name + "/", stamp)
                info.external_attr = (0o40755 << 16) | 0x10  # folder, for Unix and Windows
                info.create_system = 3
                out.writestr(info, b"")
            else:
                info = zipfile.ZipInfo(name, stamp)
                info.external_attr = 0o100644 << 16
                info.create_system = 3
                info.compress_type = zipfile.ZIP_DEFLATED
                out.writestr(info, path.read_bytes(), compresslevel=9)
    temporary.replace(archive)


if __name__ == "__main__":
    main()
