#!/bin/sh
# Broken-file checker of the player.
#
#   cmd.sh HELPER_FOLDER VIDEO
#
# Probes VIDEO with ffprobe (the one in HELPER_FOLDER when there is one, else
# the system's) and writes what ffprobe complains about to checkVideo.log in
# the folder named by WENDAX_CHECK_LOG_DIR (the player sets it: a private
# folder of this check inside its temporary folder). The player reads only that log: the word
# "Invalid", as in ffprobe's "Invalid data found when processing input", marks
# a broken file. The exit status carries no meaning.

prog_dir=$1
video=$2

if [ -z "$video" ]; then
    echo "usage: cmd.sh HELPER_FOLDER VIDEO" >&2
    exit 2
fi

log_dir=${WENDAX_CHECK_LOG_DIR:-}
if [ -z "$log_dir" ]; then
    # Run by hand: the player's own folder, taken only when it is a real
    # directory of this user that nobody else can enter.
    log_dir="${TMPDIR:-/tmp}/wendax-$(id -u)"
    mkdir -m 700 -- "$log_dir" 2>/dev/null
    if [ -h "$log_dir" ] || [ ! -d "$log_dir" ]; then
        echo "cmd.sh: $log_dir is not a directory of its own" >&2
        exit 1
    fi
    # Only the fields before the name are read, so any name is fine here.
    # shellcheck disable=SC2012
    owner=$(ls -ldn -- "$log_dir" | awk '{ print $3 }')
    # shellcheck disable=SC2012
    mode=$(ls -ldn -- "$log_dir" | cut -c1-10)
    if [ "$owner" != "$(id -u)" ] || [ "$mode" != "drwx------" ]; then
        echo "cmd.sh: $log_dir is not private to this user" >&2
        exit 1
    fi
fi
log="${log_dir%/}/checkVideo.log"

probe=ffprobe
if [ -n "$prog_dir" ] && [ -f "$prog_dir/ffprobe" ] && [ -x "$prog_dir/ffprobe" ]; then
    probe="$prog_dir/ffprobe"
elif ! command -v ffprobe >/dev/null 2>&1; then
    # Without a prober nothing can be said about the file.
    echo "cmd.sh: ffprobe not found" >"$log"
    exit 0
fi

# "file:" keeps a name that looks like an option or a protocol a plain file.
# The video's name is cut out of the messages, so that a name containing the
# marker word cannot mark the file by itself. What ffprobe lists comes back
# on descriptor 3: a line "index,cover-picture flag" per video stream and the
# number of streams, nothing at all when the file could not be opened.
source="file:$video"
streams=$(
    {
        "$probe" -v error -select_streams v -show_entries stream=index:stream_disposition=attached_pic:format=nb_streams \
            -of csv=p=0 -i "$source" </dev/null 2>&1 >&3 3>&- |
            WENDAX_SOURCE="$source" awk '
                BEGIN { name = ENVIRON["WENDAX_SOURCE"] }
                {
                    line = $0
                    out = ""
                    while ((i = index(line, name)) > 0) {
                        out = out substr(line, 1, i - 1) "<video>"
                        line = substr(line, i + length(name))
                    }
                    print out line
                }' >"$log"
    } 3>&1
)
# A recording is something to watch: a container that opens but lists no
# video (its index, moov, overwritten with other data) is damaged too, though
# ffprobe has nothing to complain about. The player tells this complaint from
# others.
case "
$streams" in
    *"
"*,0*) ;;
    *"
"?*) grep -q Invalid "$log" || echo "<video>: Invalid index: no video track" >>"$log" ;;
esac
exit 0
