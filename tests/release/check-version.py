#!/usr/bin/env python3
"""The version is set once, in the CMake project; every file that has to
spell it out itself (the Debian changelog, the changelog, the AppStream
release list, the manual pages, the About card) must agree with it.

    check-version.py SOURCE_ROOT
"""
import glob
import os
import re
import sys


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as file:
        return file.read()


def first(pattern, text, what):
    match = re.search(pattern, text, re.M)
    if match is None:
        raise SystemExit(f"cannot find the version in {what}")
    return match.group(1)


def main():
    root = sys.argv[1]
    version = first(r"^project\(Janglebolt VERSION ([0-9.]+)", read(root, "CMakeLists.txt"), "CMakeLists.txt")
    found = {
        "debian/changelog (upstream part of the newest entry)":
            first(r"^janglebolt \(([0-9.]+)-[^)]+\)", read(root, "debian/changelog"), "debian/changelog"),
        "CHANGELOG.md (newest entry)": first(r"^## ([0-9.]+) ", read(root, "CHANGELOG.md"), "CHANGELOG.md"),
        "AppStream metainfo (newest release)":
            first(r'<release version="([0-9.]+)"',
                  read(root, "resources/linux/works.pellmoor.janglebolt.metainfo.xml"), "the metainfo"),
        "About card": first(r'"Version ([0-9.]+)"', read(root, "editor/AboutTexts.h"), "editor/AboutTexts.h"),
    }
    for page in sorted(glob.glob(os.path.join(root, "docs/man/*.[1-8]"))):
        name = os.path.relpath(page, root)
        found[name] = first(r'^\.TH \S+ \d \S+ "Janglebolt ([0-9.]+)"', read(root, name), name)

    wrong = {where: seen for where, seen in found.items() if seen != version}
    for where, seen in wrong.items():
        print(f"{where} says {seen}, the CMake project says {version}")
    if not wrong:
        print(f"{len(found)} places agree with the CMake project's version {version}")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
