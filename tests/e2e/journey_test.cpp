// A driver's journeys through the real player on a demo card, driven by real
// key presses and clicks: the first start, watching a drive to its end, a
// snapshot, and a card whose recordings cannot all play. What the program did
// is read from its hub trace, the files it wrote and its window; the key
// moments are kept as screenshots in <build>/test-artefacts/journeys/.

#include "e2e/journey_fixture.h"
#include "http_test_server.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QRect>
#include <algorithm>
#include <cstdio>

namespace wendax {
namespace {

// The catalogue of the card as wendax-tool gives it: video paths in list
// order, and how many videos each drive has.
struct SCatalogue {
    QStringList videos;
    QList<int> drives;
};

SCatalogue catalogueOf(const QString& card, const QString& configRoot)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configRoot + QStringLiteral("/tool-config"));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), configRoot + QStringLiteral("/tool-etc-xdg"));
    tool.setProcessEnvironment(env);
    tool.start(test::binDir() + QStringLiteral("/wendax-tool"), {QStringLiteral("scan"), card});
    tool.waitForFinished(300000);
    const QJsonObject doc = QJsonDocument::fromJson(tool.readAllStandardOutput()).object();
    SCatalogue c;
    for (const QJsonValue& v : doc.value(u"videos").toArray())
        c.videos << v.toObject().value(u"path").toString();
    for (const QJsonValue& s : doc.value(u"segments").toArray())
        c.drives << s.toObject().value(u"videos").toArray().size();
    return c;
}

// The NMEA side file beside a recording.
QString sideFileOf(const QString& video)
{
    const QFileInfo info(video);
    return info.path() + u'/' + info.completeBaseName() + QStringLiteral(".NMEA");
}

// The first recording of the list whose telemetry comes from a side file, or -1.
int firstWithSideFile(const SCatalogue& c)
{
    for (int i = 0; i < c.videos.size(); ++i)
        if (QFile::exists(sideFileOf(c.videos.at(i))))
            return i;
    return -1;
}

class Journey : public test::JourneyFixture {
protected:
    // The list starts 48 pixels down the play list pane, at the window's top
    // left; each drive has a 1-pixel spacer row, then 66-pixel video rows.
    static QPoint videoRow(const SCatalogue& c, int index)
    {
        int y = 48, seen = 0;
        for (int count : c.drives) {
            y += 1;
            if (index < seen + count)
                return {100, y + (index - seen) * 66 + 33};
            y += count * 66;
            seen += count;
        }
        return {};
    }

    // Waits for the recordings list of the first scan and returns the log
    // position after it.
    qsizetype waitForList(int videos)
    {
        const auto m = waitForLog(QStringLiteral("recordings list: %1 videos").arg(videos), 120000);
        EXPECT_TRUE(m.hasMatch()) << readLog().toStdString();
        return m.hasMatch() ? m.capturedEnd() : 0;
    }

    // Waits for the frame to be asked to open `path`; the log position after it.
    qsizetype waitForOpen(const QString& path, qsizetype from = 0, int timeoutMs = 60000)
    {
        const auto m = waitForLog(QStringLiteral("message 2030 lParam=0 video=") + QRegularExpression::escape(path),
                                  timeoutMs, from);
        EXPECT_TRUE(m.hasMatch()) << "not opened: " << path.toStdString() << "\n" << readLog().mid(from).toStdString();
        return m.hasMatch() ? m.capturedEnd() : from;
    }

    // M pressed twice (muted, then not): once both answers are in the log,
    // everything the player had queued before them has run. The log
    // position after them.
    qsizetype settled(qsizetype from)
    {
        key(QStringLiteral("m"));
        key(QStringLiteral("m"));
        const auto m = waitForLog(QStringLiteral("key M : [^\\n]*mute=1[\\s\\S]*key M : [^\\n]*mute=0"), 30000, from);
        EXPECT_TRUE(m.hasMatch()) << readLog().mid(from).toStdString();
        return m.hasMatch() ? m.capturedEnd() : from;
    }

    QString tempFolder() const
    {
        const QDir tmp(m_root.filePath(QStringLiteral("tmp")));
        return tmp.filePath(tmp.entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0));
    }
};

TEST_F(Journey, FirstStartListsTheDrivesInScanOrderAndPlaysNothingUntilARowIsChosen)
{
    const SCatalogue c = catalogueOf(m_card, m_root.path());
    ASSERT_EQ(c.videos.size(), 6); // the broken recording is not listed
    startOnCard();
    const qsizetype listed = waitForList(int(c.videos.size()));
    screenshot(QStringLiteral("list"));
    const qsizetype quiet = settled(listed);
    EXPECT_FALSE(readLog().mid(listed, quiet - listed).contains(QStringLiteral(" video="))) << "something opened by itself";

    // A click on the first row, then the arrow key down the list: the rows
    // come in the order of the catalogue, spacers skipped.
    click(videoRow(c, 0).x(), videoRow(c, 0).y());
    qsizetype at = waitForOpen(c.videos.at(0), listed);
    for (int i = 1; i < c.videos.size(); ++i) {
        key(QStringLiteral("Down"));
        at = waitForOpen(c.videos.at(i), at);
    }
    screenshot(QStringLiteral("last-row"));
}

class WatchingJourney : public Journey, public ::testing::WithParamInterface<int> {};

TEST_P(WatchingJourney, TheListPlaysToItsEndRecordingAfterRecordingWithTheMarkerMovingOn)
{
    // Both renderers: AutoRender 0 builds the pipeline by hand first, 1 lets
    // the automatic build go first.
    QDir().mkpath(m_root.filePath(QStringLiteral("config/ZELMORINC")));
    settings().setValue(QStringLiteral("AutoRender"), GetParam());
    const SCatalogue c = catalogueOf(m_card, m_root.path());
    ASSERT_EQ(c.videos.size(), 6);
    startOnCard();
    const qsizetype listed = waitForList(int(c.videos.size()));
    click(videoRow(c, 0).x(), videoRow(c, 0).y());
    qsizetype at = waitForOpen(c.videos.at(0), listed);

    // The page's position file follows the play position through the drive's
    // merged track (the map itself shows "NO Internet" here: no network).
    const auto tick = waitForLog(QStringLiteral("message 2032 lParam=2"), 60000, at);
    ASSERT_TRUE(tick.hasMatch()) << readLog().mid(at).toStdString();
    const QString positionFile = QDir(tempFolder()).filePath(QStringLiteral("GMaplatlng.txt"));
    const auto readPosition = [&] { return QString::fromLatin1(test::readFile(positionFile, "-1")).trimmed().toInt(); };
    const int early = readPosition();
    screenshot(QStringLiteral("playing"));

    // Each recording's end asks for the next row, which opens by itself.
    for (int i = 1; i < c.videos.size(); ++i) {
        const auto next = waitForLog(QStringLiteral("message 2029 lParam=1"), 60000, at);
        ASSERT_TRUE(next.hasMatch()) << readLog().mid(at).toStdString();
        at = waitForOpen(c.videos.at(i), next.capturedEnd());
        if (i == 1) {
            // Same drive: the marker goes on from where the first recording ended.
            ASSERT_TRUE(waitForLog(QStringLiteral("message 2032 lParam=1"), 60000, at).hasMatch());
            test::waitFor([&] { return readPosition() > early; }, 10000);
            EXPECT_GT(readPosition(), early);
            screenshot(QStringLiteral("second-recording"));
        }
    }

    // After the last row nothing follows: the panel stays at the end.
    const auto last = waitForLog(QStringLiteral("message 2029 lParam=1"), 60000, at);
    ASSERT_TRUE(last.hasMatch()) << readLog().mid(at).toStdString();
    const qsizetype quiet = settled(last.capturedEnd());
    EXPECT_FALSE(readLog().mid(last.capturedEnd(), quiet - last.capturedEnd()).contains(QStringLiteral(" video=")));
    EXPECT_EQ(m_player->state(), QProcess::Running);
    screenshot(QStringLiteral("end"));
}

INSTANTIATE_TEST_SUITE_P(BothRenderers, WatchingJourney, ::testing::Values(0, 1));

TEST_F(Journey, TheMapShowsTheDriveFromALocalTileHost)
{
    // The open map page with its tiles from a server on this machine: the
    // connection check passes and the page of the drive is written and shown.
    test::HttpTestServer tiles;
    ASSERT_NE(tiles.port(), 0);
    tiles.setReply(test::HttpTestServer::response(404, "no tile"));
    QDir().mkpath(m_root.filePath(QStringLiteral("config/ZELMORINC")));
    settings().setValue(QStringLiteral("MapProvider"), QStringLiteral("osm"));
    settings().setValue(QStringLiteral("TileHost"), QStringLiteral("http://127.0.0.1:%1").arg(tiles.port()));
    const SCatalogue c = catalogueOf(m_card, m_root.path());
    const int index = firstWithSideFile(c);
    ASSERT_GE(index, 0);
    startOnCard();
    const qsizetype listed = waitForList(int(c.videos.size()));
    // The check passes, the web view gets its first page and Qt makes the
    // main window again for it, near the end of the first scan: a click
    // sent to the old window is lost.
    ASSERT_TRUE(test::waitFor([&] { return windowId() != m_firstWindow; }, 30000, 100)) << "the window was not made again";
    click(videoRow(c, index).x(), videoRow(c, index).y());
    const qsizetype at = waitForOpen(c.videos.at(index), listed);
    ASSERT_TRUE(waitForLog(QStringLiteral("message 2032 lParam=2"), 60000, at).hasMatch());

    const QString page = QDir(tempFolder()).filePath(QStringLiteral("Track.html"));
    test::waitFor([&] { return QFile::exists(page); });
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no map page was written";
    const QByteArray html = file.readAll();
    const qsizetype from = html.indexOf("var flightPlanCoordinates = [");
    const qsizetype to = html.indexOf("];", from);
    ASSERT_GT(from, 0);
    // One line per valid fix of the drive, none for the fixes without a position.
    EXPECT_GT(html.mid(from, to - from).count('\n'), 5) << html.mid(from, to - from).toStdString();
    EXPECT_TRUE(html.contains("127.0.0.1:" + QByteArray::number(tiles.port())));
    // The page asks the tile host for its tiles (the connection check asks for no tile).
    const QRegularExpression tile(QStringLiteral("^GET /\\d+/\\d+/\\d+\\.png "));
    EXPECT_TRUE(test::waitFor([&] {
        const QList<QByteArray> lines = tiles.requestLines();
        return std::any_of(lines.begin(), lines.end(), [&](const QByteArray& l) { return tile.match(QString::fromLatin1(l)).hasMatch(); });
    })) << tiles.requestLines().join('\n').toStdString();
    screenshot(QStringLiteral("map"));
}

TEST_F(Journey, ASnapshotIsFiledBesideItsRecordingListedUnderItAndLeadsBackToItsSecond)
{
    const SCatalogue c = catalogueOf(m_card, m_root.path());
    // A recording of the first drive: its telemetry comes from a side file.
    const int index = firstWithSideFile(c);
    ASSERT_GE(index, 0);
    const QString video = c.videos.at(index);
    const QDir snapshots(QFileInfo(video).path() + QStringLiteral("/Images"));
    startOnCard();
    const qsizetype listed = waitForList(int(c.videos.size()));
    click(videoRow(c, index).x(), videoRow(c, index).y());
    qsizetype at = waitForOpen(video, listed);
    ASSERT_TRUE(waitForLog(QStringLiteral("message 2032 lParam=2"), 60000, at).hasMatch());
    key(QStringLiteral("space")); // pause
    key(QStringLiteral("s"));     // capture
    const auto taken = waitForLog(QStringLiteral("message 2034 lParam=(\\d+)"), 30000, at);
    ASSERT_TRUE(taken.hasMatch()) << readLog().mid(at).toStdString();
    const int second = taken.captured(1).toInt();

    // The picture lands below the recording's folder with the name of its
    // recording and second, carrying the fix of that second and the identifier.
    QStringList files;
    test::waitFor([&] { return !(files = snapshots.entryList({QStringLiteral("*.jpg")}, QDir::Files)).isEmpty(); }, 30000);
    ASSERT_EQ(files.size(), 1) << snapshots.path().toStdString();
    const QString jpeg = snapshots.filePath(files.first());
    EXPECT_TRUE(files.first().startsWith(QFileInfo(video).completeBaseName() + u'_')) << files.first().toStdString();
    const test::ProcessResult exif = test::runProcess(QStringLiteral("exiftool"),
        {QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-GPSLatitude"), QStringLiteral("-GPSLongitude"),
         QStringLiteral("-UserComment"), jpeg});
    const QJsonObject tags = QJsonDocument::fromJson(exif.out).array().at(0).toObject();
    const test::ProcessResult id = test::runTool({QStringLiteral("id"), video});
    EXPECT_EQ(tags.value(u"UserComment").toString(), QString::fromLatin1(id.out.trimmed()));
    EXPECT_GT(tags.value(u"GPSLatitude").toDouble(), 0.0) << exif.out.toStdString();
    EXPECT_GT(tags.value(u"GPSLongitude").toDouble(), 0.0);
    screenshot(QStringLiteral("captured"));

    // The snapshot's row sits right under its recording; choosing it shows
    // that second of the recording.
    const QPoint row = videoRow(c, index) + QPoint(0, 66);
    click(row.x(), row.y());
    const auto shown = waitForLog(QStringLiteral("message 2037 lParam=0 image=") + QRegularExpression::escape(jpeg), 30000, taken.capturedEnd());
    EXPECT_TRUE(shown.hasMatch()) << readLog().mid(taken.capturedEnd()).toStdString();
    EXPECT_GE(second, 2);
    screenshot(QStringLiteral("snapshot-row"));
}

TEST_F(Journey, BrokenAndNonVideoFilesAreNotListedAndARecordingWithoutTelemetryStillPlays)
{
    // A text file dressed as a recording, and a recording whose side file is
    // gone (the demo card writes no container blocks where a side file exists).
    test::writeFile(m_card + QStringLiteral("/REC"), QStringLiteral("20261216_070000_0000.MOV"), "not a movie\n");
    SCatalogue c = catalogueOf(m_card, m_root.path());
    QString bare;
    for (const QString& v : c.videos) {
        if (bare.isEmpty() && QFile::remove(sideFileOf(v)))
            bare = v;
    }
    ASSERT_FALSE(bare.isEmpty());
    c = catalogueOf(m_card, m_root.path());
    ASSERT_EQ(c.videos.size(), 6);
    EXPECT_FALSE(c.videos.join(u'\n').contains(QStringLiteral("070000")));

    startOnCard();
    const qsizetype listed = waitForList(6);
    const int index = int(c.videos.indexOf(bare));
    click(videoRow(c, index).x(), videoRow(c, index).y());
    const qsizetype at = waitForOpen(bare, listed);
    EXPECT_TRUE(waitForLog(QStringLiteral("message 2032 lParam=2"), 60000, at).hasMatch()) << readLog().mid(at).toStdString();
    screenshot(QStringLiteral("no-telemetry"));
    EXPECT_EQ(m_player->state(), QProcess::Running);
}

TEST_F(Journey, ACopySavedFromTheListHoldsTheRecordingAndItsSideFileByteForByte)
{
    const SCatalogue c = catalogueOf(m_card, m_root.path());
    const int index = firstWithSideFile(c);
    ASSERT_GE(index, 0);
    const QFileInfo video(c.videos.at(index));
    const QString side = sideFileOf(video.filePath());
    const QString target = m_root.filePath(QStringLiteral("copies"));
    QDir().mkpath(target);
    startOnCard();
    const qsizetype listed = waitForList(int(c.videos.size()));
    click(videoRow(c, index).x(), videoRow(c, index).y());
    waitForOpen(video.filePath(), listed);

    // Save a copy: the save dialog opens with the name filled in.
    ASSERT_FALSE(keyOpeningWindow(QStringLiteral("ctrl+s")).isEmpty()) << "no save dialog";
    screenshot(QStringLiteral("save-dialog"));
    key(QStringLiteral("ctrl+a"), true);
    type(target + u'/' + QStringLiteral("drive.") + video.suffix());
    key(QStringLiteral("Return"), true);

    const auto sameBytes = [](const QString& a, const QString& b) {
        return QFile::exists(a) && QFile::exists(b) && test::readFile(a) == test::readFile(b);
    };
    const QString copy = target + QStringLiteral("/drive.") + video.suffix();
    const QString sideCopy = target + QStringLiteral("/drive.NMEA");
    test::waitFor([&] { return QFile::exists(copy) && QFile::exists(sideCopy); }, 30000);
    EXPECT_TRUE(sameBytes(video.filePath(), copy)) << QDir(target).entryList().join(u' ').toStdString();
    EXPECT_TRUE(sameBytes(side, sideCopy));
}

// Saving a copy under a name whose video and side file both exist asks once,
// naming both, and "No" keeps both originals.
TEST_F(Journey, ACopyOverAnExistingPairAsksAndKeepsBothWhenRefused)
{
    const SCatalogue c = catalogueOf(m_card, m_root.path());
    const int index = firstWithSideFile(c);
    ASSERT_GE(index, 0);
    const QFileInfo video(c.videos.at(index));
    const QString target = m_root.filePath(QStringLiteral("copies"));
    const QString oldVideo = test::writeFile(target, QStringLiteral("drive.") + video.suffix(), "old video");
    const QString oldSide = test::writeFile(target, QStringLiteral("drive.NMEA"), "old side");
    startOnCard();
    const qsizetype listed = waitForList(int(c.videos.size()));
    click(videoRow(c, index).x(), videoRow(c, index).y());
    const qsizetype opened = waitForOpen(video.filePath(), listed);

    ASSERT_FALSE(keyOpeningWindow(QStringLiteral("ctrl+s")).isEmpty()) << "no save dialog\n"
                                                                       << readLog().mid(opened).toStdString();
    key(QStringLiteral("ctrl+a"), true);
    type(target + QStringLiteral("/drive.mp4")); // another extension: the names written are what count
    key(QStringLiteral("Return"), true);
    const auto asked = waitForLog(QStringLiteral("save a copy: asking before replacing ([^\n]*)"), 30000, opened);
    ASSERT_TRUE(asked.hasMatch()) << readLog().mid(opened).toStdString();
    EXPECT_TRUE(asked.captured(1).contains(oldVideo)) << asked.captured(1).toStdString();
    EXPECT_TRUE(asked.captured(1).contains(oldSide)) << asked.captured(1).toStdString();
    screenshot(QStringLiteral("replace-question"));
    key(QStringLiteral("Escape"), true); // the question's "No"
    EXPECT_TRUE(waitForLog(QStringLiteral("save a copy: the existing files are kept"), 30000, asked.capturedEnd()).hasMatch());
    EXPECT_EQ(test::readFile(oldVideo), "old video");
    EXPECT_EQ(test::readFile(oldSide), "old side");
    EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// The demo card's broken recording is left out of the list and named.
TEST_F(Journey, TheBrokenRecordingIsNamedAfterTheScan)
{
    const SCatalogue c = catalogueOf(m_card, m_root.path());
    startOnCard();
    const auto told = waitForLog(QStringLiteral("left out of the list: ([^\n]*)"), 120000);
    ASSERT_TRUE(told.hasMatch()) << readLog().toStdString();
    EXPECT_TRUE(told.captured(1).contains(QStringLiteral("damaged"))) << told.captured(1).toStdString();
    // The file named is on the card and not in the list.
    const QString named = told.captured(1).section(QStringLiteral(": "), 0, 0);
    EXPECT_TRUE(QFileInfo(named).isFile()) << named.toStdString();
    EXPECT_FALSE(c.videos.contains(named));
    screenshot(QStringLiteral("left-out"));
}

TEST_F(Journey, TheSnapshotFolderSetInTheSettingsTakesTheNextSnapshotAndRestoringDefaultsCloses)
{
    const SCatalogue c = catalogueOf(m_card, m_root.path());
    const int index = firstWithSideFile(c);
    ASSERT_GE(index, 0);
    const QString video = c.videos.at(index);
    startOnCard();
    const qsizetype listed = waitForList(int(c.videos.size()));

    click(videoRow(c, index).x(), videoRow(c, index).y());
    const qsizetype at = waitForOpen(video, listed);
    ASSERT_TRUE(waitForLog(QStringLiteral("message 2032 lParam=1"), 60000, at).hasMatch());
    key(QStringLiteral("space")); // pause

    // Settings: the snapshot folder becomes "Shots" (below each recording's folder).
    const QString dialog = keyOpeningWindow(QStringLiteral("ctrl+comma"));
    ASSERT_FALSE(dialog.isEmpty()) << "no settings dialog";
    key(QStringLiteral("ctrl+a"), true);
    type(QStringLiteral("Shots"));
    screenshot(QStringLiteral("settings"));
    key(QStringLiteral("Return"), true);
    ASSERT_FALSE(waitForFocusAwayFrom(dialog).isEmpty()) << "the settings dialog stayed";
    key(QStringLiteral("s"));
    const QDir shots(QFileInfo(video).path() + QStringLiteral("/Shots"));
    test::waitFor([&] { return !shots.entryList({QStringLiteral("*.jpg")}, QDir::Files).isEmpty(); }, 30000);
    EXPECT_EQ(shots.entryList({QStringLiteral("*.jpg")}, QDir::Files).size(), 1) << readLog().mid(at).toStdString();
    EXPECT_FALSE(QDir(QFileInfo(video).path() + QStringLiteral("/Images")).exists());
    EXPECT_EQ(settings().value(QStringLiteral("SnapShotPath")).toString(), QStringLiteral("Shots"));

    // Restore defaults: asked first (Cancel is the default), then the player closes.
    ASSERT_FALSE(keyOpeningWindow(QStringLiteral("ctrl+comma")).isEmpty()) << "no settings dialog";
    key(QStringLiteral("Tab"), true);
    key(QStringLiteral("Tab"), true); // the restore button, after the folder and the decoding switch
    ASSERT_FALSE(keyOpeningWindow(QStringLiteral("space"), true).isEmpty()) << "no question";
    screenshot(QStringLiteral("restore-question"));
    key(QStringLiteral("shift+Tab"), true); // from Cancel to OK
    key(QStringLiteral("space"), true);
    ASSERT_TRUE(m_player->waitForFinished(30000)) << "the player did not close";
    EXPECT_EQ(m_player->exitStatus(), QProcess::NormalExit) << readLog().right(3000).toStdString();
    EXPECT_NE(settings().value(QStringLiteral("SnapShotPath")).toString(), QStringLiteral("Shots"));
}

// The keys, one meaning each, on a card of 30-second recordings (long enough
// that no recording ends by itself while the keys are tried). What each
// playback key did is read from the panel's trace; a key that belongs to the
// list shows as the list's own action (a row opened) or as nothing at all. A
// later key whose answer is awaited is the barrier after which "nothing
// happened" is checked.
class KeysJourney : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_card = m_root.filePath(QStringLiteral("long-card"));
        ASSERT_NO_FATAL_FAILURE(makeCard(m_card,
            {QStringLiteral("--drives"), QStringLiteral("2"), QStringLiteral("--videos-per-drive"), QStringLiteral("3,12"),
             QStringLiteral("--seconds"), QStringLiteral("30"), QStringLiteral("--size"), QStringLiteral("160x120"),
             QStringLiteral("--fps"), QStringLiteral("5"), QStringLiteral("--emergency"), QStringLiteral("0"),
             QStringLiteral("--broken"), QStringLiteral("0")}));
        m_catalogue = catalogueOf(m_card, m_root.path());
        // More rows than the list shows, so that it can scroll.
        ASSERT_EQ(m_catalogue.videos.size(), 15);
    }

    // The panel's state line after `cause` ("key Down", "volume released"),
    // from `from` on; fails the test when it does not come.
    QRegularExpressionMatch state(const QString& cause, const QString& pattern, qsizetype from)
    {
        const auto m = waitForLog(QRegularExpression::escape(cause) + QStringLiteral(" : play=(\\d+) position=(\\d+) "
                                                                                    "volume=(\\d+) mute=(\\d+) rate=\\S+ full=(\\d+)"),
                                  30000, from);
        EXPECT_TRUE(m.hasMatch()) << cause.toStdString() << "\n" << readLog().mid(from).toStdString();
        if (m.hasMatch()) {
            EXPECT_TRUE(QRegularExpression(pattern).match(m.captured(0)).hasMatch())
                << cause.toStdString() << ": " << m.captured(0).toStdString();
        }
        return m;
    }

    // The last layout line: the video area and the volume slider in the window.
    QRect layoutRect(const QString& what)
    {
        const QRegularExpression re(what + QStringLiteral(" (\\d+),(\\d+) (\\d+)x(\\d+)"));
        QRegularExpressionMatch last;
        for (auto it = re.globalMatch(readLog()); it.hasNext();)
            last = it.next();
        return last.hasMatch() ? QRect(last.captured(1).toInt(), last.captured(2).toInt(), last.captured(3).toInt(),
                                       last.captured(4).toInt())
                               : QRect();
    }

    bool opensBetween(qsizetype from, qsizetype to) { return readLog().mid(from, to - from).contains(QStringLiteral(" video=")); }

    SCatalogue m_catalogue;
};

TEST_F(KeysJourney, EachKeyHasOneMeaningWithTheListOrThePanelFocused)
{
    const SCatalogue& c = m_catalogue;
    startOnCard();
    const qsizetype listed = waitForList(15);

    // The wheel over the list moves it by whole rows.
    const QString window = windowId();
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("100"), QStringLiteral("300")});
    xdotool({QStringLiteral("click"), QStringLiteral("5")});
    const auto scrolled = waitForLog(QStringLiteral("list scrolled to (\\d+)"), 30000, listed);
    ASSERT_TRUE(scrolled.hasMatch()) << readLog().mid(listed).toStdString();
    EXPECT_GT(scrolled.captured(1).toInt(), 0);
    EXPECT_EQ(scrolled.captured(1).toInt() % 66, 0) << "not a whole number of rows";
    xdotool({QStringLiteral("click"), QStringLiteral("4")});
    ASSERT_TRUE(waitForLog(QStringLiteral("list scrolled to 0"), 30000, scrolled.capturedEnd()).hasMatch());

    // Page Down with nothing open plays the list's first recording.
    key(QStringLiteral("Next"));
    qsizetype at = waitForOpen(c.videos.at(0), listed);
    // A click on the row that plays (its first tick says it does) leaves it
    // playing where it is; the list has the keys now.
    at = waitForLog(QStringLiteral("message 2032 lParam=\\d+"), 60000, at).capturedEnd();
    ASSERT_GT(at, 0) << "the recording does not play";
    click(videoRow(c, 0).x(), videoRow(c, 0).y());
    const auto kept = waitForLog(QStringLiteral("row \\d+ plays already"), 30000, at);
    ASSERT_TRUE(kept.hasMatch()) << readLog().mid(at).toStdString();
    EXPECT_FALSE(readLog().mid(at, kept.capturedStart() - at).contains(QStringLiteral("message 2030 ")));
    at = kept.capturedEnd();

    // A letter in the list starts nothing; M is a playback key everywhere.
    key(QStringLiteral("e"));
    key(QStringLiteral("m"));
    auto m = state(QStringLiteral("key M"), QStringLiteral("mute=1"), at);
    EXPECT_FALSE(opensBetween(at, m.capturedStart())) << "a letter opened a recording";
    m = state(QStringLiteral("key M"), QStringLiteral("mute=0"), (key(QStringLiteral("m")), m.capturedEnd()));
    at = m.capturedEnd();

    // In the list Up, Down, Home and End move the selection and play it;
    // Page Up and Page Down mean the previous and next recording; the volume
    // is not touched.
    key(QStringLiteral("Down"));
    at = waitForOpen(c.videos.at(1), at);
    key(QStringLiteral("Up"));
    at = waitForOpen(c.videos.at(0), at);
    key(QStringLiteral("Next"));
    at = waitForOpen(c.videos.at(1), at);
    key(QStringLiteral("Prior"));
    at = waitForOpen(c.videos.at(0), at);
    key(QStringLiteral("End"));
    at = waitForOpen(c.videos.last(), at);
    key(QStringLiteral("Home"));
    at = waitForOpen(c.videos.at(0), at);
    EXPECT_FALSE(readLog().mid(listed).contains(QStringLiteral("key Down :"))) << "Down reached playback from the list";

    // Space pauses and plays; Right and Left move five seconds.
    m = state(QStringLiteral("key Space"), QStringLiteral("play=0"), (key(QStringLiteral("space")), at));
    m = state(QStringLiteral("key Space"), QStringLiteral("play=1"), (key(QStringLiteral("space")), m.capturedEnd()));
    const auto right = state(QStringLiteral("key Right"), QStringLiteral("play=1"), (key(QStringLiteral("Right")), m.capturedEnd()));
    EXPECT_GE(right.captured(2).toInt(), 5);
    const auto left = state(QStringLiteral("key Left"), QStringLiteral("play=1"), (key(QStringLiteral("Left")), right.capturedEnd()));
    EXPECT_LT(left.captured(2).toInt(), right.captured(2).toInt());
    at = left.capturedEnd();

    // A click on the picture gives the panel the keys: Down and Up are the volume.
    const QRect video = layoutRect(QStringLiteral("video"));
    ASSERT_FALSE(video.isEmpty()) << readLog().toStdString();
    click(video.center().x(), video.center().y());
    m = state(QStringLiteral("key Down"), QStringLiteral("volume=94"), (key(QStringLiteral("Down")), at));
    m = state(QStringLiteral("key Up"), QStringLiteral("volume=99"), (key(QStringLiteral("Up")), m.capturedEnd()));
    EXPECT_FALSE(opensBetween(at, m.capturedEnd())) << "the volume keys moved the list";

    // Full screen keeps the keys with the panel (Down does not walk through
    // the hidden list); Esc leaves it.
    m = state(QStringLiteral("key F"), QStringLiteral("full=1"), (key(QStringLiteral("f")), m.capturedEnd()));
    screenshot(QStringLiteral("full-screen"));
    m = state(QStringLiteral("key Down"), QStringLiteral("volume=94.*full=1"), (key(QStringLiteral("Down")), m.capturedEnd()));
    m = state(QStringLiteral("key Esc"), QStringLiteral("full=0"), (key(QStringLiteral("Escape")), m.capturedEnd()));
    EXPECT_FALSE(opensBetween(at, m.capturedEnd()));

    // Back in the list (a click on the playing row goes on playing it), Down is the list's.
    click(videoRow(c, 0).x(), videoRow(c, 0).y());
    at = waitForLog(QStringLiteral("row \\d+ plays already"), 30000, m.capturedEnd()).capturedEnd();
    ASSERT_GT(at, m.capturedEnd()) << readLog().mid(m.capturedEnd()).toStdString();
    key(QStringLiteral("Down"));
    waitForOpen(c.videos.at(1), at);
}

// The volume thumb held across several ticks keeps where the hand put it,
// and that volume is the one stored when the player closes.
TEST_F(KeysJourney, AHeldVolumeDragKeepsItsValueAndIsStored)
{
    startOnCard();
    const qsizetype listed = waitForList(15);
    key(QStringLiteral("Next"));
    const qsizetype at = waitForOpen(m_catalogue.videos.at(0), listed);
    ASSERT_TRUE(waitForLog(QStringLiteral("message 2032 lParam=1"), 60000, at).hasMatch());
    const QRect volume = layoutRect(QStringLiteral("volume"));
    ASSERT_GT(volume.width(), 40) << readLog().toStdString();

    // From the thumb (full volume: the right end) to a quarter of the way.
    const QString window = windowId();
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    const int y = volume.center().y();
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(volume.right() - 6), QString::number(y)});
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int x = volume.right() - 6; x > volume.left() + volume.width() / 4; x -= 10)
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x), QString::number(y)});
    // Held across two ticks of the playing recording.
    const qsizetype held = readLog().size();
    const auto tick = waitForLog(QStringLiteral("message 2032 [^\\n]*\\n[\\s\\S]*message 2032 "), 30000, held);
    ASSERT_TRUE(tick.hasMatch()) << readLog().mid(held).toStdString();
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    const auto released = state(QStringLiteral("volume released"), QStringLiteral("mute=0"), held);
    const int kept = released.captured(3).toInt();
    EXPECT_GT(kept, 10);
    EXPECT_LT(kept, 45) << "the thumb went back while held";

    EXPECT_EQ(closeNormally(*m_player), 0);
    EXPECT_EQ(settings().value(QStringLiteral("volume")).toInt(), kept);
}

// A camera card (REC and EmgRec) appearing in and leaving the mount table.
class CardJourney : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_cardRoot = m_root.filePath(QStringLiteral("media/CAMERA"));
        ASSERT_NO_FATAL_FAILURE(makeCard(m_cardRoot,
            {QStringLiteral("--drives"), QStringLiteral("1"), QStringLiteral("--videos-per-drive"), QStringLiteral("2"),
             QStringLiteral("--seconds"), QStringLiteral("20"), QStringLiteral("--size"), QStringLiteral("160x120"),
             QStringLiteral("--fps"), QStringLiteral("5"), QStringLiteral("--broken"), QStringLiteral("0"),
             QStringLiteral("--seed"), QStringLiteral("7")}));
        ASSERT_TRUE(QDir().rename(m_cardRoot + QStringLiteral("/EMC"), m_cardRoot + QStringLiteral("/EmgRec")));
        // The card's block device says it is removable.
        test::writeFile(m_root.filePath(QStringLiteral("sys/sdz")), QStringLiteral("removable"), "1\n");
        m_mounts = m_root.filePath(QStringLiteral("mounts"));
        setMounted(false);
    }

    void setMounted(bool mounted)
    {
        QByteArray table = "/dev/vda1 / ext4 rw,relatime 0 0\n";
        if (mounted)
            table += "/dev/sdz " + QFile::encodeName(m_cardRoot) + " vfat rw,relatime 0 0\n";
        // Replaced in one step, as the kernel's table changes.
        const QString next = test::writeFile(m_root.path(), QStringLiteral("mounts.new"), table);
        ASSERT_EQ(std::rename(QFile::encodeName(next).constData(), QFile::encodeName(m_mounts).constData()), 0);
    }

    QString m_cardRoot;
    QString m_mounts; // the player's mount table (see PlayerFixture)
};

TEST_F(CardJourney, ACardAppearsInTheSelectorAndLeavingWhilePlayingReturnsToTheUserFolder)
{
    const SCatalogue own = catalogueOf(m_card, m_root.path());
    startOnCard();
    qsizetype at = waitForList(int(own.videos.size()));

    // The card is put in: within the 2-second gathering time the frame hears
    // that a camera card is present.
    setMounted(true);
    const auto present = waitForLog(QStringLiteral("message 2044 lParam=1"), 20000, at);
    ASSERT_TRUE(present.hasMatch()) << readLog().mid(at).toStdString();
    at = present.capturedEnd();

    // The user picks it in the drive selector (cards come first) and plays
    // its first recording. The selector's list opens as a window of its own.
    const auto shown = [&] {
        return QString::fromLatin1(xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                            QString::number(m_player->processId())})
                                       .out)
            .split(u'\n', Qt::SkipEmptyParts);
    };
    const QStringList before = shown();
    click(40, 20);
    ASSERT_TRUE(test::waitFor([&] {
        const QStringList now = shown();
        return std::any_of(now.begin(), now.end(), [&](const QString& id) { return !before.contains(id); });
    }, 30000, 100)) << "the drive selector did not open";
    key(QStringLiteral("Home"));
    key(QStringLiteral("Return"));
    const auto listed = waitForLog(QStringLiteral("recordings list: (\\d+) videos in \\d+ drives from (") +
                                   QRegularExpression::escape(m_cardRoot) + QStringLiteral(".*)"), 60000, at);
    ASSERT_TRUE(listed.hasMatch()) << readLog().mid(at).toStdString();
    screenshot(QStringLiteral("card-listed"));
    const SCatalogue card = catalogueOf(listed.captured(2), m_root.path());
    ASSERT_EQ(card.videos.size(), listed.captured(1).toInt());
    ASSERT_FALSE(card.videos.isEmpty());
    click(videoRow(card, 0).x(), videoRow(card, 0).y());
    at = waitForOpen(card.videos.at(0), listed.capturedEnd());
    ASSERT_TRUE(waitForLog(QStringLiteral("message 2032 lParam=1"), 60000, at).hasMatch());

    // Pulled out while playing: playback stops, the user folder comes back.
    setMounted(false);
    const auto stopped = waitForLog(QStringLiteral("message 2031"), 20000, at);
    ASSERT_TRUE(stopped.hasMatch()) << readLog().mid(at).toStdString();
    const auto back = waitForLog(QStringLiteral("recordings list: 6 videos in \\d+ drives from ") +
                                 QRegularExpression::escape(m_card), 60000, stopped.capturedEnd());
    EXPECT_TRUE(back.hasMatch()) << readLog().mid(stopped.capturedEnd()).toStdString();
    screenshot(QStringLiteral("card-removed"));
    EXPECT_EQ(m_player->state(), QProcess::Running);
}

// A private message bus stands for the system bus, where the login manager
// announces a suspend.
class SuspendJourney : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address=1")});
        ASSERT_TRUE(m_bus.waitForStarted(10000));
        const QDeadlineTimer deadline(10000);
        while (!m_address.contains(u'\n') && !deadline.hasExpired()) {
            m_bus.waitForReadyRead(200);
            m_address += QString::fromLatin1(m_bus.readAllStandardOutput());
        }
        m_address = m_address.trimmed();
        ASSERT_FALSE(m_address.isEmpty());
    }
    void TearDown() override
    {
        Journey::TearDown();
        QDBusConnection::disconnectFromBus(QStringLiteral("journey-login1"));
        m_bus.terminate();
        m_bus.waitForFinished(5000);
    }
    QProcessEnvironment environment() const override
    {
        QProcessEnvironment env = Journey::environment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
        return env;
    }

    QProcess m_bus;
    QString m_address;
};

TEST_F(SuspendJourney, TheMachineGoingToSleepPausesPlayback)
{
    const SCatalogue c = catalogueOf(m_card, m_root.path());
    startOnCard();
    const qsizetype listed = waitForList(int(c.videos.size()));
    click(videoRow(c, 0).x(), videoRow(c, 0).y());
    const qsizetype at = waitForOpen(c.videos.at(0), listed);
    ASSERT_TRUE(waitForLog(QStringLiteral("message 2032 lParam=1"), 60000, at).hasMatch());

    QDBusConnection login1 = QDBusConnection::connectToBus(m_address, QStringLiteral("journey-login1"));
    ASSERT_TRUE(login1.isConnected());
    ASSERT_TRUE(login1.registerService(QStringLiteral("org.freedesktop.login1")));
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    signal << true;
    ASSERT_TRUE(login1.send(signal));

    // Paused: once the pause has taken effect, the once-a-second position
    // messages stop (three seconds without one).
    const auto took = waitForLog(QStringLiteral("pause took effect : play=0"), 30000, at);
    ASSERT_TRUE(took.hasMatch()) << readLog().mid(at).toStdString();
    // Waited for as long as three ticks would take: the test ends the
    // moment one comes.
    EXPECT_FALSE(waitForLog(QStringLiteral("message 2032"), 3000, took.capturedEnd()).hasMatch())
        << readLog().mid(at).toStdString();
    EXPECT_EQ(m_player->state(), QProcess::Running);
}

} // namespace
} // namespace wendax
