// wendax-tool scan on a generated camera card: the catalog as the player builds it.
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

struct ScanRun {
    int exitCode = -1;
    QJsonObject doc;
    QByteArray err;
};

ScanRun runScan(const QStringList& args)
{
    const wendax::test::ProcessResult r = wendax::test::runTool(QStringList{QStringLiteral("scan")} + args);
    return {r.exitCode, QJsonDocument::fromJson(r.out).object(), r.err};
}

class ToolScan : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_card = new QTemporaryDir;
        const auto made = wendax::test::runProcess(wendax::test::binDir() + QStringLiteral("/wendax-democard"),
            {QStringLiteral("--out"), s_card->path(), QStringLiteral("--seconds"), QStringLiteral("4"), QStringLiteral("--size"),
             QStringLiteral("64x48"), QStringLiteral("--fps"), QStringLiteral("2")});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete s_card;
        s_card = nullptr;
    }
    static QTemporaryDir* s_card;
};

QTemporaryDir* ToolScan::s_card = nullptr;

} // namespace

TEST_F(ToolScan, CataloguesTheDemoCard)
{
    const ScanRun run = runScan({s_card->path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject& doc = run.doc;
    EXPECT_EQ(doc.keys(), (QStringList{QStringLiteral("channelFiles"), QStringLiteral("count"), QStringLiteral("root"),
                                       QStringLiteral("segments"), QStringLiteral("videos")}));
    EXPECT_EQ(doc.value(u"channelFiles").toInt(-1), 0);
    const QJsonArray videos = doc.value(u"videos").toArray();
    // Default card: 3 + 2 recordings in REC, one emergency recording; the broken one is left out.
    EXPECT_EQ(doc.value(u"count").toInt(), 6);
    ASSERT_EQ(videos.size(), 6);
    qint64 previous = 0;
    int emergency = 0;
    for (const QJsonValue& v : videos) {
        const QJsonObject video = v.toObject();
        EXPECT_EQ(video.keys().size(), 11);
        EXPECT_EQ(video.value(u"channels"), QJsonObject()); // one camera
        EXPECT_TRUE(QFileInfo::exists(video.value(u"path").toString()));
        EXPECT_EQ(video.value(u"id").toString().size(), 32);
        EXPECT_GE(qint64(video.value(u"lastWrite").toDouble()), previous); // sorted by time
        previous = qint64(video.value(u"lastWrite").toDouble());
        emergency += video.value(u"emergency").toBool();
    }
    EXPECT_EQ(emergency, 1);
    // The first drive has side files and forms one segment of three videos, in time order.
    const QJsonArray segments = doc.value(u"segments").toArray();
    ASSERT_FALSE(segments.isEmpty());
    const QJsonObject first = segments[0].toObject();
    EXPECT_EQ(first.value(u"videos").toArray(), (QJsonArray{0, 1, 2}));
    EXPECT_GT(first.value(u"tEnd").toInt(), first.value(u"tStart").toInt());
    EXPECT_GT(first.value(u"startLat").toInt(), 0);
    EXPECT_EQ(first.value(u"title").toString(), QString()); // no --titles
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(videos[i].toObject().value(u"segment").toInt(-1), 0);
        EXPECT_EQ(videos[i].toObject().value(u"gpsCount").toInt(), 4);
    }
}

// Cards of cameras with two and three channels, each naming: one video per
// recording, naming its other channels' files by kind.
TEST(ToolScanChannels, EachNamingGivesOneVideoWithItsChannels)
{
    const struct {
        const char* channels;
        const char* naming;
        QStringList kinds;
    } cases[] = {
        {"front,rear", "suffix", {QStringLiteral("rear")}},
        {"front,rear,interior", "kind", {QStringLiteral("interior"), QStringLiteral("rear")}},
        {"front,rear,interior", "folders", {QStringLiteral("interior"), QStringLiteral("rear")}},
        {"front,rear", "dash", {QStringLiteral("rear")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.channels) + " " + c.naming);
        QTemporaryDir card;
        const auto made = wendax::test::runProcess(wendax::test::binDir() + QStringLiteral("/wendax-democard"),
            {QStringLiteral("--out"), card.path(), QStringLiteral("--seconds"), QStringLiteral("2"), QStringLiteral("--size"),
             QStringLiteral("32x24"), QStringLiteral("--fps"), QStringLiteral("1"), QStringLiteral("--channels"),
             QString::fromLatin1(c.channels), QStringLiteral("--channel-naming"), QString::fromLatin1(c.naming),
             QStringLiteral("--manifest"), card.filePath(QStringLiteral("manifest.json"))});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        QFile manifestFile(card.filePath(QStringLiteral("manifest.json")));
        ASSERT_TRUE(manifestFile.open(QIODevice::ReadOnly));
        std::map<QString, QJsonObject> planned; // main path → its channels
        for (const QJsonValue& r : QJsonDocument::fromJson(manifestFile.readAll()).object().value(u"recordings").toArray())
            if (r[u"kind"].toString() != u"broken")
                planned[QDir(card.path()).filePath(r[u"path"].toString())] = r[u"channels"].toObject();

        const ScanRun run = runScan({card.path()});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QJsonArray videos = run.doc.value(u"videos").toArray();
        ASSERT_EQ(videos.size(), qsizetype(planned.size()));
        EXPECT_EQ(run.doc.value(u"channelFiles").toInt(), int(planned.size() * std::size_t(c.kinds.size())));
        for (const QJsonValue& v : videos) {
            const QString path = v[u"path"].toString();
            ASSERT_TRUE(planned.count(path)) << path.toStdString();
            const QJsonObject channels = v[u"channels"].toObject();
            EXPECT_EQ(channels.keys(), c.kinds);
            for (const QString& kind : c.kinds)
                EXPECT_EQ(channels.value(kind).toString(), QDir(card.path()).filePath(planned[path].value(kind).toString()));
        }
        // The first drive's side files belong to the front files and still count.
        EXPECT_EQ(videos[0][u"gpsCount"].toInt(), 2);
    }
}

TEST_F(ToolScan, SnapshotFolderOptionAndErrors)
{
    // A snapshot folder that does not exist simply holds no snapshots.
    const ScanRun run = runScan({s_card->path(), QStringLiteral("--snapshot-folder"), QStringLiteral("/nonexistent/snaps")});
    ASSERT_EQ(run.exitCode, 0);
    for (const QJsonValue& v : run.doc.value(u"videos").toArray())
        EXPECT_TRUE(v.toObject().value(u"snapshots").toArray().isEmpty());

    EXPECT_EQ(runScan({s_card->filePath(QStringLiteral("missing"))}).exitCode, 1);
    EXPECT_EQ(runScan({}).exitCode, 2);
    EXPECT_EQ(runScan({s_card->path(), QStringLiteral("--bogus")}).exitCode, 2);
    EXPECT_EQ(runScan({s_card->path(), QStringLiteral("--snapshot-folder")}).exitCode, 2);
}

TEST_F(ToolScan, SnapshotCommandWritesAStillAndNeverOverwrites)
{
    QTemporaryDir out;
    const QString video = QDir(s_card->path()).filePath(QStringLiteral("REC/") +
        QDir(s_card->filePath(QStringLiteral("REC"))).entryList({QStringLiteral("*.MOV")}, QDir::Files, QDir::Name).front());
    const QStringList args = {QStringLiteral("snapshot"), video, QStringLiteral("--at"), QStringLiteral("1.5"),
                              QStringLiteral("--snapshot-folder"), out.path()};
    const auto first = wendax::test::runTool(args);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const QString path = QString::fromUtf8(first.out).trimmed();
    EXPECT_TRUE(path.endsWith(u"_00001500.jpg")) << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));
    const auto second = wendax::test::runTool(args);
    ASSERT_EQ(second.exitCode, 0);
    EXPECT_TRUE(QString::fromUtf8(second.out).trimmed().endsWith(u"_00001500(2).jpg"));
    EXPECT_EQ(wendax::test::runTool({QStringLiteral("snapshot"), video}).exitCode, 2);
}

// A card mounted read-only: the same catalogue as from the writable card, and
// nothing on either changes. Needs a private mount namespace (root in a
// container or on the machine); skipped where the system refuses one.
TEST_F(ToolScan, ReadOnlyCardScansLikeAWritableOne)
{
    const auto tree = [&] {
        QStringList entries;
        QDirIterator it(s_card->path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo f(it.next());
            entries << f.filePath() + u' ' + QString::number(f.size()) + u' ' + f.lastModified().toString(Qt::ISODateWithMs);
        }
        entries.sort();
        return entries;
    };
    const QStringList before = tree();
    const ScanRun writable = runScan({s_card->path()});
    ASSERT_EQ(writable.exitCode, 0) << writable.err.toStdString();

    if (wendax::test::runProcess(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")}).exitCode != 0)
        GTEST_SKIP() << "no private mount namespace for this user";
    QTemporaryDir mountPoint;
    const wendax::test::ProcessResult ro = wendax::test::runProcess(QStringLiteral("unshare"),
        {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
         QStringLiteral("mount --bind \"$1\" \"$2\" && mount -o remount,bind,ro \"$2\" || exit 99; touch \"$2/probe\" 2>/dev/null && exit 98; exec \"$3\" scan \"$2\""),
         QStringLiteral("sh"), s_card->path(), mountPoint.path(), wendax::test::binDir() + QStringLiteral("/wendax-tool")});
    if (ro.exitCode == 99 || ro.exitCode == -1)
        GTEST_SKIP() << "no private read-only mount here: " << ro.err.toStdString();
    ASSERT_NE(ro.exitCode, 98) << "the mount was writable";
    ASSERT_EQ(ro.exitCode, 0) << ro.err.toStdString();

    QByteArray fromReadOnly = ro.out;
    fromReadOnly.replace(QFile::encodeName(mountPoint.path()), QFile::encodeName(s_card->path()));
    EXPECT_EQ(QJsonDocument::fromJson(fromReadOnly).object(), writable.doc);
    EXPECT_EQ(writable.doc.value(u"count").toInt(), 6);
    EXPECT_EQ(tree(), before);
}
