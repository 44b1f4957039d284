#!/usr/bin/env python3
"""Checks every #include "folder/..." of the game's own code against the layer table of
docs/architecture.md (section "Layers"). Exits 1 and names each include a layer does not allow."""
import fnmatch
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
DOC = ROOT / "docs" / "architecture.md"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def read_table(text):
    """Rows of the layer table: (name, [file patterns], [allowed includes])."""
    section = text.split("## Layers", 1)[1].split("\n## ", 1)[0]
    rows = []
    for line in section.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 3 or cells[0] in ("layer", "") or set(cells[0]) <= set("-"):
            continue
        ticks = lambda cell: re.findall(r"`([^`]+)`", cell)
        rows.append((cells[0], ticks(cells[1]), ticks(cells[2])))
    if not rows:
        sys.exit("check_layers: no layer table in the Layers section of docs/architecture.md")
    return rows


def matches(path, pattern):
    if pattern.endswith("/**"):
        return path.startswith(pattern[:-2])
    return fnmatch.fnmatchcase(path, pattern)


def main():
    rows = read_table(DOC.read_text(encoding="utf-8"))
    problems = []
    checked = 0
    for file in sorted(list(ROOT.glob("src/**/*")) + list(ROOT.glob("server/**/*"))):
        if file.suffix not in (".h", ".cpp") or not file.is_file():
            continue
        rel = file.relative_to(ROOT).as_posix()
        best = None
        for name, patterns, allowed in rows:
            for p in patterns:
                if matches(rel, p) and (best is None or len(p) > best[0]):
                    best = (len(p), name, allowed)
        if best is None:
            problems.append(f"{rel}: in no layer of the table")
            continue
        _, name, allowed = best
        checked += 1
        for inc in INCLUDE.findall(file.read_text(encoding="utf-8", errors="replace")):
            if "/" not in inc:
                continue  # a header next to the file, or a generated one
            if any(inc.startswith(a) if a.endswith("/") else inc == a for a in allowed):
                continue
            problems.append(f"{rel}: layer '{name}' may not include \"{inc}\"")
    for p in problems:
        print("check_layers: " + p)
    if problems:
        return 1
    print(f"check_layers: {checked} files follow the layer table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
