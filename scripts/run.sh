#!/usr/bin/env bash
# Installs what is missing, builds, generates a demo camera card and shows
# what the core reads from it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
card=build/demo-card
[ -d "$card/REC" ] || build/bin/wendax-democard --out "$card"
for video in "$card"/REC/*.MOV "$card"/EMC/*.MOV; do
  [ -e "$video" ] || continue
  echo "== $video"
  echo "id: $(build/bin/wendax-tool id "$video")"
  side="${video%.*}.NMEA"
  if [ -e "$side" ]; then build/bin/wendax-tool telemetry "$side"; else build/bin/wendax-tool telemetry "$video"; fi | head -c 600
  echo
done
