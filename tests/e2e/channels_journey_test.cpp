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

    key(QStringLiteral("c"));
    screenshot(QStringLiteral("side-by-side"));
    key(QStringLiteral("c"));
    screenshot(QStringLiteral("main-only"));
}

} // namespace
} // namespace wendax
