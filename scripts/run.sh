#!/usr/bin/env bash
# Installs what is missing, builds, generates a demo camera card and starts
# the player on it (after printing what the core reads from the card).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
card=build/demo-card
[ -d "$card/REC" ] || build/bin/wendax-democard --out "$card"

echo "== the card as the player catalogues it (wendax-tool scan $card)"
build/bin/wendax-tool scan "$card" | head -c 1500
echo " ..."
for video in "$card"/EMC/*.MOV "$card"/REC/*.MOV; do
  [ -e "$video" ] || continue
  base="${video%.*}"
  source="$video"
  for ext in NMEA nme txt; do
    if [ -e "$base.$ext" ]; then source="$base.$ext"; break; fi
  done
  echo "== $(basename "$video")  id $(build/bin/wendax-tool id "$video")  telemetry from $(basename "$source"):"
  build/bin/wendax-tool telemetry "$source" | head -c 300
  echo " ..."
done

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: to see the player, run build/bin/wendax-player $card on a desktop (or under xvfb-run)."
  exit 0
fi
exec build/bin/wendax-player "$card"
