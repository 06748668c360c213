#!/usr/bin/env bash
# Benchmark: stubpack against the archiver a release engineer would otherwise
# use, on the same generated payload, side by side in one run:
#   build    stubpack build      against zip -r -6   (target: <= 0.5x its wall time)
#   extract  stubpack extract    against unzip -q    (target: >= 1.4x its speed)
#   verify   stubpack verify     against unzip -tq   (target: >= 1.5x its speed)
# Each pair runs RUNS times (default 3), the two tools alternating so that both
# see the same machine load; medians are compared.
# Run by hand from the repository root: bench/run.sh [payload-dir]
# Builds a release stubpack (no sanitizers) in build/bench first.
set -euo pipefail
cd "$(dirname "$0")/.."
payload=${1:-build/bench-payload}
work=$PWD/build/bench-out
RUNS=${RUNS:-3}
mkdir -p "$work" build/bench

# build/bench is shared with the other bench scripts.
flock build/bench/.build-lock bash -c '
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTUB_SANITIZE=OFF -DSTUB_FUZZ=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/bench --target stubpack >/dev/null'
sp=build/bench/tools/stubpack/stubpack
for tool in zip unzip /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is not installed" >&2; exit 1; }
done
# The stub's size is small against the payload; without a Windows build a
# minimal image (MZ, PE at 256) stands in.
stub=dist/stub.exe
if [ ! -f "$stub" ]; then
    stub=$work/stub.exe
    python3 -c "import sys; s = bytearray(65536); s[0:2] = b'MZ'; s[256:258] = b'PE'; open(sys.argv[1], 'wb').write(s)" "$stub"
    echo "bench: dist/stub.exe missing, a 64 KB stand-in stub is used"
fi

[ -d "$payload" ] || python3 bench/gen_payload.py "$payload"
# Warm the page cache so both tools read from memory.
find "$payload" -type f -exec cat {} + >/dev/null

measure() { # label, command...: prints wall seconds and peak kB
    local label=$1; shift
    /usr/bin/time -v "$@" 2>"$work/$label.time" >/dev/null
    python3 - "$work/$label.time" <<'PY'
import sys
wall = rss = None
for line in open(sys.argv[1]):
    if 'Elapsed (wall clock)' in line:
        p = [float(x) for x in line.rsplit(' ', 1)[1].split(':')]
        wall = sum(v * 60 ** i for i, v in enumerate(reversed(p)))
    if 'Maximum resident' in line:
        rss = int(line.rsplit(' ', 1)[1])
print(wall, rss)
PY
}

pkg=$work/package.exe zipf=$work/payload.zip
results=$work/results.txt
: >"$results"
for i in $(seq 1 "$RUNS"); do
    rm -f "$zipf" "$pkg"
    echo "build zip $(cd "$payload" && measure zip zip -q -r -6 "$zipf" .)" >>"$results"
    echo "build stubpack $(measure stubpack "$sp" build --quiet --stub "$stub" --payload "$payload" --out "$pkg")" >>"$results"
done
cat "$pkg" "$zipf" >/dev/null
for i in $(seq 1 "$RUNS"); do
    rm -rf "$work/x-unzip" "$work/x-stubpack"
    echo "extract unzip $(measure unzip unzip -q "$zipf" -d "$work/x-unzip")" >>"$results"
    echo "extract stubpack $(measure stubpack "$sp" extract --quiet "$pkg" "$work/x-stubpack")" >>"$results"
done
diff -r "$work/x-unzip" "$work/x-stubpack" >/dev/null || { echo "bench: the extracted trees differ" >&2; exit 1; }
rm -rf "$work/x-unzip" "$work/x-stubpack"
for i in $(seq 1 "$RUNS"); do
    echo "verify unzip $(measure unzip unzip -tq "$zipf")" >>"$results"
    echo "verify stubpack $(measure stubpack "$sp" verify --quiet "$pkg")" >>"$results"
done

python3 - "$results" "$(du -sb "$payload" | cut -f1)" "$(stat -c %s "$zipf")" "$(stat -c %s "$pkg")" \
    "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)" "$RUNS" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    step, tool, wall, rss = line.split()
    rows.setdefault((step, tool), []).append((float(wall), int(rss)))
payload, zs, ss, cores, load, runs = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5], sys.argv[6], sys.argv[7]
MB = 2 ** 20
print(f"payload {payload / MB:.1f} MB; zip {zs / MB:.1f} MB, package {ss / MB:.1f} MB (size ratio {ss / zs:.4f})")
print(f"cores: {cores}, load average: {load}; medians of {runs} runs (other work on the machine skews wall times)")
ok = True
for step, ref, target, speed in (("build", "zip", 0.5, False), ("extract", "unzip", 1.4, True),
                                 ("verify", "unzip", 1.5, True)):
    r = statistics.median(w for w, _ in rows[(step, ref)])
    s = statistics.median(w for w, _ in rows[(step, "stubpack")])
    rp = max(m for _, m in rows[(step, ref)]) / 1024
    sp = max(m for _, m in rows[(step, "stubpack")]) / 1024
    label = {"build": "zip -r -6", "extract": "unzip -q", "verify": "unzip -tq"}[step]
    if speed:
        value, passed, how = r / s, r / s >= target, f"speed {r / s:.2f}x (target >= {target}x)"
    else:
        value, passed, how = s / r, s / r <= target, f"time ratio {s / r:.2f} (target <= {target})"
    ok &= passed
    print(f"{step:8s} {label:10s} {r:7.2f} s (peak {rp:6.1f} MB)  stubpack {s:7.2f} s (peak {sp:6.1f} MB)"
          f"  {how}: {'met' if passed else 'MISSED'}")
sys.exit(0 if ok else 1)
PY
