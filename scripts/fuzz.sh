#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each of them.
#   scripts/fuzz.sh                 every target for an hour (or 10 million runs)
#   scripts/fuzz.sh SECONDS [RUNS]  every target for SECONDS (or RUNS runs)
#   scripts/fuzz.sh --quick         every target for 5 seconds (the test command)
# WENDAX_FUZZ_TARGETS="mov_walk settings" runs only those targets.
# Seeds come from ../shared/realdata (or $WENDAX_REALDATA) and a demo card;
# each target's corpus grows in build-fuzz/corpus/<target> between runs.
# Findings (crash-*, leak-*, timeout-*) are left in build-fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=3600 runs=10000000
if [ "${1:-}" = "--quick" ]; then
  seconds=5 runs=-1
elif [ $# -ge 1 ]; then
  seconds=$1 runs=${2:--1}
fi
dir=build-fuzz
scripts/build.sh "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DWENDAX_FUZZ=ON \
  -DBUILD_TESTING=OFF -DWENDAX_BENCHMARKS=OFF -DWENDAX_WERROR=ON -- wendax_fuzz
# The seeds are made with the normal build's demo-card generator and tool.
scripts/build.sh build -- wendax-democard wendax-tool
scripts/fuzz_seeds.sh build/bin "$dir/seeds"
mkdir -p "$dir/findings"
# A short allocation history and a small quarantine: the readers allocate for
# every input, and recording a deep stack and holding freed memory back cost
# more than the reader itself. A finding is replayed with the defaults.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:malloc_context_size=5:quarantine_size_mb=16
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# No target may reach the settings of the user running it.
export XDG_CONFIG_HOME="$PWD/$dir/xdg/user" XDG_CONFIG_DIRS="$PWD/$dir/xdg/machine"
status=0
# Longest input per target: what the reader meets in practice and a margin.
# The container walk needs room for a sound chunk and the telemetry block
# behind it (more than 32 KiB); a sentence is cut at 1 KiB. A GPMF payload
# of one second is some 20 KiB, with the track tables beside it.
declare -A max_len=([nmea_sentence]=2048 [nmea_loader]=4096 [mov_walk]=65536 [geocoder_reply]=4096
  [snapshot_name]=1024 [image_comment]=8192 [settings]=2048 [catalog_connection]=1024 [scan_cache]=4096 [novatek_blocks]=8192
  [gpmf]=65536)
for target in ${WENDAX_FUZZ_TARGETS:-nmea_sentence nmea_loader mov_walk geocoder_reply snapshot_name image_comment settings catalog_connection scan_cache novatek_blocks gpmf}; do
  corpus="$dir/corpus/$target"
  mkdir -p "$corpus"
  log="$dir/findings/$target.log"
  if ! "$dir/bin/fuzz_$target" -max_total_time="$seconds" -runs="$runs" -timeout=10 -rss_limit_mb=2048 \
      -max_len="${max_len[$target]}" -print_final_stats=1 -artifact_prefix="$dir/findings/$target-" \
      "$corpus" "$dir/seeds/$target" >"$log" 2>&1; then
    echo "fuzz_$target: FINDING (see $log)"
    tail -n 30 "$log"
    status=1
  else
    echo "fuzz_$target: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs in $(grep -o '^Done [0-9]* runs in [0-9]*' "$log" | grep -o '[0-9]*$') s, no finding"
  fi
done
exit $status
