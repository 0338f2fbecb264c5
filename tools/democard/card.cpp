#include "card.h"

#include "frame_painter.h"
#include "mov_writer.h"
#include "telemetry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QThread>
#include <QtEndian>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>

namespace wendax::democard {

namespace {

constexpr double kBrokenFraction = 0.3; // a card pulled out while recording keeps this much
const char* const kSideFileExtensions[] = {"NMEA", "nme", "txt"};

QString fileStem(const QDateTime& time, int number)
{
    return time.toString(QStringLiteral("yyyyMMdd_HHmmss_")) + QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
}

// A camera's clock reading as the time the card's file system shows.
QDateTime fileTime(const QDateTime& cameraTime) { return QDateTime(cameraTime.date(), cameraTime.time(), Qt::LocalTime); }

TelemetrySource sourceFor(const CardOptions& o, int drive, RecordingKind kind)
{
    if (kind == RecordingKind::Broken)
        return TelemetrySource::None;
    switch (o.telemetry) {
    case TelemetryMode::SideFiles:
        return TelemetrySource::SideFile;
    case TelemetryMode::Container:
        return TelemetrySource::Container;
    case TelemetryMode::Mixed:
        return drive == 0 && kind == RecordingKind::Normal ? TelemetrySource::SideFile : TelemetrySource::Container;
    }
    return TelemetrySource::Container;
}

// A quiet hum whose pitch follows the speed; the phase runs on across seconds.
QByteArray soundOfSecond(int rate, double speedKmh, double& phase)
{
    QByteArray pcm(qsizetype(rate) * 2, '\0');
    const double step = 2 * std::numbers::pi * (110.0 + 4.0 * speedKmh) / rate;
    for (int n = 0; n < rate; ++n) {
        const auto v = static_cast<std::int16_t>(std::lround(1500.0 * std::sin(phase)));
        qToLittleEndian(v, pcm.data() + 2 * n);
        phase = std::fmod(phase + step, 2 * std::numbers::pi);
    }
    return pcm;
}

double interpolateAngle(double a, double b, double t) { return a + std::remainder(b - a, 360.0) * t; }

bool setModificationTime(const QString& path, const QDateTime& time, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append) || !file.setFileTime(time, QFileDevice::FileModificationTime)) {
        error = QStringLiteral("%1: cannot set the file time: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// Writes the file of one channel of a recording; the side file goes with the
// first channel only.
bool writeChannel(const CardOptions& o, const RecordingPlan& r, std::size_t channel,
                  const std::vector<RoutePoint>& route, QString& error)
{
    const QDir root(o.outDir);
    const QString path = root.filePath(r.channelPaths[channel]);
    if (!QDir().mkpath(QFileInfo(path).path())) {
        error = QStringLiteral("cannot create %1").arg(QFileInfo(path).path());
        return false;
    }
    const RoutePoint& first = route[std::size_t(r.firstSecond)];
    MovWriter mov({o.width, o.height, o.fps, o.audioRate, first.time});
    FramePainter painter(o.width, o.height);
    std::vector<CameraFix> fixes;
    double phase = 0;
    bool ok = mov.open(path);
    for (int s = 0; ok && s < r.seconds; ++s) {
        const RoutePoint& a = route[std::size_t(r.firstSecond + s)];
        const RoutePoint& b = route[std::size_t(r.firstSecond + s + 1)];
        const CameraFix fix = cameraFix(a);
        fixes.push_back(fix);
        // The picture shows the speed the player will show for this second.
        const ReadBackFix shown = r.source == TelemetrySource::SideFile ? readBackFromSideFile(fix) : readBackFromContainer(fix);
        std::vector<QByteArray> frames;
        frames.reserve(std::size_t(o.fps));
        for (int f = 0; f < o.fps; ++f) {
            const double t = double(f) / o.fps;
            FrameInfo info;
            info.time = a.time;
            info.speedKnown = fix.valid;
            info.speedKmh = int(std::lround(shown.speedKmh));
            info.second = s;
            info.frame = f;
            info.fps = o.fps;
            info.distance = a.distance + (b.distance - a.distance) * t;
            info.course = interpolateAngle(a.courseDeg, b.courseDeg, t);
            info.turnRate = a.turnRate + (b.turnRate - a.turnRate) * t;
            info.emergency = r.kind == RecordingKind::Emergency;
            info.channel = int(o.channels[channel]);
            frames.push_back(painter.jpeg(info, o.quality));
        }
        const QByteArray block = r.source == TelemetrySource::SideFile ? QByteArray() : telemetryBlock(fix);
        ok = mov.writeSecond(frames, soundOfSecond(o.audioRate, a.speedKmh, phase), block, kTelemetryBlockSize);
    }
    if (!ok || !mov.finish(r.source != TelemetrySource::SideFile)) {
        error = QStringLiteral("%1: %2").arg(path, mov.errorString());
        return false;
    }

    if (r.kind == RecordingKind::Broken) {
        // moov comes last, so the cut-off file has none.
        QFile file(path);
        if (!file.resize(qint64(double(file.size()) * kBrokenFraction))) {
            error = QStringLiteral("%1: %2").arg(path, file.errorString());
            return false;
        }
    }
    if (!setModificationTime(path, fileTime(first.time), error))
        return false;

    if (channel == 0 && !r.sideFile.isEmpty()) {
        const QString sidePath = root.filePath(r.sideFile);
        QSaveFile side(sidePath);
        if (!side.open(QIODevice::WriteOnly) || side.write(nmeaSideFile(fixes)) < 0 || !side.commit()) {
            error = QStringLiteral("%1: %2").arg(sidePath, side.errorString());
            return false;
        }
        if (!setModificationTime(sidePath, fileTime(first.time), error))
            return false;
    }
    return true;
}

bool writeRecording(const CardOptions& o, const RecordingPlan& r, const std::vector<RoutePoint>& route, QString& error)
{
    for (std::size_t c = 0; c < r.channelPaths.size(); ++c)
        if (!writeChannel(o, r, c, route, error))
            return false;
    return true;
}

bool prepareFolder(const CardOptions& o, const QString& name, bool needed, QString& error)
{
    QDir dir(QDir(o.outDir).filePath(name));
    if (dir.exists() && !dir.isEmpty()) {
        if (!o.overwrite) {
            error = QStringLiteral("%1 already holds files (use --overwrite to replace it)").arg(dir.path());
            return false;
        }
        if (!dir.removeRecursively()) {
            error = QStringLiteral("cannot remove %1").arg(dir.path());
            return false;
        }
    }
    if (needed && !QDir().mkpath(dir.path())) {
        error = QStringLiteral("cannot create %1").arg(dir.path());
        return false;
    }
    return true;
}

QString kindName(RecordingKind k)
{
    switch (k) {
    case RecordingKind::Normal:
        return QStringLiteral("normal");
    case RecordingKind::Emergency:
        return QStringLiteral("emergency");
    case RecordingKind::Broken:
        return QStringLiteral("broken");
    }
    return {};
}

QString sourceName(TelemetrySource s)
{
    switch (s) {
    case TelemetrySource::SideFile:
        return QStringLiteral("nmea");
    case TelemetrySource::Container:
        return QStringLiteral("container");
    case TelemetrySource::None:
        return QStringLiteral("none");
    }
    return {};
}

QJsonArray sampleJson(const GSample& g) { return QJsonArray{g.x, g.y, g.z}; }

// Where the file of channel `c` of a recording goes; a card with one channel
// keeps the plain names.
QString channelPath(const CardOptions& o, Channel c, RecordingKind kind, const QString& stem)
{
    const bool emergency = kind == RecordingKind::Emergency;
    QString folder = emergency ? QStringLiteral("EMC/") : QStringLiteral("REC/");
    QString name = (emergency ? QStringLiteral("EMA") : QString()) + stem;
    if (o.channels.size() > 1) {
        static const char* const kLetters[] = {"F", "R", "I"};
        static const char* const kFolders[] = {"Front/", "Rear/", "Interior/"};
        static const char* const kDashes[] = {"-front", "-back", "-interior"};
        const auto i = std::size_t(c);
        switch (o.channelNaming) {
        case ChannelNaming::Suffix:
            name += QLatin1String(kLetters[i]);
            break;
        case ChannelNaming::Kind:
            name += (emergency ? QStringLiteral("_E") : QStringLiteral("_N")) + QLatin1String(kLetters[i]);
            break;
        case ChannelNaming::Folders:
            folder += QLatin1String(kFolders[i]);
            break;
        case ChannelNaming::Dash:
            name += QLatin1String(kDashes[i]);
            break;
        }
    }
    return folder + name + QStringLiteral(".MOV");
}

} // namespace

QString channelName(Channel c)
{
    switch (c) {
    case Channel::Front:
        return QStringLiteral("front");
    case Channel::Rear:
        return QStringLiteral("rear");
    case Channel::Interior:
        return QStringLiteral("interior");
    }
    return {};
}

Card planCard(const CardOptions& o)
{
    Card card;
    Rng rng(o.seed);
    double lat = 0;
    double lon = 0;
    startingPlace(rng, lat, lon);
    QDateTime start = o.start;
    int number = 1;

    for (int d = 0; d < o.drives; ++d) {
        const int videos = o.videosPerDrive[std::min(std::size_t(d), o.videosPerDrive.size() - 1)];
        const bool last = d == o.drives - 1;
        std::vector<RecordingKind> kinds(std::size_t(videos), RecordingKind::Normal);
        if (last) {
            kinds.insert(kinds.end(), std::size_t(o.emergency), RecordingKind::Emergency);
            kinds.insert(kinds.end(), std::size_t(o.broken), RecordingKind::Broken);
        }

        DrivePlan plan;
        plan.start = start;
        plan.latitude = lat;
        plan.longitude = lon;
        plan.seconds = int(kinds.size()) * o.seconds;
        plan.coldStartSeconds = std::min(o.coldStart, o.seconds - 1);
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            const int firstSecond = int(i) * o.seconds;
            if (kinds[i] == RecordingKind::Emergency)
                plan.hardEvents.push_back(firstSecond + o.seconds / 2); // what made the camera keep it
            RecordingPlan r;
            r.drive = d;
            r.firstSecond = firstSecond;
            r.seconds = o.seconds;
            r.kind = kinds[i];
            r.source = sourceFor(o, d, r.kind);
            const QString stem = fileStem(start.addSecs(firstSecond), number++);
            for (const Channel c : o.channels)
                r.channelPaths.push_back(channelPath(o, c, r.kind, stem));
            r.path = r.channelPaths.front();
            if (r.source == TelemetrySource::SideFile) {
                const QString ext = QLatin1String(kSideFileExtensions[i % std::size(kSideFileExtensions)]);
                r.sideFile = r.path.left(r.path.size() - 3) + ext;
            }
            card.recordings.push_back(r);
        }

        Rng driveRng(rng.next());
        card.routes.push_back(simulateDrive(plan, driveRng));
        // The car stays parked where it stopped until the next drive.
        const RoutePoint& end = card.routes.back().back();
        lat = end.latitude;
        lon = end.longitude;
        start = end.time.addSecs(rng.range(35 * 60, 75 * 60));
    }
    return card;
}

bool writeCard(const CardOptions& o, const Card& card, QString& error)
{
    bool anyEmergency = false;
    for (const RecordingPlan& r : card.recordings)
        anyEmergency = anyEmergency || r.kind == RecordingKind::Emergency;
    if (!QDir().mkpath(o.outDir)) {
        error = QStringLiteral("cannot create %1").arg(o.outDir);
        return false;
    }
    if (!prepareFolder(o, QStringLiteral("REC"), true, error) || !prepareFolder(o, QStringLiteral("EMC"), anyEmergency, error))
        return false;

    const int jobs = std::clamp(o.jobs > 0 ? o.jobs : QThread::idealThreadCount(), 1, int(card.recordings.size()));
    std::atomic<std::size_t> nextIndex{0};
    std::atomic<bool> failed{false};
    std::mutex errorLock;
    const auto work = [&] {
        for (;;) {
            const std::size_t i = nextIndex++;
            if (i >= card.recordings.size() || failed)
                return;
            const RecordingPlan& r = card.recordings[i];
            QString message;
            if (!writeRecording(o, r, card.routes[std::size_t(r.drive)], message)) {
                const std::lock_guard lock(errorLock);
                if (!failed.exchange(true))
                    error = message;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int j = 1; j < jobs; ++j)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
    return !failed;
}

QByteArray manifestJson(const CardOptions& o, const Card& card)
{
    const QString timeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
    QJsonArray recordings;
    for (const RecordingPlan& r : card.recordings) {
        const std::vector<RoutePoint>& route = card.routes[std::size_t(r.drive)];
        QJsonArray fixes;
        if (r.source != TelemetrySource::None) {
            for (int s = 0; s < r.seconds; ++s) {
                const CameraFix fix = cameraFix(route[std::size_t(r.firstSecond + s)]);
                const ReadBackFix back = r.source == TelemetrySource::SideFile ? readBackFromSideFile(fix) : readBackFromContainer(fix);
                QJsonArray g;
                for (const GSample& sample : back.g)
                    g.append(sampleJson(sample));
                fixes.append(QJsonObject{
                    {QStringLiteral("time"), fix.time.toString(timeFormat)},
                    {QStringLiteral("status"), QString(QLatin1Char(back.status))},
                    {QStringLiteral("lat"), back.latitude},
                    {QStringLiteral("lon"), back.longitude},
                    {QStringLiteral("speedKmh"), back.speedKmh},
                    {QStringLiteral("course"), back.course},
                    {QStringLiteral("gsensor"), g},
                });
            }
        }
        const QDateTime start = route[std::size_t(r.firstSecond)].time;
        QJsonObject recording{
            {QStringLiteral("path"), r.path},
            {QStringLiteral("sideFile"), r.sideFile.isEmpty() ? QJsonValue() : QJsonValue(r.sideFile)},
            {QStringLiteral("drive"), r.drive + 1},
            {QStringLiteral("kind"), kindName(r.kind)},
            {QStringLiteral("telemetry"), sourceName(r.source)},
            {QStringLiteral("marker"), r.source == TelemetrySource::Container},
            {QStringLiteral("start"), start.toString(timeFormat)},
            {QStringLiteral("seconds"), r.seconds},
            {QStringLiteral("bytes"), QFileInfo(QDir(o.outDir).filePath(r.path)).size()},
            {QStringLiteral("fixes"), fixes},
        };
        if (o.channels.size() > 1) {
            QJsonObject channels;
            for (std::size_t c = 1; c < r.channelPaths.size(); ++c)
                channels.insert(channelName(o.channels[c]), r.channelPaths[c]);
            recording.insert(QStringLiteral("channels"), channels);
        }
        recordings.append(recording);
    }
    const QJsonObject root{
        {QStringLiteral("generator"), QStringLiteral("wendax-democard")},
        {QStringLiteral("seed"), QString::number(o.seed)},
        {QStringLiteral("width"), o.width},
        {QStringLiteral("height"), o.height},
        {QStringLiteral("fps"), o.fps},
        {QStringLiteral("audioRate"), o.audioRate},
        {QStringLiteral("recordings"), recordings},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

} // namespace wendax::democard
