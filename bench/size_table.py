#!/usr/bin/env python3
"""Size table of a shipped binary from its GNU ld map (build/win32/maps/<name>.map).

    bench/size_table.py build/win32/maps/stub.map [--objects N] [--section S]

Prints the bytes each library (archive or object file) brings into the
sections that take space in the file, then the largest objects. Only input
sections the linker kept are counted; .bss and debug sections take no space
in a stripped file, and file alignment and headers are not charged to anyone.
"""
import argparse
import collections
import os
import re
import sys

# Output sections whose contents are stored in the file.
STORED = {".text", ".data", ".rdata", ".eh_frame", ".pdata", ".xdata", ".edata",
          ".idata", ".CRT", ".tls", ".rsrc", ".reloc"}

INPUT_LINE = re.compile(r"^ (\S+)\s+0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+)\s+(\S.*)$")
NAME_ONLY = re.compile(r"^ (\S+)$")
CONTINUATION = re.compile(r"^\s+0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+)\s+(\S.*)$")
OUTPUT_LINE = re.compile(r"^(\S+)(\s+0x[0-9a-fA-F]+\s+0x[0-9a-fA-F]+)?")


def library_and_object(origin):
    """'/x/libstdc++.a(string-inst.o)' -> ('libstdc++.a', 'string-inst.o').

    The linker names the import tables it makes "dll stuff"."""
    if origin == "dll stuff":
        return "import tables", "import tables"
    m = re.match(r"^(.*)\((.*)\)$", origin)
    if m:
        return os.path.basename(m.group(1)), m.group(2)
    return os.path.basename(origin), os.path.basename(origin)


def read_map(path):
    """Yields (output section, input section, size, origin) for kept input sections."""
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    try:
        start = lines.index("Linker script and memory map")
    except ValueError:
        sys.exit(f"{path}: not a GNU ld map")
    output = None
    pending = None
    for line in lines[start + 1:]:
        if line.startswith("LOAD ") or not line.strip():
            pending = None
            continue
        if not line.startswith(" "):
            m = OUTPUT_LINE.match(line)
            output = m.group(1) if m else None
            pending = None
            continue
        m = INPUT_LINE.match(line)
        if m:
            name, size, origin = m.group(1), int(m.group(3), 16), m.group(4)
            pending = None
        elif pending and CONTINUATION.match(line):
            c = CONTINUATION.match(line)
            name, size, origin = pending, int(c.group(2), 16), c.group(3)
            pending = None
        else:
            n = NAME_ONLY.match(line)
            pending = n.group(1) if n and n.group(1).startswith(".") else None
            continue
        if output in STORED and size and not origin.startswith("*"):
            yield output, name, size, origin


def kb(n):
    return f"{n / 1024:8.1f}"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("map")
    ap.add_argument("--objects", type=int, default=25, help="how many of the largest objects to list")
    ap.add_argument("--section", help="count only this output section (e.g. .text)")
    args = ap.parse_args()

    by_library = collections.Counter()
    by_object = collections.Counter()
    by_section = collections.Counter()
    per_library_sections = collections.defaultdict(collections.Counter)
    for output, _, size, origin in read_map(args.map):
        if args.section and output != args.section:
            continue
        library, obj = library_and_object(origin)
        by_library[library] += size
        by_object[(library, obj)] += size
        by_section[output] += size
        per_library_sections[library][output] += size

    total = sum(by_library.values())
    shown = sorted(by_section, key=lambda s: -by_section[s])
    print(f"{os.path.basename(args.map)}: {total} bytes in input sections "
          f"({', '.join(f'{s} {by_section[s]}' for s in shown)})")
    print()
    print(f"{'library':32} {'KB':>8} {'code':>8} {'eh':>8} {'data':>8}")
    for library, size in by_library.most_common():
        s = per_library_sections[library]
        data = size - s[".text"] - s[".eh_frame"]
        print(f"{library:32} {kb(size)} {kb(s['.text'])} {kb(s['.eh_frame'])} {kb(data)}")
    print()
    print(f"largest {args.objects} objects")
    print(f"{'library':24} {'object':40} {'KB':>8}")
    for (library, obj), size in by_object.most_common(args.objects):
        print(f"{library:24} {obj[:40]:40} {kb(size)}")


if __name__ == "__main__":
    main()
