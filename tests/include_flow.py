#!/usr/bin/env python3
"""The arrows of the house: which folder's code may include which.

Data flows one way: the fronts and the batch run (app) -> the layouts -> the data file reader
and the Word seam -> the backends -> the engine. Inside the engine, its front door (the files of
docx/ itself) uses its three rooms: the model (docx/wordml) and the office runs (docx/office)
each use the package (docx/package), and the package uses only the leaves. The text helpers,
the system's parts and the translation are leaves that every layer may use. Reads every
#include "..." of the tree and fails, naming the file and line, where an arrow runs the wrong
way.

    python3 tests/include_flow.py [ROOT]
"""
import pathlib
import re
import sys

LEAVES = ("text/", "system/", "i18n/")

# The engine's front door, which the engine's adapter opens templates and saves through.
FRONT_DOOR = "docx/opened_template.h"

# What the code of each folder may include besides itself and the leaves. A folder not listed
# (tests, bench, fuzz) may include anything. An entry is a folder or a single file.
ALLOWED = {
    "i18n/": (),
    "system/": ("i18n/",),
    "text/": ("i18n/",),
    "docx/package/": LEAVES,
    "docx/wordml/": LEAVES + ("docx/package/",),
    "docx/office/": LEAVES + ("docx/package/",),
    "docx/": LEAVES + ("docx/package/", "docx/wordml/", "docx/office/"),
    "word/": LEAVES,
    "datafile/": LEAVES,
    "layouts/": LEAVES + ("datafile/", "word/"),
    # Each backend implements the seam; only the engine's own adapter reads the engine, through
    # its front door and the model's questions, and the check reads through that adapter.
    "backends/docx/": LEAVES + ("word/", FRONT_DOOR, "docx/wordml/"),
    "backends/check/": LEAVES + ("word/", "backends/docx/"),
    "backends/trace/": LEAVES + ("word/",),
    "backends/com/": LEAVES + ("word/",),
    "backends/writer/": LEAVES + ("word/",),
    "app/": LEAVES + ("layouts/", "datafile/", "word/", "backends/"),
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(relative):
    """The longest folder of ALLOWED that holds the file, or None."""
    best = None
    for folder in ALLOWED:
        if relative.startswith(folder) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def sources(root):
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp") or "build" in path.relative_to(root).parts[:1]:
            continue
        relative = path.relative_to(root).as_posix()
        folder = folder_of(relative)
        if folder is not None:
            yield path, relative, folder


def violations(files):
    for path, relative, folder in files:
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if target.startswith(folder) or any(target.startswith(a) for a in ALLOWED[folder]):
                continue
            yield f"{relative}:{number}: {folder} may not include {target}"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    files = list(sources(root))
    if not files:
        print(f"{root}: no source of the layers found")
        return 1
    found = list(violations(files))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) against the flow of the layers")
        return 1
    print(f"every include of {len(files)} files follows the flow of the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
