#!/usr/bin/env bash
# Installs what is missing, builds, generates a demo camera card and shows
# what the core reads from it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
card=build/demo-card
[ -d "$card/REC" ] || build/bin/wendax-democard --out "$card"
for video in "$card"/EMC/*.MOV "$card"/REC/*.MOV; do
  [ -e "$video" ] || continue
  base="${video%.*}"
  source="$video"
  for ext in NMEA nme txt; do
    if [ -e "$base.$ext" ]; then source="$base.$ext"; break; fi
  done
  echo "== $video"
  echo "id: $(build/bin/wendax-tool id "$video")"
  echo "telemetry from $source:"
  build/bin/wendax-tool telemetry "$source" | head -c 400
  echo " ..."
done
echo "== the card as the player catalogues it"
build/bin/wendax-tool scan "$card"
