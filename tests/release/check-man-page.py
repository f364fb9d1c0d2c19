#!/usr/bin/env python3
"""Checks one manual page against the program it documents: the options in
the page's OPTIONS section must be exactly the options the program's --help
names, and the page must render without warnings (mandoc's lint and man's
own groff warnings).

    check-man-page.py PAGE PROGRAM
"""
import os
import re
import subprocess
import sys
import tempfile

OPTION = re.compile(r"(?<![\w-])(--[a-z][a-z0-9-]*|-[a-zA-Z])(?![\w-])")


def page_options(page_text):
    section = re.search(r"^\.SH OPTIONS\n(.*?)^\.SH ", page_text, re.S | re.M)
    if section is None:
        raise SystemExit("the page has no OPTIONS section")
    # Only the tagged lines after .TP (and .TQ, a further tag for the same
    # paragraph) name options; the paragraphs below them may mention other
    # options in passing.
    lines = section.group(1).split("\n")
    tags = [lines[i + 1] for i, line in enumerate(lines[:-1]) if line.startswith((".TP", ".TQ"))]
    return set(OPTION.findall(" ".join(tags).replace("\\-", "-")))


def help_options(program):
    with tempfile.TemporaryDirectory() as home:
        run = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=60,
                             env=dict(os.environ, HOME=home))
    if run.returncode != 0:
        raise SystemExit(f"{program} --help exited with {run.returncode}: {run.stderr}")
    return set(OPTION.findall(run.stdout))


def lint(page):
    problems = []
    mandoc = subprocess.run(["mandoc", "-T", "lint", "-W", "warning", page], capture_output=True, text=True)
    problems += [line for line in (mandoc.stdout + mandoc.stderr).splitlines() if line.strip()]
    man = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", page], capture_output=True, text=True,
                         env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0"))
    if man.returncode != 0:
        problems.append(f"man -l exited with {man.returncode}")
    problems += [line for line in man.stderr.splitlines() if line.strip()]
    return problems


def main():
    page, program = sys.argv[1], sys.argv[2]
    with open(page, encoding="utf-8") as file:
        text = file.read()
    documented, offered = page_options(text), help_options(program)
    failures = []
    if offered - documented:
        failures.append(f"--help names options the page lacks: {sorted(offered - documented)}")
    if documented - offered:
        failures.append(f"the page documents options --help does not name: {sorted(documented - offered)}")
    failures += [f"render warning: {line}" for line in lint(page)]
    if failures:
        print(f"{os.path.basename(page)}:", *failures, sep="\n  ")
        return 1
    print(f"{os.path.basename(page)}: {len(documented)} options match --help, renders without warnings")
    return 0


if __name__ == "__main__":
    sys.exit(main())
