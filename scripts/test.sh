#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#   1. the normal build (warnings are errors) and all its tests, then its
#      Debian package (scripts/package.sh),
#   2. the core, tool and engine tests again under AddressSanitizer, UBSan and
#      LeakSanitizer,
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
# The Debian package of that build, checked by lintian, installed, run and
# purged in an overlay of this machine (nothing is compiled again).
scripts/package.sh build

scripts/build.sh build-asan -DWENDAX_WERROR=ON -DWENDAX_SANITIZE=ON -DWENDAX_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug \
  -- wendax_core_tests wendax_tool_tests wendax_engine_tests
# A leak fails a test, in the test process and in the programs it starts
# (wendax-tool, wendax-probe, wendax-democard: the environment reaches them).
# - G_SLICE, G_DEBUG: GLib's slice allocator hides GObjects and GStreamer's
#   mini objects from the leak checker; from malloc, a reference kept by
#   mistake shows as a leak.
# - fast_unwind_on_malloc=0: GLib has no frame pointers; without full stacks
#   a report stops at g_malloc and no suppression can tell what it is.
# - intercept_tls_get_addr=0: this sanitizer runtime (GCC 12) takes some of
#   newer glibc's dynamic TLS blocks for an old glibc's and its leak checker
#   then crashes. Only plugins loaded at run time have such blocks; our code's
#   thread-locals are in the programs themselves and still scanned.
# - tests/lsan.supp: what system libraries keep on purpose, with the reasons.
# The X server lets the overlay sink's tests run too.
G_SLICE=always-malloc G_DEBUG=gc-friendly \
ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:intercept_tls_get_addr=0:abort_on_error=1 \
LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)" --timeout 900 -L 'core|tool|engine'
scripts/fuzz.sh --quick
