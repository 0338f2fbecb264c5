#!/usr/bin/env bash
# Installs the Debian packages needed to build, test and run Wendax Player.
# Idempotent: when everything is present it prints nothing and exits 0, without
# asking the network. Every name below is a real package that dpkg-query reports
# once installed (no virtual packages), so a second run does nothing.
#   --check   only lists what is missing (exit 1 when something is)
#   --list    prints every package of the list, one a line
#   --bench   also the peers that only the benchmarks run (scripts/bench.sh)
set -euo pipefail
check_only=0 bench=0
for arg in "$@"; do
  case "$arg" in
    --check) check_only=1 ;;
    --bench) bench=1 ;;
  esac
done

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config ccache
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-svg-dev
  qt6-tools-dev-tools libgl-dev
  # the interface's catalogs: lupdate/lrelease and their CMake functions, and
  # Qt's own catalogs for the standard buttons of message boxes and dialogs
  qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
  # GStreamer 1.22
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-tools gstreamer1.0-x
  # metadata, HTTP
  libexiv2-dev libcurl4-openssl-dev
  # the drive library: its catalog through Qt SQL (SQLite, and PostgreSQL for
  # a fleet; the tests start a PostgreSQL 15 server of their own) and the
  # digests of kept files
  libqt6sql6-sqlite libqt6sql6-psql postgresql libssl-dev
  # the scanner's probe worker (broken-file verdict and thumbnails in one process)
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  # external programs used at run time and by tests
  ffmpeg xvfb xauth gpsbabel libimage-exiftool-perl imagemagick
  # end-to-end tests find the window (xwininfo) and click in it (xdotool)
  x11-utils xdotool
  # the installed tree's desktop entry and AppStream file are validated, and
  # the desktop's default handler of recordings is asked
  appstream desktop-file-utils xdg-utils
  # the Debian package is built and checked (scripts/package.sh)
  dpkg-dev debhelper lintian fakeroot
  # the manual pages are rendered, the tool's completion is run
  man-db groff-base bash-completion
  # the desktop's player controls are driven on a private session bus
  dbus-daemon libglib2.0-bin playerctl
  # the end-to-end journeys press keys and click in the real window
  xdotool
  # a window manager for the journeys that need one (full screen, maximized, title bars)
  openbox
  # the dialogs' own texts are Chinese
  fonts-wqy-microhei
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # peers the benchmarks measure against: the player a Linux user would pick
  mpv
  # the panel is tested on a Wayland desktop too (a headless compositor)
  weston qt6-wayland
)
# the card scan's peer beside ffprobe: thumbnails of each recording
if [ $bench -eq 1 ]; then PACKAGES+=(ffmpegthumbnailer); fi
# jQuery for the map page comes from npm during the build. A machine may already
# have node and npm from another source, which conflicts with Debian's npm.
command -v npm >/dev/null 2>&1 || PACKAGES+=(nodejs npm)

if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${PACKAGES[@]}"
  exit 0
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ $check_only -eq 1 ]; then
  echo "Missing: ${missing[*]}"
  exit 1
fi

SUDO=()
[ "$(id -u)" -ne 0 ] && SUDO=(sudo)
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
