// wendax-tool page and gpx as a user runs them, on NMEA files written here;
// the GPX file is read back by the real gpsbabel.
#include "core/telemetry/gps_info.h"
#include "core/telemetry/gpx_writer.h"
#include "core/telemetry/track_merge.h"
#include "core/track_page.h"
#include "test_support.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

using wendax::test::ProcessResult;
using wendax::test::readFile;
using wendax::test::runProcess;
using wendax::test::runTool;

// Two drives' worth of NMEA files: a crosses no date, b crosses midnight into
// a new year; "gsensor-only" has no GPS record at all.
class DriveFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        a = wendax::test::writeFile(dir.path(), QStringLiteral("a&<b>.nmea"),
                                    "$GPRMC,123519,A,2230.000,N,11406.000,E,010.0,084.4,020123,,,A*00\r\n"
                                    "$GSENSOR,1,-2,3\r\n"
                                    "$GPRMC,123520,V,,,,,,,020123,,,N*00\r\n"
                                    "$GPRMC,123521,A,2230.600,N,11406.600,E,020.0,084.4,020123,,,A*00\r\n");
        noGps = wendax::test::writeFile(dir.path(), QStringLiteral("gsensor-only.NMEA"), "$GSENSOR,1,-2,3\r\n");
        b = wendax::test::writeFile(dir.path(), QStringLiteral("b.txt"),
                                    "$GPRMC,235959,A,2236.000,N,11412.000,E,000.0,000.0,311223,,,A*00\r\n"
                                    "$GPRMC,000000,A,2236.600,N,11412.600,E,100.0,000.0,010124,,,A*00\r\n");
    }

    QString out(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    QString a, noGps, b;
};

using ToolPage = DriveFiles;
using ToolGpx = DriveFiles;
using ToolPageAndGpx = DriveFiles;

} // namespace

TEST_F(ToolPage, WritesTheDrivesMergedTrackAsTheMapPage)
{
    const QString page = out("drive.html");
    const ProcessResult r = runTool({QStringLiteral("page"), page, QStringLiteral("--period"), QStringLiteral("250"), a, noGps, b});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, page.toUtf8() + '\n');
    EXPECT_TRUE(r.err.isEmpty());
    const QByteArray text = readFile(page);
    EXPECT_TRUE(text.contains("flightPlanCoordinates = [\n"
                              "new google.maps.LatLng(22.500000,114.100000),\n"
                              "new google.maps.LatLng(22.500000,114.100000),\n"
                              "new google.maps.LatLng(22.510000,114.110000),\n"
                              "new google.maps.LatLng(22.600000,114.200000),\n"
                              "new google.maps.LatLng(22.610000,114.210000)\n];\n"));
    EXPECT_TRUE(text.contains("setTimeout(\"StartTime()\",250);"));

    // The same page the player writes for these recordings as one drive.
    wendax::STrackPoints track;
    for (const QString& path : {a, noGps, b}) {
        wendax::CGPSInfo info;
        ASSERT_TRUE(info.LoadNmeaFile(path));
        wendax::AppendGpsRecords(track, info);
    }
    EXPECT_EQ(text, wendax::TrackPageText(track, 250));

    // Without --period the player's default; the option may come anywhere.
    ASSERT_EQ(runTool({QStringLiteral("page"), page, a}).exitCode, 0);
    EXPECT_TRUE(readFile(page).contains("setTimeout(\"StartTime()\",1000);"));
    ASSERT_EQ(runTool({QStringLiteral("page"), page, a, QStringLiteral("--period=65535")}).exitCode, 0);
    EXPECT_TRUE(readFile(page).contains("setTimeout(\"StartTime()\",65535);"));

    // The open page for the same drive.
    ASSERT_EQ(runTool({QStringLiteral("page"), page, QStringLiteral("--provider"), QStringLiteral("osm"),
                       QStringLiteral("--period=250"), a, noGps, b})
                  .exitCode,
              0);
    wendax::STrackPageConfig open;
    open.provider = QString::fromLatin1(wendax::kMapProviderOsm);
    EXPECT_EQ(readFile(page), wendax::TrackPageText(track, 250, open));
    ASSERT_EQ(runTool({QStringLiteral("page"), page, QStringLiteral("--provider=google"), a, noGps, b, QStringLiteral("--period=250")}).exitCode, 0);
    EXPECT_EQ(readFile(page), text);
}

TEST_F(ToolGpx, WritesValidFixesAsOneSegmentPerFile)
{
    const QString gpx = out("drive.gpx");
    const ProcessResult r = runTool({QStringLiteral("gpx"), gpx, a, noGps, b});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, gpx.toUtf8() + '\n');
    const QByteArray bytes = readFile(gpx);
    EXPECT_TRUE(bytes.contains("<name>a&amp;&lt;b&gt;</name>"));

    const QString gpxNs = QStringLiteral("http://www.topografix.com/GPX/1/1");
    const QString extNs = QStringLiteral("http://www.garmin.com/xmlschemas/TrackPointExtension/v2");
    QXmlStreamReader xml(bytes);
    QList<int> pointsPerSegment;
    QStringList names, speeds, times;
    bool rootSeen = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto local = xml.name();
        if (!rootSeen) {
            rootSeen = true;
            EXPECT_EQ(local, u"gpx");
            EXPECT_EQ(xml.namespaceUri(), gpxNs);
            EXPECT_EQ(xml.attributes().value(QLatin1String("version")), u"1.1");
        } else if (xml.namespaceUri() == extNs && local == u"speed") {
            speeds.append(xml.readElementText());
        } else if (xml.namespaceUri() != gpxNs && xml.namespaceUri() != extNs) {
            ADD_FAILURE() << "element outside the GPX namespaces: " << local.toString().toStdString();
        } else if (local == u"trkseg") {
            pointsPerSegment.append(0);
        } else if (local == u"trkpt") {
            ++pointsPerSegment.last();
        } else if (local == u"name") {
            names.append(xml.readElementText());
        } else if (local == u"time") {
            times.append(xml.readElementText());
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(pointsPerSegment, (QList<int>{2, 0, 2}));
    EXPECT_EQ(names.join(u'|').toStdString(), "a&<b>");
    EXPECT_EQ(times.join(u' ').toStdString(),
              "2023-01-02T12:35:19Z 2023-01-02T12:35:21Z 2023-12-31T23:59:59Z 2024-01-01T00:00:00Z");
    // 10 knots = 18.53 km/h = 5.147 m/s as the camera's knots are converted.
    EXPECT_EQ(speeds.join(u' ').toStdString(), "5.147 10.294 0.000 51.472");
}

TEST(GpxDocument, LeavesOutWhatGpxCannotHold)
{
    wendax::CGPSInfo info;
    for (const char* line : {
             "$GPRMC,120000,A,3000.000,N,18100.000,E,010.0,0,010124,,,A", // beyond 180 degrees east
             "$GPRMC,120001,A,3000.000,N,12000.000,E,010.0,0,300224,,,A", // 30 February
             "$GPRMC,250000,A,3000.000,N,12000.000,E,-01.0,0,010124,,,A", // hour 25, negative speed
         })
        info.ParseSentence(line, std::strlen(line));
    ASSERT_EQ(info.GetGPSCount(), 3u);
    const QByteArray doc = wendax::GpxDocument({&info}, QString());
    EXPECT_EQ(doc.count("<trkpt"), 2);
    EXPECT_FALSE(doc.contains("<time>"));
    EXPECT_EQ(doc.count("<desc>"), 1);
    EXPECT_EQ(doc.count("<gpxtpx:speed>"), 1);
    EXPECT_FALSE(doc.contains("<name>"));
}

TEST_F(ToolGpx, GpsbabelReadsBackTheSamePoints)
{
    const QString gpsbabel = QStandardPaths::findExecutable(QStringLiteral("gpsbabel"));
    ASSERT_FALSE(gpsbabel.isEmpty()) << "gpsbabel is a test dependency (scripts/install-deps.sh)";
    const QString gpx = out("drive.gpx");
    ASSERT_EQ(runTool({QStringLiteral("gpx"), gpx, a, noGps, b}).exitCode, 0);

    const ProcessResult r = runProcess(gpsbabel, {QStringLiteral("-t"), QStringLiteral("-i"), QStringLiteral("gpx"), QStringLiteral("-f"),
                                 gpx, QStringLiteral("-o"), QStringLiteral("unicsv,utc=0"), QStringLiteral("-F"),
                                 QStringLiteral("-")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QList<QByteArray> lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 5) << r.out.toStdString();
    const QList<QByteArray> header = lines.takeFirst().trimmed().split(',');
    const auto column = [&](const char* name) {
        const qsizetype i = header.indexOf(QByteArray(name));
        EXPECT_GE(i, 0) << name;
        return i;
    };
    const qsizetype lat = column("Latitude"), lon = column("Longitude"), notes = column("Notes"),
                    date = column("Date"), time = column("Time");
    const struct {
        double lat, lon;
        const char* speed;
        const char* date;
        const char* time;
    } expected[] = {
        {22.5, 114.1, "18.53 km/h", "2023/01/02", "12:35:19"},
        {22.51, 114.11, "37.06 km/h", "2023/01/02", "12:35:21"},
        {22.6, 114.2, "0.00 km/h", "2023/12/31", "23:59:59"},
        {22.61, 114.21, "185.30 km/h", "2024/01/01", "00:00:00"},
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        const QList<QByteArray> f = lines[i].trimmed().split(',');
        ASSERT_EQ(f.size(), header.size());
        EXPECT_NEAR(f[lat].toDouble(), expected[i].lat, 1e-6);
        EXPECT_NEAR(f[lon].toDouble(), expected[i].lon, 1e-6);
        EXPECT_EQ(f[notes], '"' + QByteArray(expected[i].speed) + '"');
        EXPECT_EQ(f[date], expected[i].date);
        EXPECT_EQ(f[time], expected[i].time);
    }
}

TEST_F(ToolPageAndGpx, ReportUsageAndInputErrors)
{
    const QString empty = wendax::test::writeFile(dir.path(), QStringLiteral("empty.nmea"), {});
    const QString missing = out("missing.MOV");
    const QString result = out("result");
    const QString noFolder = out("no/such/folder/result");
    const QByteArray aBefore = readFile(a);
    const struct {
        QStringList args;
        int exitCode;
    } cases[] = {
        {{QStringLiteral("page")}, 2},
        {{QStringLiteral("page"), result}, 2},
        {{QStringLiteral("page"), result, QStringLiteral("--period")}, 2},
        {{QStringLiteral("page"), result, QStringLiteral("--period"), QStringLiteral("0"), a}, 2},
        {{QStringLiteral("page"), result, QStringLiteral("--period"), QStringLiteral("65536"), a}, 2},
        {{QStringLiteral("page"), result, QStringLiteral("--period=1s"), a}, 2},
        {{QStringLiteral("page"), result, QStringLiteral("--zoom"), a}, 2},
        {{QStringLiteral("page"), result, a, QStringLiteral("--provider")}, 2},
        {{QStringLiteral("page"), result, QStringLiteral("--provider=bing"), a}, 2},
        {{QStringLiteral("page"), a, a}, 2},
        {{QStringLiteral("page"), result, a, missing}, 1},
        {{QStringLiteral("page"), result, empty}, 1},
        {{QStringLiteral("page"), noFolder, a}, 1},
        {{QStringLiteral("gpx")}, 2},
        {{QStringLiteral("gpx"), result}, 2},
        {{QStringLiteral("gpx"), result, QStringLiteral("--speed"), a}, 2},
        {{QStringLiteral("gpx"), b, a, b}, 2},
        {{QStringLiteral("gpx"), result, missing}, 1},
        {{QStringLiteral("gpx"), result, a, empty}, 1},
        {{QStringLiteral("gpx"), noFolder, a}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ProcessResult r = runTool(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(result)); // nothing written on any error
    }
    EXPECT_EQ(readFile(a), aBefore);

    const ProcessResult help = runTool({QStringLiteral("--help")});
    EXPECT_TRUE(help.out.contains("page OUT.html [--period MS] [--provider google|osm] FILE..."));
    EXPECT_TRUE(help.out.contains("gpx OUT.gpx FILE..."));
}

// ---------------------------------------------------------------- hostile outputs and inputs

namespace {

QString makeFifo(const QTemporaryDir& dir, const char* name)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    return path;
}

} // namespace

TEST_F(ToolPageAndGpx, OutputsOntoNodesAreRefusedAndTheNodesStay)
{
    // A device node with the numbers of /dev/null: what a mistyped OUT could
    // name in /dev when run as root.
    const QString device = out("device");
    const bool haveDevice = ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    QStringList nodes{makeFifo(dir, "fifo")};
    if (haveDevice)
        nodes << device;
    for (const QString& node : nodes) {
        for (const char* command : {"gpx", "page"}) {
            const ProcessResult r = runTool({QString::fromLatin1(command), node, a});
            EXPECT_EQ(r.exitCode, 1) << command << " " << node.toStdString();
            EXPECT_TRUE(r.err.contains("not a regular file")) << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty());
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(node).constData(), &st), 0);
            EXPECT_FALSE(S_ISREG(st.st_mode)) << "the node was replaced by a file";
        }
    }
}

TEST_F(ToolPageAndGpx, InputsThatAreNotFilesAreRefusedAtOnce)
{
    // A FIFO without a writer would block a reader for ever; runTool's limit
    // is far above what an immediate refusal takes, so a hang shows as -1.
    const QString fifo = makeFifo(dir, "drive.nmea");
    const QList<QStringList> runs = {
        {QStringLiteral("telemetry"), fifo},
        {QStringLiteral("gpx"), out("x.gpx"), a, fifo},
        {QStringLiteral("page"), out("x.html"), fifo},
        {QStringLiteral("id"), fifo},
        {QStringLiteral("telemetry"), QStringLiteral("/dev/zero")},
        {QStringLiteral("gpx"), out("y.gpx"), QStringLiteral("/dev/zero")},
    };
    for (const QStringList& args : runs) {
        const ProcessResult r = wendax::test::runProcess(wendax::test::binDir() + QStringLiteral("/wendax-tool"), args, 20000);
        EXPECT_EQ(r.exitCode, 1) << args.join(u' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(out("x.gpx")));
    EXPECT_FALSE(QFileInfo::exists(out("x.html")));
}

TEST_F(ToolPageAndGpx, AFullDiskFailsWithOneLineAndKeepsTheOldOutput)
{
    const QString gpx = out("old.gpx");
    wendax::test::writeFile(dir.path(), QStringLiteral("old.gpx"), "old");
    ProcessResult r;
    {
        const wendax::test::FileSizeLimit limit(100); // the child inherits the cap
        r = runTool({QStringLiteral("gpx"), gpx, a, b});
    }
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("old.gpx")) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(readFile(gpx), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".part")), QStringList());

    wendax::test::SmallDisk disk(8);
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a RAM disk here";
    wendax::test::writeFile(disk.Path(), QStringLiteral("filler"), QByteArray(5000, 'f')); // both pages taken
    const ProcessResult onDisk = runTool({QStringLiteral("page"), disk.FilePath(QStringLiteral("t.html")), a, b});
    EXPECT_EQ(onDisk.exitCode, 1) << onDisk.err.toStdString();
    EXPECT_TRUE(onDisk.err.contains("No space left")) << onDisk.err.toStdString();
    EXPECT_EQ(QDir(disk.Path()).entryList(QDir::Hidden | QDir::Files), QStringList{QStringLiteral("filler")});
}
