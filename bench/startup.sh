#!/usr/bin/env bash
# Benchmark: time from the stub's start to the setup engine's start under Wine,
# for a small package (the engine stand-in and a readme) and for the mixed
# payload of bench/gen_payload.py. The engine stand-in writes its record as it
# starts; the record's modification time marks the engine's start. A start of
# a trivial program (cmd /c exit 0) is measured too: Wine's own share.
# Run by hand from the repository root after `make build`, holding
# /tmp/wine-tests.lock: bench/startup.sh [runs] [payload-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${1:-3}
payload=${2:-build/bench-payload}
work=$root/build/bench-startup
sp=build/native/tools/stubpack/stubpack
for f in "$sp" dist/stub.exe dist/Engine.exe; do
    [ -e "$f" ] || { echo "bench: $f is missing (make build)" >&2; exit 1; }
done
rm -rf "$work"
mkdir -p "$work/small"
cp dist/Engine.exe "$work/small/"
echo "readme" >"$work/small/readme.txt"
[ -d "$payload" ] || python3 bench/gen_payload.py "$payload"
mkdir -p "$work/big"
cp -r "$payload/." "$work/big/"
cp dist/Engine.exe "$work/big/"
"$sp" build --quiet --stub dist/stub.exe --payload "$work/small" --out "$work/small.exe"
"$sp" build --quiet --stub dist/stub.exe --payload "$work/big" --out "$work/big.exe"
rm -rf "$work/big"
cat "$work/big.exe" >/dev/null

winpath() { echo "Z:${1//\//\\}"; }
export STUB_WINEPREFIX=$root/build/wineprefix-bench
trap 'scripts/wine-stop' EXIT
scripts/wine-run cmd /c exit 0 >/dev/null 2>&1 || true

now() { python3 -c 'import time; print(f"{time.time():.3f}")'; }
echo "cores: $(nproc), load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for name in small big; do
    for i in $(seq 1 "$runs"); do
        record=$work/record-$name-$i.txt
        rm -f "$record"
        t0=$(now)
        STANDIN_ENGINE_RECORD=$(winpath "$record") timeout 600 scripts/wine-run "$work/$name.exe" \
            >/dev/null 2>&1 || true
        t1=$(now)
        [ -f "$record" ] || { echo "bench: the engine did not start ($name)" >&2; exit 1; }
        te=$(stat -c %.3Y "$record")
        python3 -c "print(f'$name run $i: engine started after {$te - $t0:6.2f} s, stub ended after {$t1 - $t0:6.2f} s')"
    done
done
for i in $(seq 1 "$runs"); do
    t0=$(now)
    scripts/wine-run cmd /c exit 0 >/dev/null 2>&1 || true
    t1=$(now)
    python3 -c "print(f'cmd /c exit 0 run $i: {$t1 - $t0:6.2f} s (Wine start alone)')"
done
