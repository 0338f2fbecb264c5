/*
 * Holds the program's help as fixed text and joins it into strings; printing is left to the
 * caller. FullHelp strings together the head, every command's entry, the tail and the exit status.
 * CommandHelp picks a single entry by name and puts a usage prefix before it and the exit status
 * after it. Both read the same table, so a changed entry shows in both forms. The pieces are
 * joined without separators, so the spaces and line ends inside the literals are what keeps the
 * layout right.
 */
#include "help_text.h"

#include <cstring>

namespace wendax::tool {

namespace {

// The text starts directly after the opening parenthesis, so the help has no blank line at its
// top, and it ends with a line end so that the first command starts on a line of its own.
// CommandHelp does not use this text and writes its own "Usage: wendax-tool ", so a change of the
// program's name has to be made in both places.
const char kHead[] = R"(Usage: wendax-tool COMMAND [ARGUMENTS]

Reads what a dash-camera card holds, without the player window.

Commands:
)";

// One entry per command, as the full help lists them: its words on the first
// line, what it does below (the manual page says the same).
struct SCommandHelp {
    // The word CommandHelp looks for, compared whole and with case. Nothing ties it to the first
    // word of text, so the two must be kept the same by hand.
    const char* name;
    // Has to begin with spaces and end with a line end. The leading two spaces indent the command
    // in the full list, and CommandHelp strips them; the closing line end separates it from
    // whatever follows. Descriptions start at column 20, after 19 spaces, to line up across
    // commands. A closing parenthesis directly followed by a double quote would end the raw
    // literal early, so the text must not contain that pair.
    const char* text;
};
// The order here is the order of the full help. The search in CommandHelp stops at the first
// match, so a second entry of the same name would be listed in the full help but never found
// alone. These are plain words with no link to the code: the options of export and events are
// spelled out again in the usage strings of RunExport and RunEvents, and a new option or changed
// range needs both edited. The same goes for the JSON keys shown, which repeat those the commands
// write.
const SCommandHelp kCommands[] = {
    {"telemetry", R"(  telemetry FILE   Prints the GPS and G-sensor records of FILE as JSON. A .mov
                   or .mp4 file (any case) is read for the telemetry inside
                   the container (blocks after the sound chunks, GPS blocks
                   of Novatek cameras, a GPMF track); any other file is read
                   as NMEA text (RMC of any GNSS talker, $GSENSOR).
                   {"source": "nmea"|"container"|"novatek"|"gpmf",
                    "marker": bool,
                    "gps": [{"time", "status", "ns", "ew", "lat", "lon",
                             "latDeg", "latMin", "latSec", "lonDeg", "lonMin",
                             "lonSec", "speed", "angle"}...],
                    "gsensor": [[x, y, z]...]}
                   Coordinates in millionths of a degree, speed in km/h,
                   G-sensor values in thousandths of g.
)"},
    {"id", R"(  id FILE          Prints the recording identifier of FILE: 32 hexadecimal
                   digits, the identifier the player stores in snapshots.
)"},
    {"page", R"(  page OUT.html [--period MS] [--provider google|osm] FILE...
                   Writes the map page the player shows for a drive: the GPS
                   records of the telemetry FILEs (read as for telemetry), in
                   order, as one track. The page moves its marker to the
                   record whose index GMaplatlng.txt beside it holds, checking
                   every MS milliseconds (1 to 65535, default 1000). The
                   provider (default: the MapProvider setting, else google)
                   picks the maps service's page or the open page on raster
                   tiles (leaflet.js and leaflet.css beside it). Prints the
                   page's path.
)"},
    {"gpx", R"(  gpx OUT.gpx FILE...
                   Writes the valid fixes (status A) of the telemetry FILEs
                   as a GPX 1.1 track, one segment per FILE, each point with
                   its UTC time and speed (km/h in desc, m/s in gpxtpx:speed).
                   Prints the file's path.
)"},
    {"scan", R"(  scan DIR [--snapshot-folder PATH] [--thumbnails] [--titles]
                   Scans DIR as the player does (DIR/EMC, DIR, DIR/REC):
                   identifies each video, leaves out broken files, attaches
                   snapshots, reads side files and groups the drives. Prints
                   {"root", "count", "videos": [{"path", "name", "id",
                    "emergency", "lastWrite", "distance", "segment",
                    "gpsCount", "gsensorCount", "snapshots": [{"path",
                    "label", "seconds"}]}], "segments": [{"videos", "marker",
                    "tStart", "tEnd", "startLon", "startLat", "endLon",
                    "endLat", "title"}]}
                   --snapshot-folder  snapshot folder for this run (else the
                                      SnapShotPath setting; relative = below
                                      each video's folder)
                   --thumbnails       also make the list thumbnails
                   --titles           title each drive with the street
                                      addresses of its start and end (needs
                                      the GeocoderKey setting) and wait for it
)"},
    {"snapshot", R"(  snapshot VIDEO --at SECONDS [--snapshot-folder PATH]
                   Captures the frame of VIDEO at SECONDS as the player does:
                   a JPEG with the GPS position of that second (side file
                   first, else the container's telemetry) and the recording's
                   identifier, in the snapshot folder (the SnapShotPath
                   setting, or PATH), never overwriting another. Prints the
                   snapshot's path.
)"},
    {"export", R"(  export --from SECONDS --to SECONDS [--overlay] [--replace] OUT.mp4|OUT.mov
         VIDEO [NEXT_VIDEO...] [--cameras main|each|inset|side]
         [--main front|rear|interior] [--rear VIDEO...] [--interior VIDEO...]
                   Writes the span of a drive from SECONDS to SECONDS (counted
                   from the start of the first VIDEO; the span may run on
                   into the NEXT_VIDEOs, the drive's following recordings,
                   and ends at the last one's end at the latest) as OUT,
                   with OUT.NMEA (the span's records from second 0, as the
                   camera writes them) and OUT.gpx (GPX 1.1) beside it.
                   Without --overlay the video is copied as it is, from the
                   key frame at or before the start; with it, it is encoded
                   anew (H.264) with the date, time, speed (in the SpeedUnit
                   setting's unit), position and a G-sensor trace drawn in.
                   A .mov OUT is a QuickTime file, any other an MP4 file; a
                   copy of codecs MP4 cannot carry (MJPEG, PCM) is written
                   as .mov, and stderr says so. Recordings are joined only
                   when they agree on codec, picture size and sound. OUT is
                   never one of the VIDEOs or their side files.
                   Existing files are left alone unless --replace is given.
                   A camera with several channels: --rear and --interior give
                   the other cameras' files of the same recordings, one for
                   each VIDEO; --cameras says what the clip holds: the main
                   camera's picture (main, the default; --main names the
                   camera, front being the VIDEOs), each camera in a file of
                   its own (each: OUT, OUT_rear, OUT_interior), or one picture
                   laid out of all of them (inset or side, encoded anew).
                   Prints {"video", "nmea", "gpx", "start", "end"}: the paths
                   written and where the video starts and ends, in seconds
                   from the start of the first VIDEO (and "cameras", the other
                   cameras' files, with each).
)"},
    {"events", R"(  events [--brake G] [--turn G] [--impact G] [--stop SECONDS]
         [--speed-limit KMH] [--kinds KIND,...] FILE...
                   Prints the events of one drive whose recordings are the
                   FILEs, in order: side files (read as for telemetry) or
                   videos (their side file, else the telemetry inside).
                   Thresholds come from the settings (BrakeThreshold,
                   TurnThreshold, ImpactThreshold, StopSeconds, SpeedLimit,
                   EventKinds); each option overrides one: hard braking and
                   acceleration at G (default 0.35), sharp turns at G (0.4),
                   impacts at G (1.5), stops of SECONDS (60), speeding above
                   KMH (0: none), only the KINDs named.
                   {"telemetry": bool, "events": [{"kind", "start",
                    "driveSecond", "recording", "recordingSecond",
                    "duration", "peak", "lat", "lon"}]}
                   kind: hard_braking, hard_acceleration, sharp_turn,
                   impact, stop, speeding, no_gps or camera (a recording of
                   the emergency folder); start: the camera's date and time
                   (null when no fix dates it); recording: the FILE; peak in
                   g (km/h for speeding, 0 for the others); lat and lon in
                   degrees (null without a fix).
)"},
    {"library", R"(  library keep CARD [--emergency] [--progress]
                   Keeps the recordings of the card (or folder) CARD in the
                   drive library (the LibraryPath setting, else Videos/Wendax):
                   one folder a day (2026/2026-12-16/, emergency recordings in
                   its EMC), each with its side file, its other cameras' files
                   and its snapshots; --emergency keeps only the emergency
                   recordings. What the library holds already (the same
                   content) is not copied again; a keep cut short goes on
                   where it stopped the next time. The card is only read.
                   Prints {"library", "kept", "alreadyKept", "failed",
                   "cancelled", "bytesCopied", "errors"}. With --progress each
                   recording is named on stderr as it is kept.
          find [--from DAY] [--to DAY] [--near LAT,LON --within METRES]
               [--event KIND]
                   Prints the kept recordings that match, by start:
                   {"library", "recordings": [{"path", "name", "digest", "id",
                    "start", "duration", "drive", "emergency", "camera",
                    "channels": {"rear": path...}, "sideFile", "snapshots",
                    "events": [{"kind", "second"}]}]}. Days are YYYY-MM-DD by
                   the camera's clock (both included); --near takes degrees.
                   KIND is an event's name as `events` prints it
                   (hard_braking, impact, stop...): each recording's events
                   are found as it is kept or rebuilt, with the thresholds of
                   the event settings.
          rebuild  Makes the catalog (the LibraryDatabase setting: a SQLite
                   file in the user's data folder by default, or a PostgreSQL
                   connection string) again from the library folder. A SQLite
                   catalog that does not open is moved aside first.
                   Prints {"library", "recordings", "failed", "movedAside",
                   "errors"}.
)"},
};

// Indented like the entries, since it continues their list. It stands outside kCommands, so it
// appears in the full help alone, and asking CommandHelp for "help" or "--version" finds nothing.
const char kTail[] = R"(  help, --help     Prints this text; help COMMAND or COMMAND --help prints
                   that command's part of it.
  --version        Prints the program's version.
)";

// The line break right after the opening parenthesis is part of the text and makes the blank line
// before "Exit status". Shared by both forms of the help. The numbers are written out, so they
// must be changed together with the exit codes the commands return.
const char kExitStatus[] = R"(
Exit status: 0 success, 1 an input could not be read or an output could not
be written, 2 a usage error.
)";

} // namespace

// Builds the text anew on each call, with the commands in table order between head and tail.
std::string FullHelp()
{
    std::string help = kHead;
    // Appended as it stands, with its indentation. A missing line end in one entry would run the
    // next command onto the same line.
    for (const SCommandHelp& command : kCommands)
        help += command.text;
    // The sum starts from a std::string, which is what allows the character arrays to be added
    // with plus signs.
    return help + kTail + kExitStatus;
}

// Returns the help of one command, or an empty string for a name not in the table, so the caller
// can tell an unknown command by testing for empty.
std::string CommandHelp(const QString& command)
{
    for (const SCommandHelp& entry : kCommands) {
        // For "id" the entry starts with two spaces; strspn counts them as 2, the pointer moves on
        // by 2, and the result begins "Usage: wendax-tool id FILE". Only the first line loses its
        // indentation; the later ones keep their column. The inner parentheses matter: they make
        // the addition a step along the characters before the text is appended.
        if (command == QLatin1String(entry.name))
            return std::string("Usage: wendax-tool ") + (entry.text + std::strspn(entry.text, " ")) + kExitStatus;
    }
    // Reached for words that are no command, the empty word included, and also for an abbreviation
    // such as "tele", since the names are compared whole.
    return {};
}

} // namespace wendax::tool
