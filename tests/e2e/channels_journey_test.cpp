// A recording of a two-camera dash camera through the real player: listed
// once, played with the rear picture inset, both cameras snapshotted with
// Shift+S (one geotagged file each, with the recording's identifier), and the
// layouts stepped through with C. Screenshots go to
// <build>/test-artefacts/journeys/.

#include "e2e/journey_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace wendax {
namespace {

class ChannelJourney : public test::JourneyFixture {
protected:
    QProcessEnvironment environment() const override
    {
        QProcessEnvironment env = JourneyFixture::environment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   env.value(QStringLiteral("QT_LOGGING_RULES")) + QStringLiteral(";wendax.ui.clip.debug=true"));
        return env;
    }

    void SetUp() override
    {
        JourneyFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The card of this journey instead of the one-camera card.
        QDir(m_card).removeRecursively();
        const test::ProcessResult made = test::runProcess(test::binDir() + QStringLiteral("/wendax-democard"),
            {QStringLiteral("--out"), m_card, QStringLiteral("--drives"), QStringLiteral("1"), QStringLiteral("--videos-per-drive"),
             QStringLiteral("2"), QStringLiteral("--seconds"), QStringLiteral("6"), QStringLiteral("--fps"), QStringLiteral("5"),
             QStringLiteral("--emergency"), QStringLiteral("0"), QStringLiteral("--broken"), QStringLiteral("0"),
             QStringLiteral("--telemetry"), QStringLiteral("nmea"), QStringLiteral("--channels"), QStringLiteral("front,rear"),
             QStringLiteral("--quiet")});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    }
};

TEST_F(ChannelJourney, BothCamerasPlayAndShiftSTakesOneSnapshotOfEach)
{
    const QString front = m_card + QStringLiteral("/REC/20261216_081500_0001F.MOV");
    startOnCard();
    const auto listed = waitForLog(QStringLiteral("recordings list: 2 videos"), 120000);
    ASSERT_TRUE(listed.hasMatch()) << readLog().toStdString();
    click(100, 48 + 1 + 33); // the first recording
    const auto opened = waitForLog(QStringLiteral("message 2030 lParam=0 video=") + QRegularExpression::escape(front), 60000,
                                   listed.capturedEnd());
    ASSERT_TRUE(opened.hasMatch()) << readLog().toStdString();
    ASSERT_TRUE(waitForLog(QStringLiteral("message 2032 lParam=2"), 60000, opened.capturedEnd()).hasMatch());
    key(QStringLiteral("space")); // pause
    screenshot(QStringLiteral("inset"));
    key(QStringLiteral("shift+s"));
    const QDir snapshots(m_card + QStringLiteral("/REC/Images"));
    QStringList files;
    test::waitFor([&] { return (files = snapshots.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name)).size() >= 2; },
                  30000);
    ASSERT_EQ(files.size(), 2) << readLog().mid(opened.capturedEnd()).toStdString();
    EXPECT_TRUE(files[0].startsWith(QStringLiteral("20261216_081500_0001F_")) && files[0].endsWith(QStringLiteral("_front.jpg")))
        << files[0].toStdString();
    EXPECT_TRUE(files[1].endsWith(QStringLiteral("_rear.jpg"))) << files[1].toStdString();
    const QString id = QString::fromLatin1(test::runTool({QStringLiteral("id"), front}).out.trimmed());
    for (const QString& file : files) {
        const test::ProcessResult exif = test::runProcess(QStringLiteral("exiftool"),
            {QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-GPSLatitude"), QStringLiteral("-UserComment"),
             snapshots.filePath(file)});
        const QJsonObject tags = QJsonDocument::fromJson(exif.out).array().at(0).toObject();
        EXPECT_EQ(tags.value(u"UserComment").toString(), id) << file.toStdString();
        EXPECT_GT(tags.value(u"GPSLatitude").toDouble(), 0.0) << file.toStdString();
    }
    // Both are listed under the recording, which stays one row of the list.
    EXPECT_TRUE(waitForLog(QStringLiteral("recordings list: 2 videos"), 5000).hasMatch());

    screenshot(QStringLiteral("snapshot-rows"));

    key(QStringLiteral("c"));
    screenshot(QStringLiteral("side-by-side"));
    key(QStringLiteral("c"));
    screenshot(QStringLiteral("main-only"));
}

// X makes the rear camera the main picture, a drag takes the inset to the top
// corner, and the clip marked with I and O is exported with a file for each
// camera.
TEST_F(ChannelJourney, XSwapsTheMainCameraADragMovesTheInsetAndTheClipHasAFileForEachCamera)
{
    startOnCard();
    const auto listed = waitForLog(QStringLiteral("recordings list: 2 videos"), 120000);
    ASSERT_TRUE(listed.hasMatch()) << readLog().toStdString();
    click(100, 48 + 1 + 33); // the first recording
    const auto playing = waitForLog(QStringLiteral("message 2032 lParam=1"), 60000, listed.capturedEnd());
    ASSERT_TRUE(playing.hasMatch()) << readLog().toStdString();
    key(QStringLiteral("i"));
    ASSERT_TRUE(waitForLog(QStringLiteral("clip marks: start"), 30000, playing.capturedEnd()).hasMatch());

    key(QStringLiteral("x"));
    const QString place = QStringLiteral("second picture at (\\d+),(\\d+) (\\d+)x(\\d+)");
    const auto swapped = waitForLog(QStringLiteral("cameras: main rear layout inset insets bottom-right ") + place, 30000, playing.capturedEnd());
    ASSERT_TRUE(swapped.hasMatch()) << readLog().mid(playing.capturedEnd()).toStdString();
    screenshot(QStringLiteral("rear-main"));

    // The inset (the front camera now) dragged up to the top.
    const QString window = windowId();
    const int x = swapped.captured(1).toInt() + swapped.captured(3).toInt() / 2;
    const int y = swapped.captured(2).toInt() + swapped.captured(4).toInt() / 2;
    const auto move = [&](int toX, int toY) {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(toX), QString::number(toY)});
    };
    move(x, y);
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 5; ++step)
        move(x, y - step * 60);
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    const auto moved = waitForLog(QStringLiteral("cameras: main rear layout inset insets top-right"), 30000, swapped.capturedEnd());
    ASSERT_TRUE(moved.hasMatch()) << readLog().mid(swapped.capturedEnd()).toStdString();
    screenshot(QStringLiteral("inset-moved"));

    const auto later = waitForLog(QStringLiteral("message 2032 lParam=3"), 60000, moved.capturedEnd());
    ASSERT_TRUE(later.hasMatch());
    key(QStringLiteral("o"));
    ASSERT_TRUE(waitForLog(QStringLiteral("clip marks: end"), 30000, later.capturedEnd()).hasMatch());

    // The dialog starts with the cameras as the panel shows them; Up picks a
    // file for each camera.
    const QString folder = m_root.filePath(QStringLiteral("clips"));
    QDir().mkpath(folder);
    ASSERT_FALSE(keyOpeningWindow(QStringLiteral("ctrl+e")).isEmpty()) << "no export dialog";
    key(QStringLiteral("ctrl+a"), true);
    type(folder + QStringLiteral("/crash.mp4"));
    for (int i = 0; i < 3; ++i)
        key(QStringLiteral("Tab"), true); // Browse, the overlay, the cameras
    key(QStringLiteral("Up"), true);
    screenshot(QStringLiteral("dialog-each-camera"));
    key(QStringLiteral("Return"), true);
    const auto done = waitForLog(QStringLiteral("clip export: outcome (\\d) ([^\\n]*)"), 120000, later.capturedEnd());
    ASSERT_TRUE(done.hasMatch()) << readLog().mid(later.capturedEnd()).toStdString();
    screenshot(QStringLiteral("exported"));
    EXPECT_EQ(done.captured(1), QStringLiteral("0")) << done.captured(2).toStdString();
    QStringList written = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    written.sort();
    EXPECT_EQ(written, (QStringList{QStringLiteral("crash.NMEA"), QStringLiteral("crash.gpx"), QStringLiteral("crash.mov"),
                                    QStringLiteral("crash_rear.mov")}));
    key(QStringLiteral("Escape"), true);
}

} // namespace
} // namespace wendax
