// wendax-democard writes the cards that the run command, later tests and the
// benchmarks use. These tests hold it to what a camera card is: its layout,
// files that real players play, and telemetry that the player's own loaders
// read back exactly as the manifest describes it.
#include "core/telemetry/gps_info.h"
#include "test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <set>
#include <vector>

using namespace wendax;

namespace {

using Result = test::ProcessResult;

Result run(const QString& program, const QStringList& args) { return test::runProcess(program, args); }

QString generator() { return test::binDir() + QStringLiteral("/wendax-democard"); }

struct GeneratedCard {
    QTemporaryDir dir;
    Result result;
    QJsonObject manifest;

    QString root() const { return dir.filePath(QStringLiteral("card")); }
    QString path(const QJsonValue& relative) const { return QDir(root()).filePath(relative.toString()); }
    QJsonArray recordings() const { return manifest[u"recordings"].toArray(); }
};

std::unique_ptr<GeneratedCard> generate(const QStringList& options)
{
    auto card = std::make_unique<GeneratedCard>();
    const QString manifestPath = card->dir.filePath(QStringLiteral("manifest.json"));
    card->result = run(generator(),
        QStringList{QStringLiteral("--out"), card->root(), QStringLiteral("--manifest"), manifestPath, QStringLiteral("--quiet")} + options);
    QFile file(manifestPath);
    if (file.open(QIODevice::ReadOnly))
        card->manifest = QJsonDocument::fromJson(file.readAll()).object();
    return card;
}

// The card's files, relative to its root, '/' separated.
std::set<QString> filesOf(const QString& root)
{
    std::set<QString> files;
    const QDir base(root);
    for (const QString& folder : {QStringLiteral("."), QStringLiteral("REC"), QStringLiteral("EMC")}) {
        for (const QFileInfo& fi : QDir(base.filePath(folder)).entryInfoList(QDir::Files | QDir::Hidden))
            files.insert(base.relativeFilePath(fi.absoluteFilePath()));
    }
    return files;
}

QDateTime cameraTime(const QJsonValue& text)
{
    const QDateTime t = QDateTime::fromString(text.toString(), Qt::ISODate);
    return QDateTime(t.date(), t.time(), Qt::UTC);
}

QDateTime fixTime(const S_GPSINFO& g)
{
    return QDateTime(QDate(g.stTime.wYear, g.stTime.wMonth, g.stTime.wDay), QTime(g.stTime.wHour, g.stTime.wMinute, g.stTime.wSecond), Qt::UTC);
}

void expectSameFix(const S_GPSINFO& g, const QJsonObject& m, const std::string& where)
{
    EXPECT_EQ(fixTime(g), cameraTime(m[u"time"])) << where;
    EXPECT_EQ(g.cStatus, m[u"status"].toString().at(0).toLatin1()) << where;
    EXPECT_NEAR(g.dbLatitude, m[u"lat"].toDouble(), 0.01) << where;
    EXPECT_NEAR(g.dbLongitude, m[u"lon"].toDouble(), 0.01) << where;
    EXPECT_NEAR(g.dbSpeed, m[u"speedKmh"].toDouble(), 1e-6) << where;
    EXPECT_EQ(g.nAngle, int(std::trunc(m[u"course"].toDouble()))) << where;
    if (g.cStatus == 'A') {
        EXPECT_EQ(g.cNS, 'N') << where;
        EXPECT_EQ(g.cEW, 'E') << where;
    }
}

void expectSameSample(const S_GSENSOR& s, const QJsonValue& xyz, const std::string& where)
{
    const QJsonArray a = xyz.toArray();
    ASSERT_EQ(a.size(), 3) << where;
    EXPECT_EQ(s.dbX, a[0].toDouble()) << where;
    EXPECT_EQ(s.dbY, a[1].toDouble()) << where;
    EXPECT_EQ(s.dbZ, a[2].toDouble()) << where;
}

// Loads a recording's telemetry the way the player does: the side file when
// the recording has one, the container otherwise.
bool loadTelemetry(const GeneratedCard& card, const QJsonObject& rec, CGPSInfo& info)
{
    if (rec[u"telemetry"].toString() == u"nmea")
        return info.LoadNmeaFile(card.path(rec[u"sideFile"]));
    return info.LoadMovFile(card.path(rec[u"path"]));
}

void expectReadsBackAsDescribed(const GeneratedCard& card, const QJsonObject& rec)
{
    const std::string name = rec[u"path"].toString().toStdString();
    const QString source = rec[u"telemetry"].toString();
    const QJsonArray fixes = rec[u"fixes"].toArray();
    CGPSInfo info;
    ASSERT_TRUE(loadTelemetry(card, rec, info)) << name;
    if (source == u"none") {
        EXPECT_EQ(rec[u"kind"].toString(), QStringLiteral("broken")) << name;
        EXPECT_EQ(info.GetGPSCount(), 0u) << name;
        EXPECT_EQ(info.GetGSensorCount(), 0u) << name;
        EXPECT_FALSE(info.HasTelemetryMarker()) << name;
        return;
    }
    ASSERT_EQ(fixes.size(), rec[u"seconds"].toInt()) << name;
    EXPECT_EQ(TelemetrySourceName(info.GetSource()), source.toStdString()) << name; // "nmea" or "container"
    ASSERT_EQ(info.GetGPSCount(), std::size_t(fixes.size())) << name;
    ASSERT_EQ(info.GetGSensorCount(), std::size_t(fixes.size())) << name;
    for (qsizetype i = 0; i < fixes.size(); ++i) {
        const std::string where = name + " second " + std::to_string(i);
        const QJsonObject fix = fixes[i].toObject();
        expectSameFix(*info.GetGPSInfo(std::size_t(i)), fix, where);
        // A container block holds one sample per second; a side file holds
        // five, of which the player keeps the first.
        const QJsonArray samples = fix[u"gsensor"].toArray();
        EXPECT_EQ(samples.size(), source == u"container" ? 1 : 5) << where;
        expectSameSample(*info.GetGSensor(std::size_t(i)), samples.at(0), where);
    }
    if (source == u"container") {
        EXPECT_TRUE(info.HasTelemetryMarker()) << name;
    } else {
        // The video of a side-file recording keeps the block space but carries
        // neither telemetry nor the marker.
        CGPSInfo mov;
        ASSERT_TRUE(mov.LoadMovFile(card.path(rec[u"path"])));
        EXPECT_FALSE(mov.HasTelemetryMarker()) << name;
        for (std::size_t i = 0; i < mov.GetGPSCount(); ++i)
            EXPECT_NE(mov.GetGPSInfo(i)->cStatus, 'A') << name;
    }
}

void expectWellFormedSideFile(const QString& path, int seconds)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_TRUE(lines.takeLast().isEmpty()) << "the last line has a line end";
    ASSERT_EQ(lines.size(), seconds * 6);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        ASSERT_TRUE(line.endsWith('\r')) << "CR LF line ends, line " << i;
        line.chop(1);
        EXPECT_TRUE(line.startsWith(i % 6 == 0 ? "$GPRMC," : "$GSENSOR,")) << line.constData();
        const qsizetype star = line.lastIndexOf('*');
        ASSERT_EQ(star, line.size() - 3) << line.constData();
        unsigned char sum = 0;
        for (const char c : line.mid(1, star - 1))
            sum ^= static_cast<unsigned char>(c);
        bool ok = false;
        EXPECT_EQ(line.mid(star + 1).toUInt(&ok, 16), sum) << line.constData();
        EXPECT_TRUE(ok) << line.constData();
    }
}

QJsonObject ffprobeStreams(const QString& path, Result& r)
{
    r = run(QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
            QStringLiteral("stream=codec_type,codec_name,width,height,sample_rate,channels,nb_frames,avg_frame_rate"),
            QStringLiteral("-of"), QStringLiteral("json"), path});
    return QJsonDocument::fromJson(r.out).object();
}

void expectStreams(const QString& path, int width, int height, int fps, int seconds, int audioRate)
{
    Result r;
    const QJsonArray streams = ffprobeStreams(path, r)[u"streams"].toArray();
    ASSERT_EQ(r.exitCode, 0) << path.toStdString() << ": " << r.err.constData();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    ASSERT_EQ(streams.size(), 2) << path.toStdString();
    const QJsonObject video = streams[0].toObject();
    const QJsonObject audio = streams[1].toObject();
    EXPECT_EQ(video[u"codec_type"].toString(), QStringLiteral("video"));
    EXPECT_EQ(video[u"codec_name"].toString(), QStringLiteral("mjpeg"));
    EXPECT_EQ(video[u"width"].toInt(), width);
    EXPECT_EQ(video[u"height"].toInt(), height);
    EXPECT_EQ(video[u"avg_frame_rate"].toString(), QStringLiteral("%1/1").arg(fps));
    EXPECT_EQ(video[u"nb_frames"].toString(), QString::number(fps * seconds));
    EXPECT_EQ(audio[u"codec_type"].toString(), QStringLiteral("audio"));
    EXPECT_EQ(audio[u"codec_name"].toString(), QStringLiteral("pcm_s16le"));
    EXPECT_EQ(audio[u"sample_rate"].toString(), QString::number(audioRate));
    EXPECT_EQ(audio[u"channels"].toInt(), 1);
}

// The telemetry of one recording in the units the scanner compares.
struct Ends {
    bool any = false;
    qint64 firstTime = 0, lastTime = 0;
    std::int32_t firstLon = 0, firstLat = 0, lastLon = 0, lastLat = 0;
};

Ends validEnds(const CGPSInfo& info)
{
    Ends e;
    for (std::size_t i = 0; i < info.GetGPSCount(); ++i) {
        const S_GPSINFO& g = *info.GetGPSInfo(i);
        if (g.cStatus != 'A')
            continue;
        const qint64 t = fixTime(g).toSecsSinceEpoch();
        const auto lon = std::int32_t(g.dbLongitude);
        const auto lat = std::int32_t(g.dbLatitude);
        if (!e.any) {
            e.any = true;
            e.firstTime = t;
            e.firstLon = lon;
            e.firstLat = lat;
        }
        e.lastTime = t;
        e.lastLon = lon;
        e.lastLat = lat;
    }
    return e;
}

// The rule by which the player joins two recordings into one drive.
bool isAdjacent(std::int32_t lonA, std::int32_t latA, qint64 timeA, std::int32_t lonB, std::int32_t latB, qint64 timeB)
{
    return lonA > 0 && latA > 0 && timeA > 0 && lonB > 0 && latB > 0 && timeB > 0 && std::abs(lonA - lonB) <= 500
        && std::abs(latA - latB) <= 500 && std::abs(timeA - timeB) <= 15;
}

double bearingDegrees(double latA, double lonA, double latB, double lonB)
{
    constexpr double r = std::numbers::pi / 180.0;
    const double y = std::sin((lonB - lonA) * r) * std::cos(latB * r);
    const double x = std::cos(latA * r) * std::sin(latB * r) - std::sin(latA * r) * std::cos(latB * r) * std::cos((lonB - lonA) * r);
    const double d = std::atan2(y, x) / r;
    return d < 0 ? d + 360 : d;
}

// Decodes every frame to grey pixels with ffmpeg.
QByteArray decodeGreyFrames(const QString& path, Result& r)
{
    r = run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-f"),
                                          QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("gray"), QStringLiteral("-")});
    return r.out;
}

// Hue in degrees of an RGB colour.
double hueOf(int r, int g, int b)
{
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    if (hi == lo)
        return 0;
    const double d = hi - lo;
    const double h = hi == r ? std::fmod((g - b) / d, 6.0) : hi == g ? (b - r) / d + 2 : (r - g) / d + 4;
    return h < 0 ? h * 60 + 360 : h * 60;
}

// Reads the 8-cell cue strip along the bottom edge of a grey frame.
int cueOf(const char* frame, int width, int height)
{
    const int strip = std::max(4, height / 12);
    const int y = height - strip / 2;
    int code = 0;
    for (int c = 0; c < 8; ++c) {
        const int x = width * (2 * c + 1) / 16;
        code = code << 1 | (static_cast<unsigned char>(frame[y * width + x]) > 128 ? 1 : 0);
    }
    return code;
}

// The default card, written once per test program run.
class DemoCardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_card = generate({}).release(); }
    static void TearDownTestSuite()
    {
        delete s_card;
        s_card = nullptr;
    }
    void SetUp() override
    {
        ASSERT_EQ(s_card->result.exitCode, 0) << s_card->result.err.constData();
        ASSERT_FALSE(s_card->recordings().isEmpty()) << "manifest missing";
    }

    static const GeneratedCard& card() { return *s_card; }
    static std::vector<QJsonObject> recordings(const QString& kind = {})
    {
        std::vector<QJsonObject> out;
        for (const QJsonValue& v : card().recordings()) {
            if (kind.isEmpty() || v[u"kind"].toString() == kind)
                out.push_back(v.toObject());
        }
        return out;
    }

    static inline GeneratedCard* s_card = nullptr;
};

TEST_F(DemoCardTest, DefaultCardHasTwoDrivesAnEmergencyAndABrokenRecordingLaidOutLikeACamera)
{
    const std::vector<QJsonObject> all = recordings();
    ASSERT_EQ(all.size(), 7u);
    int drive1 = 0, drive2 = 0;
    std::set<QString> extensions;
    std::set<QString> described;
    const QRegularExpression recName(QStringLiteral("^REC/\\d{8}_\\d{6}_\\d{4}\\.MOV$"));
    const QRegularExpression emcName(QStringLiteral("^EMC/EMA\\d{8}_\\d{6}_\\d{4}\\.MOV$"));
    for (const QJsonObject& rec : all) {
        const QString path = rec[u"path"].toString();
        const QString kind = rec[u"kind"].toString();
        described.insert(path);
        EXPECT_TRUE((kind == u"emergency" ? emcName : recName).match(path).hasMatch()) << path.toStdString();
        EXPECT_EQ(rec[u"seconds"].toInt(), 10);
        if (kind == u"normal") {
            (rec[u"drive"].toInt() == 1 ? drive1 : drive2)++;
            // The first drive has side files, the second container telemetry.
            EXPECT_EQ(rec[u"telemetry"].toString(), rec[u"drive"].toInt() == 1 ? QStringLiteral("nmea") : QStringLiteral("container"));
        }
        if (rec[u"sideFile"].isString()) {
            const QString side = rec[u"sideFile"].toString();
            described.insert(side);
            EXPECT_EQ(QFileInfo(side).completeBaseName(), QFileInfo(path).completeBaseName());
            extensions.insert(QFileInfo(side).suffix());
        }
    }
    EXPECT_EQ(drive1, 3);
    EXPECT_EQ(drive2, 2);
    EXPECT_EQ(recordings(QStringLiteral("emergency")).size(), 1u);
    EXPECT_EQ(recordings(QStringLiteral("emergency"))[0][u"telemetry"].toString(), QStringLiteral("container"));
    ASSERT_EQ(recordings(QStringLiteral("broken")).size(), 1u);
    EXPECT_EQ(extensions, (std::set<QString>{QStringLiteral("NMEA"), QStringLiteral("nme"), QStringLiteral("txt")}));
    // The card holds only what a camera writes, and all of it is described.
    EXPECT_EQ(filesOf(card().root()), described);
}

TEST_F(DemoCardTest, MoviesAreWrittenFtypThenMdatThenMoovAndTheBrokenOneLacksMoov)
{
    for (const QJsonObject& rec : recordings()) {
        QFile file(card().path(rec[u"path"]));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.size(), rec[u"bytes"].toInteger());
        QStringList atoms;
        while (!file.atEnd()) {
            const QByteArray header = file.read(8);
            if (header.size() < 8)
                break;
            const quint32 size = quint32(uchar(header[0])) << 24 | quint32(uchar(header[1])) << 16 | quint32(uchar(header[2])) << 8 | uchar(header[3]);
            atoms << QString::fromLatin1(header.mid(4, 4));
            if (size < 8 || !file.seek(file.pos() + size - 8) || file.pos() > file.size())
                break;
        }
        const QStringList expected = rec[u"kind"].toString() == u"broken" ? QStringList{QStringLiteral("ftyp"), QStringLiteral("mdat")}
                                                                           : QStringList{QStringLiteral("ftyp"), QStringLiteral("mdat"), QStringLiteral("moov")};
        EXPECT_EQ(atoms, expected) << rec[u"path"].toString().toStdString();
    }
}

TEST_F(DemoCardTest, EveryRecordingReadsBackThroughThePlayersLoadersAsTheManifestSays)
{
    for (const QJsonObject& rec : recordings())
        expectReadsBackAsDescribed(card(), rec);
}

TEST_F(DemoCardTest, SideFilesHaveOneRmcAndFiveGSensorSentencesPerSecondWithChecksumsAndCrLf)
{
    int sideFiles = 0;
    for (const QJsonObject& rec : recordings()) {
        if (rec[u"sideFile"].isString()) {
            ++sideFiles;
            expectWellFormedSideFile(card().path(rec[u"sideFile"]), rec[u"seconds"].toInt());
        }
    }
    EXPECT_EQ(sideFiles, 3);
}

TEST_F(DemoCardTest, RecordingsOfOneDriveJoinUpAndTheTwoDrivesStayApart)
{
    std::vector<Ends> drive1, drive2;
    for (const QJsonObject& rec : recordings()) {
        if (rec[u"kind"].toString() == u"broken")
            continue;
        CGPSInfo info;
        ASSERT_TRUE(loadTelemetry(card(), rec, info));
        const Ends e = validEnds(info);
        ASSERT_TRUE(e.any) << rec[u"path"].toString().toStdString();
        (rec[u"drive"].toInt() == 1 ? drive1 : drive2).push_back(e);
    }
    ASSERT_EQ(drive1.size(), 3u);
    ASSERT_EQ(drive2.size(), 3u); // two normal recordings and the emergency one
    for (const std::vector<Ends>* drive : {&drive1, &drive2}) {
        for (std::size_t i = 1; i < drive->size(); ++i) {
            const Ends& a = (*drive)[i - 1];
            const Ends& b = (*drive)[i];
            EXPECT_TRUE(isAdjacent(a.lastLon, a.lastLat, a.lastTime, b.firstLon, b.firstLat, b.firstTime)) << "recording " << i;
        }
    }
    const Ends& end1 = drive1.back();
    const Ends& start2 = drive2.front();
    EXPECT_FALSE(isAdjacent(end1.lastLon, end1.lastLat, end1.lastTime, start2.firstLon, start2.firstLat, start2.firstTime));
    EXPECT_FALSE(isAdjacent(start2.lastLon, start2.lastLat, start2.lastTime, drive1.front().firstLon, drive1.front().firstLat,
        drive1.front().firstTime));
}

TEST_F(DemoCardTest, RouteSpeedsCoursesAndGSensorArePlausible)
{
    std::vector<double> z;
    bool bump = false;
    bool knock = false;
    for (const QJsonObject& rec : recordings()) {
        if (rec[u"kind"].toString() == u"broken")
            continue;
        const std::string name = rec[u"path"].toString().toStdString();
        CGPSInfo info;
        ASSERT_TRUE(loadTelemetry(card(), rec, info));
        const S_GPSINFO* previous = nullptr;
        for (std::size_t i = 0; i < info.GetGPSCount(); ++i) {
            const S_GPSINFO& g = *info.GetGPSInfo(i);
            if (g.cStatus != 'A')
                continue;
            EXPECT_GE(g.dbLatitude, 18193798.0) << name;
            EXPECT_LE(g.dbLatitude, 53505568.0) << name;
            EXPECT_GT(g.dbLongitude, 0.0) << name;
            EXPECT_LT(g.dbLongitude, 180e6) << name;
            EXPECT_GE(g.dbSpeed, 0.0) << name;
            EXPECT_LT(g.dbSpeed, 100.0) << name;
            // Side files carry positions to 0.2 m, enough to check that the
            // course is the direction of the movement.
            if (previous && rec[u"telemetry"].toString() == u"nmea") {
                const double lat0 = previous->dbLatitude / 1e6, lon0 = previous->dbLongitude / 1e6;
                const double lat1 = g.dbLatitude / 1e6, lon1 = g.dbLongitude / 1e6;
                const double metres = std::hypot((lat1 - lat0) * 111320.0, (lon1 - lon0) * 111320.0 * std::cos(lat0 * std::numbers::pi / 180));
                EXPECT_LT(metres, 25.0) << name;
                if (metres > 5.0) {
                    const double diff = std::remainder(bearingDegrees(lat0, lon0, lat1, lon1) - g.nAngle, 360.0);
                    EXPECT_LT(std::fabs(diff), 5.0) << name << " record " << i;
                }
            }
            previous = &g;
        }
        for (std::size_t i = 0; i < info.GetGSensorCount(); ++i) {
            const S_GSENSOR& s = *info.GetGSensor(i);
            z.push_back(s.dbZ);
            bump = bump || std::fabs(s.dbZ - 1000) >= 200;
            if (rec[u"kind"].toString() == u"emergency")
                knock = knock || std::fabs(s.dbY) >= 700 || std::fabs(s.dbZ - 1000) >= 700;
        }
    }
    ASSERT_FALSE(z.empty());
    std::nth_element(z.begin(), z.begin() + std::ptrdiff_t(z.size() / 2), z.end());
    EXPECT_NEAR(z[z.size() / 2], 1000.0, 50.0) << "gravity on Z";
    EXPECT_TRUE(bump) << "some bumps in the road";
    EXPECT_TRUE(knock) << "the emergency recording has its knock";
}

TEST_F(DemoCardTest, FfprobeReadsEveryGoodRecordingAndCallsTheBrokenOneInvalid)
{
    for (const QJsonObject& rec : recordings()) {
        const QString path = card().path(rec[u"path"]);
        if (rec[u"kind"].toString() == u"broken") {
            Result r;
            ffprobeStreams(path, r);
            EXPECT_NE(r.exitCode, 0);
            EXPECT_TRUE(r.err.contains("Invalid data found when processing input")) << r.err.constData();
        } else {
            expectStreams(path, 320, 240, 10, 10, 8000);
        }
    }
}

TEST_F(DemoCardTest, GStreamerPlaysARecordingToItsLastFrameWithoutError)
{
    const QString path = card().path(recordings(QStringLiteral("emergency"))[0][u"path"]);
    const Result r = run(QStringLiteral("gst-launch-1.0"),
        {QStringLiteral("-v"), QStringLiteral("filesrc"), QStringLiteral("location=") + path, QStringLiteral("!"), QStringLiteral("qtdemux"),
            QStringLiteral("name=d"), QStringLiteral("d.video_0"), QStringLiteral("!"), QStringLiteral("queue"), QStringLiteral("!"),
            QStringLiteral("jpegdec"), QStringLiteral("!"), QStringLiteral("fakesink"), QStringLiteral("name=v"), QStringLiteral("silent=false"),
            QStringLiteral("d.audio_0"), QStringLiteral("!"), QStringLiteral("queue"), QStringLiteral("!"), QStringLiteral("audioconvert"),
            QStringLiteral("!"), QStringLiteral("fakesink")});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_FALSE(r.out.contains("ERROR") || r.err.contains("ERROR")) << r.out.right(2000).constData() << r.err.constData();
    EXPECT_EQ(r.out.count("GstFakeSink:v: last-message = chain"), 100) << "every frame decoded";
    EXPECT_TRUE(r.out.contains("pts: 0:00:09.900000000")) << "up to the last frame";
    EXPECT_TRUE(r.out.contains("Got EOS")) << r.out.right(2000).constData();
}

TEST_F(DemoCardTest, EveryFrameShowsItsSecondInTheCueStrip)
{
    const QString path = card().path(recordings(QStringLiteral("emergency"))[0][u"path"]);
    Result r;
    const QByteArray frames = decodeGreyFrames(path, r);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    constexpr int width = 320, height = 240, fps = 10;
    ASSERT_EQ(frames.size(), qsizetype(width) * height * fps * 10);
    for (int n = 0; n < fps * 10; ++n)
        EXPECT_EQ(cueOf(frames.constData() + qsizetype(n) * width * height, width, height), n / fps) << "frame " << n;
}

TEST_F(DemoCardTest, FileTimesAndNamesAreTheRecordingStartTimes)
{
    for (const QJsonObject& rec : recordings()) {
        const QDateTime start = cameraTime(rec[u"start"]);
        // The card's file system shows the camera clock as local time.
        const QDateTime expected(start.date(), start.time(), Qt::LocalTime);
        const QString name = QFileInfo(rec[u"path"].toString()).fileName();
        EXPECT_TRUE(name.contains(start.toString(QStringLiteral("yyyyMMdd_HHmmss")))) << name.toStdString();
        EXPECT_EQ(QFileInfo(card().path(rec[u"path"])).lastModified(), expected) << name.toStdString();
        if (rec[u"sideFile"].isString()) {
            EXPECT_EQ(QFileInfo(card().path(rec[u"sideFile"])).lastModified(), expected) << name.toStdString();
        }
        const QJsonArray fixes = rec[u"fixes"].toArray();
        if (!fixes.isEmpty()) {
            EXPECT_EQ(cameraTime(fixes[0][u"time"]), start) << name.toStdString();
        }
    }
}

TEST(DemoCardGeneratorTest, SameSeedGivesIdenticalBytesWhateverTheJobCountAndAnotherSeedDiffers)
{
    const QStringList small{QStringLiteral("--seconds"), QStringLiteral("3"), QStringLiteral("--size"), QStringLiteral("96x64"),
        QStringLiteral("--fps"), QStringLiteral("4")};
    const auto a = generate(small + QStringList{QStringLiteral("--seed"), QStringLiteral("7"), QStringLiteral("--jobs"), QStringLiteral("1")});
    const auto b = generate(small + QStringList{QStringLiteral("--seed"), QStringLiteral("7"), QStringLiteral("--jobs"), QStringLiteral("2")});
    const auto c = generate(small + QStringList{QStringLiteral("--seed"), QStringLiteral("8")});
    for (const auto* card : {a.get(), b.get(), c.get()})
        ASSERT_EQ(card->result.exitCode, 0) << card->result.err.constData();

    const std::set<QString> files = filesOf(a->root());
    ASSERT_EQ(files, filesOf(b->root()));
    for (const QString& f : files) {
        const QByteArray content = test::readFile(QDir(a->root()).filePath(f));
        EXPECT_FALSE(content.isEmpty()) << f.toStdString();
        EXPECT_EQ(content, test::readFile(QDir(b->root()).filePath(f))) << f.toStdString();
    }
    EXPECT_EQ(a->manifest, b->manifest);

    // Another seed drives elsewhere.
    const QJsonObject firstA = a->recordings()[0].toObject();
    const QJsonObject firstC = c->recordings()[0].toObject();
    EXPECT_NE(firstA[u"fixes"].toArray().last()[u"lat"].toDouble(), firstC[u"fixes"].toArray().last()[u"lat"].toDouble());
    EXPECT_NE(test::readFile(a->path(firstA[u"path"])), test::readFile(c->path(firstC[u"path"])));
}

struct CardShape {
    const char* name;
    QStringList options;
    int recMovies;
    int emcMovies;
    int sideFiles;
    int width, height, fps, seconds, audioRate;
};

TEST(DemoCardGeneratorTest, OptionsShapeTheCardAndEveryShapeReadsBack)
{
    const CardShape shapes[] = {
        {"three drives, container only, 16 kHz sound, no extras",
            {QStringLiteral("--drives"), QStringLiteral("3"), QStringLiteral("--videos-per-drive"), QStringLiteral("2,1"),
                QStringLiteral("--seconds"), QStringLiteral("3"), QStringLiteral("--size"), QStringLiteral("160x96"), QStringLiteral("--fps"),
                QStringLiteral("5"), QStringLiteral("--audio-rate"), QStringLiteral("16000"), QStringLiteral("--telemetry"),
                QStringLiteral("container"), QStringLiteral("--emergency"), QStringLiteral("0"), QStringLiteral("--broken"), QStringLiteral("0"),
                QStringLiteral("--cold-start"), QStringLiteral("0")},
            4, 0, 0, 160, 96, 5, 3, 16000},
        {"one drive, side files everywhere, tiny one-frame pictures",
            {QStringLiteral("--drives"), QStringLiteral("1"), QStringLiteral("--videos-per-drive"), QStringLiteral("2"), QStringLiteral("--seconds"),
                QStringLiteral("2"), QStringLiteral("--size"), QStringLiteral("64x48"), QStringLiteral("--fps"), QStringLiteral("1"),
                QStringLiteral("--telemetry"), QStringLiteral("nmea"), QStringLiteral("--emergency"), QStringLiteral("2")},
            3, 2, 4, 64, 48, 1, 2, 8000},
    };
    for (const CardShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const auto card = generate(shape.options);
        ASSERT_EQ(card->result.exitCode, 0) << card->result.err.constData();
        int rec = 0, emc = 0, side = 0;
        for (const QString& f : filesOf(card->root())) {
            if (f.endsWith(u".MOV"))
                (f.startsWith(u"EMC/") ? emc : rec)++;
            else
                ++side;
        }
        EXPECT_EQ(rec, shape.recMovies);
        EXPECT_EQ(emc, shape.emcMovies);
        EXPECT_EQ(side, shape.sideFiles);
        EXPECT_EQ(QDir(card->root()).exists(QStringLiteral("EMC")), shape.emcMovies > 0);
        for (const QJsonValue& v : card->recordings()) {
            const QJsonObject r = v.toObject();
            expectReadsBackAsDescribed(*card, r);
            if (r[u"kind"].toString() != u"broken")
                expectStreams(card->path(r[u"path"]), shape.width, shape.height, shape.fps, shape.seconds, shape.audioRate);
        }
    }
}

// Every channel of a recording shows the same second in its cue strip; the
// channels' pictures differ (the sky's colour: blue front, orange rear,
// violet interior), so a test can tell which one it sees.
TEST(DemoCardGeneratorTest, ChannelsShareTheCueStripAndDifferInTheSky)
{
    const auto card = generate({QStringLiteral("--drives"), QStringLiteral("1"), QStringLiteral("--videos-per-drive"), QStringLiteral("1"),
                                QStringLiteral("--seconds"), QStringLiteral("3"), QStringLiteral("--fps"), QStringLiteral("2"),
                                QStringLiteral("--emergency"), QStringLiteral("0"), QStringLiteral("--broken"), QStringLiteral("0"),
                                QStringLiteral("--channels"), QStringLiteral("front,rear,interior")});
    ASSERT_EQ(card->result.exitCode, 0) << card->result.err.constData();
    ASSERT_EQ(card->recordings().size(), 1);
    const QJsonObject rec = card->recordings()[0].toObject();
    EXPECT_TRUE(rec[u"path"].toString().endsWith(u"_0001F.MOV"));
    const QJsonObject channels = rec[u"channels"].toObject();
    ASSERT_EQ(channels.keys(), (QStringList{QStringLiteral("interior"), QStringLiteral("rear")}));
    EXPECT_EQ(filesOf(card->root()).size(), 4u); // three videos and the front's side file

    constexpr int width = 320, height = 240;
    const struct {
        QString path;
        int hue; // of the top of the sky
    } views[] = {{card->path(rec[u"path"]), 218}, {card->path(channels[u"rear"]), 21}, {card->path(channels[u"interior"]), 276}};
    for (const auto& view : views) {
        SCOPED_TRACE(view.path.toStdString());
        Result r;
        const QByteArray grey = decodeGreyFrames(view.path, r);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        ASSERT_EQ(grey.size(), qsizetype(width) * height * 6);
        for (int n = 0; n < 6; ++n)
            EXPECT_EQ(cueOf(grey.constData() + qsizetype(n) * width * height, width, height), n / 2) << "frame " << n;
        const Result rgb = run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), view.path,
                                                          QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                                                          QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-")});
        ASSERT_EQ(rgb.out.size(), qsizetype(width) * height * 3) << rgb.err.constData();
        const auto* top = reinterpret_cast<const unsigned char*>(rgb.out.constData()) + (4 * width + width * 3 / 4) * 3; // right of the clock, left of the dot
        EXPECT_NEAR(hueOf(top[0], top[1], top[2]), view.hue, 12);
    }
}

TEST(DemoCardGeneratorTest, BadArgumentsAreUsageErrorsThatWriteNothing)
{
    const QStringList cases[] = {
        {},
        {QStringLiteral("--size"), QStringLiteral("320x")},
        {QStringLiteral("--size"), QStringLiteral("15x240")},
        {QStringLiteral("--size"), QStringLiteral("321x240")},
        {QStringLiteral("--fps"), QStringLiteral("0")},
        {QStringLiteral("--drives"), QStringLiteral("0")},
        {QStringLiteral("--seconds"), QStringLiteral("ten")},
        {QStringLiteral("--videos-per-drive"), QStringLiteral("3,,2")},
        {QStringLiteral("--audio-rate"), QStringLiteral("11025")},
        {QStringLiteral("--telemetry"), QStringLiteral("gpx")},
        {QStringLiteral("--start"), QStringLiteral("1999-12-31T23:59:59")},
        {QStringLiteral("--seed"), QStringLiteral("-1")},
        {QStringLiteral("--channels"), QStringLiteral("rear,front")},
        {QStringLiteral("--channels"), QStringLiteral("front,front")},
        {QStringLiteral("--channel-naming"), QStringLiteral("letters")},
        {QStringLiteral("--no-such-option")},
        {QStringLiteral("stray")},
    };
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("card"));
    for (const QStringList& extra : cases) {
        const QStringList args = extra.isEmpty() ? QStringList{} : QStringList{QStringLiteral("--out"), out} + extra;
        const Result r = run(generator(), args);
        EXPECT_EQ(r.exitCode, 2) << extra.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains("wendax-democard: ")) << r.err.constData();
        EXPECT_FALSE(QFileInfo::exists(out)) << extra.join(u' ').toStdString();
    }
    const Result help = run(generator(), {QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--videos-per-drive")) << help.out.constData();
}

TEST(DemoCardGeneratorTest, AnExistingCardIsReplacedOnlyWhenAsked)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("card"));
    const QStringList small{QStringLiteral("--out"), out, QStringLiteral("--seconds"), QStringLiteral("1"), QStringLiteral("--size"),
        QStringLiteral("32x32"), QStringLiteral("--fps"), QStringLiteral("1"), QStringLiteral("--quiet")};
    ASSERT_EQ(run(generator(), small).exitCode, 0);
    const std::set<QString> before = filesOf(out);

    const Result refused = run(generator(), small + QStringList{QStringLiteral("--drives"), QStringLiteral("1")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("--overwrite")) << refused.err.constData();
    EXPECT_EQ(filesOf(out), before);

    const Result replaced = run(generator(), small + QStringList{QStringLiteral("--drives"), QStringLiteral("1"), QStringLiteral("--overwrite")});
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err.constData();
    std::size_t movies = 0;
    for (const QString& f : filesOf(out))
        movies += f.endsWith(u".MOV") ? 1 : 0;
    EXPECT_EQ(movies, 5u) << "three recordings, the emergency and the broken one; the old second drive is gone";
}

} // namespace
