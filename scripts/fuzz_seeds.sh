#!/usr/bin/env bash
# Seeds of the fuzz targets, made once into OUT/<target>:
#   scripts/fuzz_seeds.sh BIN_DIR OUT
# from the real-world telemetry files, a small demo card and a few
# hand-written samples of each format.
set -euo pipefail
bin=$1 out=$2
# Made again when this script changed (a new target needs its seeds).
stamp=$(sha256sum "$0" | cut -d' ' -f1)
[ "$(cat "$out/.done" 2>/dev/null)" = "$stamp" ] && exit 0
realdata=${WENDAX_REALDATA:-$(cd "$(dirname "$0")/../.." && pwd)/shared/realdata}
rm -rf "$out" && mkdir -p "$out"/{nmea_sentence,nmea_loader,mov_walk,geocoder_reply,snapshot_name,image_comment,settings,catalog_connection,scan_cache,novatek_blocks,gpmf}
work=$(mktemp -d) && trap 'rm -rf "$work"' EXIT

"$bin/wendax-democard" --out "$work/card" --drives 2 --videos-per-drive 2 --seconds 3 --size 64x48 --fps 1 --quiet
n=0
for f in "$realdata"/* "$work"/card/REC/*.{NMEA,nme,txt} ; do
  [ -f "$f" ] || continue
  case "$f" in
    *.mp4|*.MP4|*.mov|*.MOV) head -c 65536 "$f" >"$out/mov_walk/$(basename "$f")"
       head -c 8192 "$f" >"$out/novatek_blocks/$(basename "$f")" ;;
    *.md|*.gpx) ;;
    *) head -c 65536 "$f" >"$out/nmea_loader/$(basename "$f")"
       # single lines for the tokenizer: the first few of each kind
       awk '/^\$/ && n++ < 20' "$f" | while IFS= read -r line; do
         n=$((n + 1)); printf '%s\r\n' "$line" >"$out/nmea_sentence/$(basename "$f").$n"; done ;;
  esac
done
for f in "$work"/card/REC/*.MOV "$work"/card/EMC/*.MOV; do
  head -c 65536 "$f" >"$out/mov_walk/$(basename "$f")"
done

# GPMF: the first two payloads of a real recording's metadata track alone in
# a small file (first byte 0: a whole file), and the payloads themselves
# (first byte 1: one payload).
for f in "$realdata"/gopro_*.mp4; do
  [ -f "$f" ] || continue
  track=$(ffprobe -v error -select_streams d -show_entries stream=index,codec_tag_string -of csv=p=0 "$f" | awk -F, '$2 == "gpmd" { print $1; exit }')
  [ -n "$track" ] || continue
  ffmpeg -nostdin -loglevel error -i "$f" -map "0:$track" -c copy -frames:d 2 -f mov "$work/gpmf.mov" || continue
  { printf '\x00'; cat "$work/gpmf.mov"; } | head -c 65536 >"$out/gpmf/$(basename "$f").file"
  mdat=$(grep -abo mdat "$work/gpmf.mov" | head -n 1 | cut -d: -f1)
  { printf '\x01'; tail -c +$((mdat + 5)) "$work/gpmf.mov"; } | head -c 65536 >"$out/gpmf/$(basename "$f").payload"
done

printf '%s' 'renderReverse&&renderReverse({"status":0,"result":{"location":{"lng":121.4,"lat":31.2},"formatted_address":"1 Harbour Road","business":"","addressComponent":{"city":"Shanghai","city_level":2,"district":"Huangpu","province":"Shanghai","street":"Harbour Road","street_number":"1"},"cityCode":289}})' >"$out/geocoder_reply/full"
printf '%s' '{"status":0,"result":{"formatted_address":"","addressComponent":{"city":"","district":"D","street":""}}}' >"$out/geocoder_reply/empty"

printf '\x0a%s%s' '20261216_0800' '20261216_0800_00061500.jpg' >"$out/snapshot_name/a"
printf '\x07%s%s' 'clip[1]' 'clip[1]_12345678901.JPG' >"$out/snapshot_name/b"

ffmpeg -nostdin -loglevel error -f lavfi -i color=c=red:s=16x16 -frames:v 1 "$work/still.jpg"
cp "$work/still.jpg" "$out/image_comment/plain.jpg"
if command -v exiftool >/dev/null; then
  exiftool -q -overwrite_original -UserComment=0123456789abcdef0123456789abcdef "$work/still.jpg"
  cp "$work/still.jpg" "$out/image_comment/comment.jpg"
fi

printf '[General]\nAutoRender=1\nRenderOK=0\nSnapShotPath=Images/\nvolume=99\nrow1_cx=300\nrow1_cy=200\nx=10\ny=10\nGeocoderKey=abc\nMapsHost=https://maps.example\n' >"$out/settings/store"
printf '[Setting]\nUpdateFrequency=500\n' >"$out/settings/ini"
printf '%s' "host=db.fleet port=5432 dbname=wendax user=cam1 password='a b\\'c' sslmode=require" >"$out/catalog_connection/keywords"
printf '%s' 'postgresql://cam1:s3cret@db.fleet:5433/wendax?sslmode=require&application_name=wx' >"$out/catalog_connection/uri"
printf '%s' 'sqlite:/var/lib/wendax/library.sqlite' >"$out/catalog_connection/sqlite"
printf '[General]\nAutoRender="1,2"\nvolume=-5\nSnapShotPath=@ByteArray(\\0)\n' >"$out/settings/odd"

mkdir -p "$work/temp"
WENDAX_TEMP_DIR="$work/temp" "$bin/wendax-tool" scan "$work/card" >/dev/null
cp "$work"/temp/wendax-*/scan-cache "$out/scan_cache/card"
echo "$stamp" >"$out/.done"
