// wendax-democard: writes a demo dash-camera card into a folder, for trying
// the player, for the tests and for the benchmarks. See --help.
#include "card.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

using namespace wendax::democard;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char kDescription[] = R"(Writes a demo dash-camera card into a folder:

  REC/yyyyMMdd_HHmmss_NNNN.MOV   normal recordings; consecutive recordings of one
                                 drive join up (each starts within a second and
                                 a few metres of where the previous one ended),
                                 drives are separated by a pause of ~35-75 min
  REC/....NMEA|.nme|.txt         NMEA side files (first drive, by default):
                                 one $GPRMC and five $GSENSOR per second, CR LF
  EMC/EMA....MOV                 emergency recording (hard knock in its middle)
  REC/....MOV (last)             a broken recording: cut off at 30 %, no moov

The MOV files hold MJPEG video (clock and speed burnt in; the bottom strip's 8
cells give the second of the recording in binary, white = 1, most significant
left) and 16-bit mono PCM sound, one sound chunk per second. Recordings without
a side file carry a telemetry block after every sound chunk and the telemetry
marker in moov/udta; recordings with a side file keep that space zero-filled.
File times are the recordings' start times (local time). The route starts
near a city north of the equator and east of Greenwich chosen by the seed.
The same options give the same bytes.

With --channels each recording is written once per camera (see
--channel-naming); the rear camera looks back under an evening sky, the
interior camera shows a violet sky, and every channel carries the same clock
and cue strip. The side file goes with the front file only.

--manifest writes one JSON object: {"seed" (text), "width", "height", "fps", "audioRate",
"recordings": [{"path", "sideFile" (or null), "drive" (from 1), "kind" (normal,
emergency, broken), "telemetry" (nmea, container, none), "marker", "start",
"seconds", "bytes", "channels" (with --channels: {"rear", "interior"} paths),
"fixes": [{"time", "status", "lat", "lon", "speedKmh",
"course", "gsensor": [[x, y, z]...]}...]}...]}, paths relative to the card.
Each fix holds what the player's loaders read back: millionths of a degree,
knots x 1.853, course as written, G-sensor samples in thousandths of g (five
per second from a side file, of which the player keeps the first; one from a
container block).

Large card for benchmarks (500 recordings, small pictures):
  wendax-democard --out DIR --drives 5 --videos-per-drive 100 --seconds 2 \
                  --size 64x48 --fps 1 --emergency 0 --broken 0

Exit status: 0 success, 1 a file could not be written, 2 a usage error.)";

void printError(const QString& message)
{
    std::fprintf(stderr, "wendax-democard: %s\n", message.toLocal8Bit().constData());
}

std::optional<int> intValue(const QString& text, int lo, int hi)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < lo || v > hi)
        return std::nullopt;
    return v;
}

struct IntOption {
    const char* name;
    int* target;
    int lo;
    int hi;
};

} // namespace

int main(int argc, char** argv)
{
    // Pictures are painted off screen; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("wendax-democard"));
    QGuiApplication::setApplicationVersion(QStringLiteral(WENDAX_VERSION));

    CardOptions o;
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this text."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Shows the version."));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Card folder to write (created when missing)."), QStringLiteral("DIR"));
    const QCommandLineOption drives(QStringLiteral("drives"), QStringLiteral("Number of drives (default 2)."), QStringLiteral("N"));
    const QCommandLineOption videos(QStringLiteral("videos-per-drive"),
        QStringLiteral("Normal recordings per drive, one number or a comma list; the last number repeats (default 3,2)."),
        QStringLiteral("N[,N...]"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("Length of every recording (default 10)."), QStringLiteral("S"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Picture size, even numbers 16..4096 (default 320x240)."), QStringLiteral("WxH"));
    const QCommandLineOption fps(QStringLiteral("fps"), QStringLiteral("Frames per second, 1..60 (default 10)."), QStringLiteral("F"));
    const QCommandLineOption audioRate(QStringLiteral("audio-rate"), QStringLiteral("Sound sample rate, 8000 or 16000 (default 8000)."), QStringLiteral("HZ"));
    const QCommandLineOption quality(QStringLiteral("quality"), QStringLiteral("JPEG quality 1..100 (default 80)."), QStringLiteral("Q"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the route and the sensor noise (default 1)."), QStringLiteral("N"));
    const QCommandLineOption start(QStringLiteral("start"),
        QStringLiteral("Camera clock at the first recording, years 2000-2098 (default 2026-12-16T08:15:00)."), QStringLiteral("TIME"));
    const QCommandLineOption telemetry(QStringLiteral("telemetry"),
        QStringLiteral("mixed: side files for the first drive, container blocks for the rest; nmea: side files everywhere; "
                       "container: blocks everywhere (default mixed)."),
        QStringLiteral("MODE"));
    const QCommandLineOption emergency(QStringLiteral("emergency"), QStringLiteral("Emergency recordings in EMC (default 1)."), QStringLiteral("N"));
    const QCommandLineOption broken(QStringLiteral("broken"), QStringLiteral("Truncated recordings in REC (default 1)."), QStringLiteral("N"));
    const QCommandLineOption coldStart(QStringLiteral("cold-start"),
        QStringLiteral("Seconds without a GPS fix at the start of each drive (default 2)."), QStringLiteral("S"));
    const QCommandLineOption jobs(QStringLiteral("jobs"), QStringLiteral("Recordings written at once (default: one per processor)."), QStringLiteral("N"));
    const QCommandLineOption manifest(QStringLiteral("manifest"), QStringLiteral("Also write a JSON description of the card to FILE."), QStringLiteral("FILE"));
    const QCommandLineOption overwrite(QStringLiteral("overwrite"), QStringLiteral("Replace the REC and EMC folders when they hold files."));
    const QCommandLineOption channels(QStringLiteral("channels"),
        QStringLiteral("The cameras of every recording, front first: front, front,rear or front,rear,interior (default front)."),
        QStringLiteral("LIST"));
    const QCommandLineOption channelNaming(QStringLiteral("channel-naming"),
        QStringLiteral("How the channels' files are named: suffix (..._0001F/R/I), kind (..._NF/_NR/_NI), "
                       "folders (Front/, Rear/, Interior/ below REC and EMC) or dash (-front/-back/-interior) "
                       "(default suffix)."),
        QStringLiteral("NAMING"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Print nothing on success."));
    parser.addOptions({help, version, out, drives, videos, seconds, size, fps, audioRate, quality, seed, start, telemetry,
        emergency, broken, coldStart, jobs, manifest, overwrite, channels, channelNaming, quiet});

    if (!parser.parse(app.arguments())) {
        printError(parser.errorText());
        return kExitUsage;
    }
    if (parser.isSet(help)) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("wendax-democard %s\n", WENDAX_VERSION);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        printError(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().constFirst()));
        return kExitUsage;
    }
    if (!parser.isSet(out) || parser.value(out).isEmpty()) {
        printError(QStringLiteral("--out DIR is required (see --help)"));
        return kExitUsage;
    }
    o.outDir = parser.value(out);

    const IntOption ints[] = {
        {"drives", &o.drives, 1, 1000},
        {"seconds", &o.seconds, 1, 3600},
        {"fps", &o.fps, 1, 60},
        {"quality", &o.quality, 1, 100},
        {"emergency", &o.emergency, 0, 1000},
        {"broken", &o.broken, 0, 1000},
        {"cold-start", &o.coldStart, 0, 3600},
        {"jobs", &o.jobs, 1, 256},
        {"audio-rate", &o.audioRate, 8000, 16000},
    };
    for (const IntOption& opt : ints) {
        const QString name = QLatin1String(opt.name);
        if (!parser.isSet(name))
            continue;
        const std::optional<int> v = intValue(parser.value(name), opt.lo, opt.hi);
        if (!v) {
            printError(QStringLiteral("--%1 wants a whole number from %2 to %3").arg(name).arg(opt.lo).arg(opt.hi));
            return kExitUsage;
        }
        *opt.target = *v;
    }
    if (o.audioRate != 8000 && o.audioRate != 16000) {
        printError(QStringLiteral("--audio-rate is 8000 or 16000"));
        return kExitUsage;
    }
    if (parser.isSet(videos)) {
        o.videosPerDrive.clear();
        for (const QString& part : parser.value(videos).split(QLatin1Char(','))) {
            const std::optional<int> v = intValue(part.trimmed(), 1, 100000);
            if (!v) {
                printError(QStringLiteral("--videos-per-drive wants numbers from 1 to 100000, separated by commas"));
                return kExitUsage;
            }
            o.videosPerDrive.push_back(*v);
        }
    }
    if (parser.isSet(size)) {
        const QStringList wh = parser.value(size).toLower().split(QLatin1Char('x'));
        const std::optional<int> w = wh.size() == 2 ? intValue(wh[0], 16, 4096) : std::nullopt;
        const std::optional<int> h = wh.size() == 2 ? intValue(wh[1], 16, 4096) : std::nullopt;
        if (!w || !h || *w % 2 || *h % 2) {
            printError(QStringLiteral("--size wants WxH with even numbers from 16 to 4096"));
            return kExitUsage;
        }
        o.width = *w;
        o.height = *h;
    }
    if (parser.isSet(seed)) {
        bool ok = false;
        o.seed = parser.value(seed).toULongLong(&ok);
        if (!ok) {
            printError(QStringLiteral("--seed wants a whole number"));
            return kExitUsage;
        }
    }
    if (parser.isSet(start)) {
        const QDateTime t = QDateTime::fromString(parser.value(start), Qt::ISODate);
        if (!t.isValid() || t.date().year() < 2000 || t.date().year() > 2098) {
            printError(QStringLiteral("--start wants a time like 2026-12-16T08:15:00 between 2000 and 2098"));
            return kExitUsage;
        }
        o.start = QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()), Qt::UTC);
    }
    if (parser.isSet(telemetry)) {
        const QString mode = parser.value(telemetry);
        if (mode == u"mixed")
            o.telemetry = TelemetryMode::Mixed;
        else if (mode == u"nmea")
            o.telemetry = TelemetryMode::SideFiles;
        else if (mode == u"container")
            o.telemetry = TelemetryMode::Container;
        else {
            printError(QStringLiteral("--telemetry is mixed, nmea or container"));
            return kExitUsage;
        }
    }
    if (parser.isSet(channels)) {
        const QString list = parser.value(channels);
        if (list == u"front")
            o.channels = {Channel::Front};
        else if (list == u"front,rear")
            o.channels = {Channel::Front, Channel::Rear};
        else if (list == u"front,rear,interior")
            o.channels = {Channel::Front, Channel::Rear, Channel::Interior};
        else {
            printError(QStringLiteral("--channels is front, front,rear or front,rear,interior"));
            return kExitUsage;
        }
    }
    if (parser.isSet(channelNaming)) {
        const QString naming = parser.value(channelNaming);
        if (naming == u"suffix")
            o.channelNaming = ChannelNaming::Suffix;
        else if (naming == u"kind")
            o.channelNaming = ChannelNaming::Kind;
        else if (naming == u"folders")
            o.channelNaming = ChannelNaming::Folders;
        else if (naming == u"dash")
            o.channelNaming = ChannelNaming::Dash;
        else {
            printError(QStringLiteral("--channel-naming is suffix, kind, folders or dash"));
            return kExitUsage;
        }
    }
    o.overwrite = parser.isSet(overwrite);
    qint64 totalSeconds = 0;
    for (int d = 0; d < o.drives; ++d)
        totalSeconds += qint64(o.videosPerDrive[std::min(std::size_t(d), o.videosPerDrive.size() - 1)]) * o.seconds;
    totalSeconds += qint64(o.emergency + o.broken) * o.seconds;
    totalSeconds *= qint64(o.channels.size());
    if (totalSeconds > 2'000'000) {
        printError(QStringLiteral("the card would hold %1 seconds of video; at most 2000000").arg(totalSeconds));
        return kExitUsage;
    }

    const Card card = planCard(o);
    QString error;
    if (!writeCard(o, card, error)) {
        printError(error);
        return kExitFailure;
    }
    if (parser.isSet(manifest)) {
        QSaveFile file(parser.value(manifest));
        if (!file.open(QIODevice::WriteOnly) || file.write(manifestJson(o, card)) < 0 || !file.commit()) {
            printError(QStringLiteral("%1: %2").arg(parser.value(manifest), file.errorString()));
            return kExitFailure;
        }
    }
    if (!parser.isSet(quiet)) {
        std::printf("wendax-democard: wrote %zu recordings to %s\n", card.recordings.size(),
            o.outDir.toLocal8Bit().constData());
    }
    return 0;
}
