#!/usr/bin/env bash
# Builds with optimisation and runs the benchmarks; prints each result and
# the ratio against the peer tool measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
out=build-bench/core_bench.json
build-bench/bin/wendax_core_bench --benchmark_out="$out" --benchmark_out_format=json "$@"
python3 - "$out" <<'PY'
import json, sys
runs = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") == "iteration"}
ours, peer = runs.get("BM_LoadNmeaFile"), runs.get("BM_GpsbabelNmea")
if ours and peer and "bytes_per_second" in peer:
    print(f"NMEA load: {ours['bytes_per_second']/1e6:.1f} MB/s, gpsbabel {peer['bytes_per_second']/1e6:.1f} MB/s, "
          f"ratio {ours['bytes_per_second']/peer['bytes_per_second']:.1f}x")
PY
