#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#   1. the normal build (warnings are errors) and all its tests,
#   2. the core and tool tests again under AddressSanitizer and UBSan,
#   3. every fuzz target for a few seconds (scripts/fuzz.sh runs them long).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

scripts/build.sh build -DWENDAX_WERROR=ON
# One X server for the tests that draw into a real window (the overlay
# renderer); the end-to-end tests start servers of their own. A failing test
# fails the run: none is tried again.
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600

scripts/build.sh build-asan -DWENDAX_WERROR=ON -DWENDAX_SANITIZE=ON -DWENDAX_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug \
  -- wendax_core_tests wendax_tool_tests
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)" --timeout 900 -L 'core|tool'
scripts/fuzz.sh --quick
