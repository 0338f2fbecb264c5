# Run by scripts/package.sh in a mount namespace of its own, as root:
#   package-install-check.sh ROOT DEB VERSION BUILD_DIR
# Mounts an overlay of / on ROOT/merged (changes go to ROOT/upper), installs
# DEB there with dpkg, runs the installed programs from /usr and purges the
# package again.
root=$1 deb=$2 version=$3 build=$4
merged=$root/merged
mount -t overlay overlay -o "lowerdir=/,upperdir=$root/upper,workdir=$root/work" "$merged"
mount -t proc proc "$merged/proc"
mount --rbind /dev "$merged/dev"
mount -t sysfs sysfs "$merged/sys"
for scratch in tmp run; do mount -t tmpfs tmpfs "$merged/$scratch"; done

chroot "$merged" /bin/bash -euo pipefail -s -- "$deb" "$version" "$build" <<'INSIDE'
deb=$1 version=$2 build=$3
fail() { echo "package-install-check: $*" >&2; exit 1; }
# The runs' own settings and caches go to scratch folders, the machine-wide
# settings (which root may write) too: what remains is the package's.
export HOME=/tmp/home XDG_CONFIG_HOME=/tmp/home/.config XDG_CACHE_HOME=/tmp/home/.cache \
  XDG_CONFIG_DIRS=/tmp/etc-xdg XDG_RUNTIME_DIR=/tmp/runtime
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"

dpkg -i "$deb" >/tmp/dpkg.log 2>&1 || { cat /tmp/dpkg.log >&2; fail "dpkg -i failed"; }
[ "$(command -v wendax-player)" = /usr/bin/wendax-player ] || fail "wendax-player is not in /usr/bin"
[ -x /usr/libexec/wendax/cmd.sh ] && [ -x /usr/libexec/wendax/wendax-probe ] || fail "helpers missing"
[ "$(wendax-player --version)" = "wendax-player $version" ] || fail "wendax-player --version"
[ "$(wendax-tool --version)" = "wendax-tool $version" ] || fail "wendax-tool --version"
man -w wendax-tool >/dev/null && man -w wendax-player >/dev/null || fail "no manual pages"

# The installed tool scans a demo card with the installed helpers: the broken
# recording is left out only when cmd.sh or wendax-probe ran.
card=/tmp/card
"$build/bin/wendax-democard" --out "$card" --seconds 3 --size 64x48 --fps 2 >/dev/null 2>&1 || fail "no demo card"
count=$(wendax-tool scan "$card" | sed -n 's/.*"count": *\([0-9]*\).*/\1/p' | head -n 1)
[ "$count" = 6 ] || fail "wendax-tool scan listed '$count' recordings, not 6"

# The installed player opens a recording on an X server of its own and ends
# normally when asked to.
recording=$(find "$card/REC" -name '*.MOV' | sort | head -n 1)
WENDAX_TEMP_DIR=/tmp xvfb-run -a -s "-screen 0 1280x800x24" /bin/bash -c '
  wendax-player "$1" >/tmp/player.log 2>&1 &
  player=$!
  for _ in $(seq 1 300); do
    if xwininfo -root -children | grep -q "\"Wendax Player\": (\"wendax-player\""; then
      kill -TERM "$player"
      wait "$player"
      exit $?
    fi
    kill -0 "$player" 2>/dev/null || break
    sleep 0.2
  done
  kill -KILL "$player" 2>/dev/null
  cat /tmp/player.log >&2
  exit 1' sh "$recording" || fail "the installed player did not show its window and end normally"

dpkg -P wendax-player >/tmp/dpkg.log 2>&1 || { cat /tmp/dpkg.log >&2; fail "dpkg -P failed"; }
for path in /usr/bin/wendax-player /usr/bin/wendax-tool /usr/libexec/wendax /usr/share/wendax; do
  [ ! -e "$path" ] || fail "$path is still there after the purge"
done
INSIDE
