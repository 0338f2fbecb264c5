// wendax-tool as a user runs it: a real process, its stdout, stderr and exit code.
#include "core/files/file_name.h"
#include "test_support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

using wendax::test::ProcessResult;
using wendax::test::runTool;

QJsonObject parseJson(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}

} // namespace

TEST(ToolTelemetry, PrintsValidJsonForEveryRealWorldFile)
{
    const QDir dir(wendax::test::realDataDir());
    const QStringList files = dir.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    int checked = 0;
    for (const QString& name : files) {
        if (name.endsWith(u".md"))
            continue;
        SCOPED_TRACE(name.toStdString());
        const ProcessResult run = runTool({QStringLiteral("telemetry"), dir.filePath(name)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QJsonObject doc = parseJson(run.out);
        // The reader that knows the file says so.
        const QString source = name.startsWith(u"dashcamigo_novatek") ? QStringLiteral("novatek")
            : name.startsWith(u"gopro")                               ? QStringLiteral("gpmf")
                                                                        : QStringLiteral("nmea");
        EXPECT_EQ(doc.value(u"source").toString(), source);
        EXPECT_TRUE(doc.value(u"gps").isArray());
        EXPECT_TRUE(doc.value(u"gsensor").isArray());
        ++checked;
    }
    EXPECT_EQ(checked, 25);
}

TEST(ToolTelemetry, WritesTheRecordFieldsExactly)
{
    QTemporaryDir dir;
    const QString path = wendax::test::writeFile(dir.path(), QStringLiteral("a.txt"),
        "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n$GSENSOR,1,-2,3\r\n$GPRMC,,V,,,,,,,,,,N*53\r\n");
    const ProcessResult run = runTool({QStringLiteral("telemetry"), path});
    ASSERT_EQ(run.exitCode, 0);
    const QJsonObject doc = parseJson(run.out);
    EXPECT_EQ(doc.keys(), (QStringList{QStringLiteral("gps"), QStringLiteral("gsensor"), QStringLiteral("marker"), QStringLiteral("source")}));
    const QJsonArray gps = doc.value(u"gps").toArray();
    ASSERT_EQ(gps.size(), 2);
    const QJsonObject fix = gps[0].toObject();
    EXPECT_EQ(fix.value(u"time").toString(), u"2094-03-23 12:35:19");
    EXPECT_EQ(fix.value(u"status").toString(), u"A");
    EXPECT_EQ(fix.value(u"ew").toString(), u"E");
    EXPECT_EQ(fix.value(u"lat").toDouble(), ((7 * 60 + 0.038 * 60) / 3600 + 48) * 1000000.0); // round trip
    EXPECT_EQ(fix.value(u"angle").toInt(), 84);
    EXPECT_EQ(fix.keys().size(), 14);
    const QJsonObject empty = gps[1].toObject();
    EXPECT_EQ(empty.value(u"ns").toString(), QString());
    EXPECT_EQ(empty.value(u"time").toString(), u"2000-00-00 00:00:00");
    EXPECT_EQ(doc.value(u"gsensor").toArray()[0].toArray(), (QJsonArray{1, -2, 3}));
}

TEST(ToolTelemetry, NonFiniteNumbersBecomeNull)
{
    // A GPS block in a top-level atom whose latitude is a NaN float.
    QByteArray block(96, '\0');
    block.replace(0, 4, "GPS ");
    for (const auto& [at, v] : {std::pair{40, 12}, {44, 30}, {48, 5}, {52, 26}, {56, 4}, {60, 6}})
        block[at] = char(v);
    block.replace(64, 3, "ANE");
    block.replace(68, 4, QByteArray("\x00\x00\xc0\x7f", 4)); // quiet NaN, little-endian
    QTemporaryDir dir;
    const QString path = wendax::test::writeFile(dir.path(), QStringLiteral("nan.mp4"), QByteArray("\x00\x00\x00\x68" "free", 8) + block);
    const ProcessResult run = runTool({QStringLiteral("telemetry"), path});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains("\"lat\":null"));
    EXPECT_FALSE(run.out.contains("nan"));
    EXPECT_EQ(parseJson(run.out).value(u"source").toString(), u"novatek");
}

TEST(ToolExitCodes, ReportUsageAndInputErrors)
{
    QTemporaryDir dir;
    const QString empty = wendax::test::writeFile(dir.path(), QStringLiteral("empty.nmea"), {});
    const struct {
        QStringList args;
        int exitCode;
    } cases[] = {
        {{}, 2},
        {{QStringLiteral("frobnicate")}, 2},
        {{QStringLiteral("telemetry")}, 2},
        {{QStringLiteral("telemetry"), empty, empty}, 2},
        {{QStringLiteral("telemetry"), empty}, 1},
        {{QStringLiteral("telemetry"), dir.filePath(QStringLiteral("missing.MOV"))}, 1},
        {{QStringLiteral("id"), dir.filePath(QStringLiteral("missing.MOV"))}, 1},
        {{QStringLiteral("id"), dir.path()}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ProcessResult run = runTool(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(run.err.isEmpty());
        EXPECT_EQ(run.err.count('\n'), c.args.isEmpty() ? run.err.count('\n') : 1); // one line, except the usage text
    }
    const ProcessResult help = runTool({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("telemetry FILE"));
    EXPECT_TRUE(help.out.contains("id FILE"));
}

TEST(ToolId, PrintsTheIdentifier)
{
    QTemporaryDir dir;
    // "abc" in text mode: the CR before LF is dropped, and 0x1A ends the data.
    const QString path = wendax::test::writeFile(dir.path(), QStringLiteral("v.MOV"), QByteArray("ab\r\nc\x1a" "ignored"));
    const ProcessResult run = runTool({QStringLiteral("id"), path});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QByteArray("d9ba2c08d8c6b968260a0412469612e4\n")); // md5 of "ab\nc"
}

TEST(ToolId, ReadsAFileWhoseNameIsNotText)
{
    // The name reaches the tool byte for byte through find, as from a shell;
    // QProcess would turn the stray byte into text first.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("card"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray name = wendax::EncodeFileName(folder) + "/v\xff.MOV";
    QFile file;
    ASSERT_TRUE(wendax::OpenFile(file, wendax::DecodeFileName(name), QIODevice::WriteOnly));
    file.write("ab\r\nc");
    file.close();
    // Qt's removal would look for the name as text and leave the file behind.
    const auto removeByBytes = qScopeGuard([&name] { ::unlink(name.constData()); });
    const ProcessResult run = wendax::test::runProcess(
        QStringLiteral("find"), {folder, QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-exec"),
                                 wendax::test::binDir() + QStringLiteral("/wendax-tool"), QStringLiteral("id"),
                                 QStringLiteral("{}"), QStringLiteral("+")});
    EXPECT_EQ(run.err, QByteArray());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QByteArray("d9ba2c08d8c6b968260a0412469612e4\n")); // md5 of "ab\nc"
}

TEST(ToolSnapshot, TakesAndPrintsANameThatIsNotTextByItsBytes)
{
    QTemporaryDir dir;
    const ProcessResult made = wendax::test::runProcess(wendax::test::binDir() + QStringLiteral("/wendax-democard"),
        {QStringLiteral("--out"), dir.path(), QStringLiteral("--drives"), QStringLiteral("1"),
         QStringLiteral("--videos-per-drive"), QStringLiteral("1"), QStringLiteral("--seconds"), QStringLiteral("2"),
         QStringLiteral("--size"), QStringLiteral("160x120"), QStringLiteral("--fps"), QStringLiteral("5"),
         QStringLiteral("--emergency"), QStringLiteral("0"), QStringLiteral("--broken"), QStringLiteral("0")});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const QDir rec(dir.filePath(QStringLiteral("REC")));
    const QStringList videos = rec.entryList({QStringLiteral("*.MOV")}, QDir::Files);
    ASSERT_EQ(videos.size(), 1);
    const QString folder = dir.filePath(QStringLiteral("card"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray name = wendax::EncodeFileName(folder) + "/v\xff.MOV";
    const QByteArray still = wendax::EncodeFileName(dir.path()) + "/stills/v\xff_00001000.jpg";
    const auto removeByBytes = qScopeGuard([&] {
        ::unlink(name.constData());
        ::unlink(still.constData());
    });
    ASSERT_EQ(::rename(wendax::EncodeFileName(rec.filePath(videos[0])).constData(), name.constData()), 0);

    const ProcessResult run = wendax::test::runProcess(
        QStringLiteral("find"),
        {folder, QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-exec"),
         wendax::test::binDir() + QStringLiteral("/wendax-tool"), QStringLiteral("snapshot"), QStringLiteral("--at"),
         QStringLiteral("1"), QStringLiteral("--snapshot-folder"), dir.filePath(QStringLiteral("stills")),
         QStringLiteral("{}"), QStringLiteral("+")});
    EXPECT_EQ(run.err, QByteArray());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, still + '\n');
    EXPECT_EQ(::access(still.constData(), R_OK), 0);
}
