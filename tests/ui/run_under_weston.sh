#!/bin/sh
# Runs a test program as a client of a headless Wayland compositor of its
# own (weston), with Qt's wayland platform. Exit 77 (skipped) without weston
# or Qt's wayland plugin.
set -eu
command -v weston >/dev/null 2>&1 || { echo "weston is not installed" >&2; exit 77; }
runtime=$(mktemp -d)
chmod 700 "$runtime"
socket="wendax-test-$$"
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
  >"$runtime/weston.log" 2>&1 &
weston_pid=$!
cleanup() { kill "$weston_pid" 2>/dev/null || true; wait "$weston_pid" 2>/dev/null || true; rm -rf "$runtime"; }
trap cleanup EXIT
# The socket appears once the compositor listens.
tries=0
while [ ! -S "$runtime/$socket" ]; do
  tries=$((tries + 1))
  if [ $tries -gt 200 ] || ! kill -0 "$weston_pid" 2>/dev/null; then
    echo "weston did not start:" >&2; cat "$runtime/weston.log" >&2; exit 1
  fi
  sleep 0.05
done
unset DISPLAY
XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland "$@"
