// wendax-tool: the command-line front end of the core. Results go to stdout,
// one line of error to stderr; see --help.
#include "commands.h"

#include "core/files/file_name.h"
#include "core/files/safe_file.h"
#include "engine/capture/snapshot_command.h"

#include <QFileInfo>
#include <QTextStream>

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace wendax::tool {

void PrintError(const QString& message)
{
    std::fprintf(stderr, "wendax-tool: %s\n", message.toLocal8Bit().constData());
}

int PrintUsageError(const SCommandArgs& parsed, const QString& usage)
{
    if (!parsed.missingValue.isEmpty())
        PrintError(QStringLiteral("%1 needs a value; %2").arg(parsed.missingValue, usage));
    else
        PrintError(QStringLiteral("unknown option '%1'; %2").arg(parsed.unknown, usage));
    return kExitUsage;
}

void PrintOut(const std::string& bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void SayWhatALinkReplaces(const QString& output)
{
    const QString target = LinkTargetOf(output);
    if (!target.isEmpty() && QFileInfo::exists(target))
        PrintError(QStringLiteral("%1 is a link: replacing the file it names, %2").arg(output, target));
}

int RunSnapshot(const QStringList& args)
{
    // The path goes out as the file system's bytes, so that a name that is
    // not text can be used as printed.
    QString path;
    QTextStream out(&path);
    QTextStream err(stderr);
    const int code = RunSnapshotCommand(args, out, err);
    out.flush();
    PrintOut(EncodeFileName(path).toStdString());
    return code;
}

namespace {

const char kHelp[] = R"(Usage: wendax-tool COMMAND [ARGUMENTS]

Reads what a dash-camera card holds, without the player window.

Commands:
  telemetry FILE   Prints the GPS and G-sensor records of FILE as JSON. A .mov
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
  id FILE          Prints the recording identifier of FILE: 32 hexadecimal
                   digits, the identifier the player stores in snapshots.
  page OUT.html [--period MS] [--provider google|osm] FILE...
                   Writes the map page the player shows for a drive: the GPS
                   records of the telemetry FILEs (read as for telemetry), in
                   order, as one track. The page moves its marker to the
                   record whose index GMaplatlng.txt beside it holds, checking
                   every MS milliseconds (1 to 65535, default 1000). The
                   provider (default: the MapProvider setting, else google)
                   picks the maps service's page or the open page on raster
                   tiles (leaflet.js and leaflet.css beside it). Prints the
                   page's path.
  gpx OUT.gpx FILE...
                   Writes the valid fixes (status A) of the telemetry FILEs
                   as a GPX 1.1 track, one segment per FILE, each point with
                   its UTC time and speed (km/h in desc, m/s in gpxtpx:speed).
                   Prints the file's path.
  scan DIR [--snapshot-folder PATH] [--thumbnails] [--titles]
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
  snapshot VIDEO --at SECONDS [--snapshot-folder PATH]
                   Captures the frame of VIDEO at SECONDS as the player does:
                   a JPEG with the GPS position of that second (side file
                   first, else the container's telemetry) and the recording's
                   identifier, in the snapshot folder (the SnapShotPath
                   setting, or PATH), never overwriting another. Prints the
                   snapshot's path.
  export --from SECONDS --to SECONDS [--overlay] [--replace] OUT.mp4|OUT.mov
         VIDEO [NEXT_VIDEO...]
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
                   Prints {"video", "nmea", "gpx", "start", "end"}: the paths
                   written and where the video starts and ends, in seconds
                   from the start of the first VIDEO.
  library keep CARD [--emergency] [--progress]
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
  library find [--from DAY] [--to DAY] [--near LAT,LON --within METRES]
               [--event KIND]
                   Prints the kept recordings that match, by start:
                   {"library", "recordings": [{"path", "name", "digest", "id",
                    "start", "duration", "drive", "emergency", "camera",
                    "channels": {"rear": path...}, "sideFile", "snapshots",
                    "events": [{"kind", "second"}]}]}. Days are YYYY-MM-DD by
                   the camera's clock (both included); --near takes degrees.
  library rebuild  Makes the catalog (the LibraryDatabase setting: a SQLite
                   file in the user's data folder by default, or a PostgreSQL
                   connection string) again from the library folder. A SQLite
                   catalog that does not open is moved aside first.
                   Prints {"library", "recordings", "failed", "movedAside",
                   "errors"}.
  help, --help     Prints this text.
  --version        Prints the program's version.

Exit status: 0 success, 1 an input could not be read or an output could not
be written, 2 a usage error.
)";

} // namespace
} // namespace wendax::tool

int main(int argc, char** argv)
{
    using namespace wendax;
    using namespace wendax::tool;
    // The offscreen platform's remark about XDG_RUNTIME_DIR is no error of
    // the command's; stderr carries only the command's own line.
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (!message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR"))
            previous(type, context, message);
    });
    // The export draws text into pictures, which needs fonts and so a
    // graphical application object; off screen, no display is needed.
    std::unique_ptr<QCoreApplication> application;
    if (argc > 1 && std::strcmp(argv[1], "export") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    // A command stopped by a signal leaves no hidden temporaries beside its output.
    wendax::RemoveTemporariesOnTermination();
    // Paths as given, byte for byte: a name that is not text still opens.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << wendax::DecodeFileName(argv[i]);
    if (args.isEmpty()) {
        std::fputs(kHelp, stderr);
        return kExitUsage;
    }
    const QString command = args.takeFirst();
    if (command == u"--help" || command == u"-h" || command == u"help") {
        std::fputs(kHelp, stdout);
        return kExitOk;
    }
    if (command == u"--version" || command == u"-v") {
        std::printf("wendax-tool %s\n", WENDAX_VERSION);
        return kExitOk;
    }
    static const std::map<QString, int (*)(const QStringList&)> commands = {
        {QStringLiteral("telemetry"), RunTelemetry},
        {QStringLiteral("id"), RunId},
        {QStringLiteral("scan"), RunScan},
        {QStringLiteral("page"), RunPage},
        {QStringLiteral("gpx"), RunGpx},
        {QStringLiteral("snapshot"), RunSnapshot},
        {QStringLiteral("export"), RunExport},
        {QStringLiteral("library"), RunLibrary},
    };
    const auto it = commands.find(command);
    if (it == commands.end()) {
        PrintError(QStringLiteral("unknown command '%1' (see --help)").arg(command));
        return kExitUsage;
    }
    return it->second(args);
}
