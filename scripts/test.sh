#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#   1. the normal build (warnings are errors) and all its tests,
#   2. the core and tool tests again under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

scripts/build.sh build -DWENDAX_WERROR=ON
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600

scripts/build.sh build-asan -DWENDAX_WERROR=ON -DWENDAX_SANITIZE=ON -DWENDAX_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug \
  -- wendax_core_tests wendax_tool_tests
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)" --timeout 900 -L 'core|tool'
