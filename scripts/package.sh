#!/usr/bin/env bash
# Builds the Debian package from a build tree that already exists and checks
# it with lintian:
#   scripts/package.sh [BUILD_DIR]     (default: build)
# The package comes out as BUILD_DIR/package/wendax-player_VERSION_ARCH.deb.
# Then it is installed on this machine as it is, seen through an overlay (a
# root of its own whose changes go to a scratch folder, so the machine itself
# is not touched): the programs run from /usr (the version, a scan of a demo
# card, the player on a recording under Xvfb), and once it is purged nothing
# it brought may be left.
# Nothing is compiled again and nothing is written into the source tree: the
# packaging runs on a copy of debian/ in BUILD_DIR/package/, and its rules
# install the build tree as it is (WENDAX_BUILD_TREE). A packager builds from
# the sources instead, with dpkg-buildpackage -us -uc -b in the checkout.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
[ -f "$build/CMakeCache.txt" ] || { echo "package.sh: $build is not a build tree" >&2; exit 1; }

version=$(dpkg-parsechangelog -l debian/changelog -S Version)
project=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
if [ "$version" != "$project" ]; then
  echo "package.sh: debian/changelog says $version, the project $project" >&2
  exit 1
fi

# What the package is built with is what the set-up script installs (npm
# may come from elsewhere; debhelper-compat is debhelper's).
listed=$(scripts/install-deps.sh --list; echo nodejs; echo npm)
for dep in $(sed -n '/^Build-Depends:/,/^[A-Z]/{/^ /p}' debian/control | sed 's/[ ,]//g; s/(.*//'); do
  [ "$dep" = debhelper-compat ] && dep=debhelper
  grep -qx -- "$dep" <<<"$listed" || { echo "package.sh: $dep is not installed by scripts/install-deps.sh" >&2; exit 1; }
done

work=$build/package
rm -rf "$work"
mkdir -p "$work/wendax-player-$version"
cp -r debian "$work/wendax-player-$version/"
(
  cd "$work/wendax-player-$version"
  WENDAX_BUILD_TREE=$build dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; exit 1; }
)
deb=$work/wendax-player_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb
[ -f "$deb" ] || { echo "package.sh: no $deb" >&2; exit 1; }
# Errors and warnings fail the run; overrides carry their reasons in
# debian/wendax-player.lintian-overrides.
lint=(lintian --fail-on error,warning --display-level '>=warning')
[ "$(id -u)" -eq 0 ] && lint+=(--allow-root)
"${lint[@]}" "$deb"

if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null; then
  echo "package.sh: not root: the package was not installed" >&2
  echo "$deb"
  exit 0
fi
root=$work/root
mkdir -p "$root/upper" "$root/work" "$root/merged"
# In a mount namespace of its own: the mounts go away with it, whatever happens.
unshare --mount --propagation private /bin/bash -euo pipefail -s -- "$root" "$deb" "$version" "$build" \
  <scripts/package-install-check.sh
# What the installation, the runs and the purge changed; the system's own
# records and caches may change, nothing else.
leftovers=$(cd "$root/upper" && find . -mindepth 1 \( -type f -o -type l -o -type c \) |
  grep -Ev '^\./(var/lib/dpkg|var/log|var/cache|var/lib/ucf)/' |
  grep -Ev '^\./usr/share/(applications/mimeinfo\.cache|icons/hicolor/icon-theme\.cache)$' |
  grep -Ev '^\./etc/ld\.so\.cache$' || true)
if [ -n "$leftovers" ]; then
  echo "package.sh: left behind after purging the package:" >&2
  echo "$leftovers" >&2
  exit 1
fi
rm -rf "$root"
echo "$deb"
