#!/usr/bin/env python3
"""Groups the allocation backtraces of bench_frames by frame and by their innermost callers.

    ZQ_ALLOC_TRACE=1 ./build/bench/bench_frames >/dev/null 2>trace
    tools/alloc_trace_summary.py trace [depth] [binary]

Run with ZQ_ALLOC_TRACE=all to have the libraries' allocations too (marked [library]).
depth is the number of callers shown per allocation (4 by default); binary is the program
that wrote the trace (build/bench/bench_frames by default), used to name the frames that
the backtrace gives only as offsets.
"""
import collections
import re
import subprocess
import sys


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    trace = sys.argv[1]
    depth = int(sys.argv[2]) if len(sys.argv) > 2 else 4
    binary = sys.argv[3] if len(sys.argv) > 3 else "build/bench/bench_frames"

    blocks, frame, cur = [], None, None
    with open(trace, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            m = re.match(r"frame (\w+) (\d+)$", line)
            if m:
                frame, cur = (m.group(1), int(m.group(2))), None
                continue
            m = re.match(r"(library )?alloc of (\d+) bytes:", line)
            if m:
                cur = {"frame": frame, "bt": [], "library": bool(m.group(1))}
                blocks.append(cur)
                continue
            if cur is not None and "(" in line and "[0x" in line:
                cur["bt"].append(line)

    # Symbols: mangled names through c++filt, bare offsets through addr2line, one call each.
    mangled, offsets = set(), set()
    for b in blocks:
        for line in b["bt"]:
            m = re.search(r"\((_Z[^+)]*)\+", line)
            if m:
                mangled.add(m.group(1))
            m = re.search(r"\(\+(0x[0-9a-f]+)\)", line)
            if m:
                offsets.add(m.group(1))
    names = {}
    if mangled:
        ordered = sorted(mangled)
        out = subprocess.run(["c++filt"], input="\n".join(ordered), capture_output=True, text=True).stdout
        names.update(zip(ordered, out.split("\n")))
    if offsets:
        # With -i an offset inside inlined code names the inlined functions too, innermost
        # first: without it, code inlined into a caller is counted under the caller.
        ordered = sorted(offsets)
        out = subprocess.run(["addr2line", "-a", "-i", "-f", "-C", "-e", binary] + ordered,
                             capture_output=True, text=True).stdout.split("\n")
        cur = None
        for i, line in enumerate(out):
            if re.match(r"0x[0-9a-f]+$", line):
                cur = "0x%x" % int(line, 16)
                names[cur] = []
            elif cur is not None:
                names[cur].append(line)
        # Keep the function lines (every other line after the address: function, place).
        for a in list(names):
            if isinstance(names[a], list):
                names[a] = names[a][0::2] or ["?"]

    def callers(line):
        # A frame of a shared library: named by the library (and the symbol it exports, if any).
        path = line.split("(", 1)[0]
        if path and not binary.endswith(path.lstrip("./")) and not path.endswith(binary.lstrip("./")):
            m = re.search(r"\(([^+)]+)\+", line)
            return [path.rsplit("/", 1)[-1] + (":" + (names.get(m.group(1)) or m.group(1)) if m else "")]
        m = re.search(r"\((_Z[^+)]*)\+", line) or re.search(r"\(\+(0x[0-9a-f]+)\)", line)
        if not m:
            return ["?"]
        key = m.group(1) if m.group(1).startswith("_Z") else "0x%x" % int(m.group(1), 16)
        found = names.get(key, "?")
        return [re.sub(r"\(.*", "", n)[:90] for n in (found if isinstance(found, list) else [found])]

    by_frame = collections.OrderedDict()
    for b in blocks:
        by_frame.setdefault(b["frame"], []).append(b)
    for f, bs in by_frame.items():
        print("== %s %s: %d" % (f[0], f[1], len(bs)) if f else "== (before any frame): %d" % len(bs))
        counts = collections.Counter(
            ("[library] " if b["library"] else "") + " < ".join([n for l in b["bt"][1:] for n in callers(l)][:depth])
            for b in bs)
        for key, n in counts.most_common():
            print("  %3d %s" % (n, key))


if __name__ == "__main__":
    main()
