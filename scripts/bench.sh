#!/usr/bin/env bash
# Builds with optimisation and runs the benchmarks; prints each result and
# the ratio against the peer tool measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --bench
scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
# Start-up needs an X server; the engine benchmark plays real files.
xvfb-run -a build-bench/bin/wendax_startup_bench
xvfb-run -a -s "-screen 0 1920x1080x24" build-bench/bin/wendax_panel_bench
xvfb-run -a -s "-screen 0 1920x1080x24" build-bench/bin/wendax_seek_bench
xvfb-run -a -s "-screen 0 1920x1080x24" build-bench/bin/wendax_channels_bench
xvfb-run -a build-bench/bin/wendax_play_list_bench
build-bench/bin/wendax_engine_bench
build-bench/bin/wendax_clip_export_bench
build-bench/bin/wendax_panes_cpu_bench
build-bench/bin/wendax_card_scan_bench
build-bench/bin/wendax_library_bench
for bench in core scan; do
  build-bench/bin/wendax_${bench}_bench --benchmark_out="build-bench/${bench}_bench.json" --benchmark_out_format=json "$@"
done
python3 - build-bench/core_bench.json build-bench/scan_bench.json <<'PY'
import json, sys
runs = {}
for path in sys.argv[1:]:
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") == "iteration":
            runs[b["name"].split("/")[0]] = b
ours, peer = runs.get("BM_LoadNmeaFile"), runs.get("BM_GpsbabelNmea")
if ours and peer and "bytes_per_second" in peer:
    print(f"NMEA load: {ours['bytes_per_second']/1e6:.1f} MB/s, gpsbabel {peer['bytes_per_second']/1e6:.1f} MB/s, "
          f"ratio {ours['bytes_per_second']/peer['bytes_per_second']:.1f}x")
events = runs.get("BM_FindDriveEvents")
if events:
    print(f"Events of a ten-hour drive: {events['real_time']:.2f} ms, {100*events['share_of_load']:.1f} % of loading it "
          f"({events['load_ms']:.0f} ms; goal 5 %)")
probe = runs.get("BM_FfprobeEachRecording")
for name in ("BM_ScanCold", "BM_ScanWarm"):
    scan = runs.get(name)
    if scan and probe:
        print(f"{name[3:]}: {scan['per_recording_ms']:.1f} ms per recording, "
              f"{scan['real_time']/probe['real_time']:.2f}x one ffprobe start per recording ({probe['per_recording_ms']:.1f} ms), "
              f"peak RSS {scan.get('peak_rss_mb', 0):.0f} MB")
PY
