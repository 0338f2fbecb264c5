// A clip marked and exported in the real player by real key presses: I in
// one recording, O in the next one of the drive, Ctrl+E, a name typed into
// the dialog, Return; the progress runs and the three files land on disk.
#include "core/telemetry/gps_info.h"
#include "e2e/journey_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace wendax {

namespace {

class ClipJourney : public test::JourneyFixture {
protected:
    QProcessEnvironment environment() const override
    {
        QProcessEnvironment env = JourneyFixture::environment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   env.value(QStringLiteral("QT_LOGGING_RULES")) + QStringLiteral(";wendax.ui.clip.debug=true"));
        return env;
    }
};

double videoDuration(const QString& file)
{
    const test::ProcessResult r = test::runProcess(QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"), QStringLiteral("json"), QStringLiteral("-select_streams"),
         QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("stream=duration"), file});
    return QJsonDocument::fromJson(r.out).object().value(u"streams").toArray().at(0).toObject().value(u"duration").toString().toDouble();
}

} // namespace

TEST_F(ClipJourney, IAndOMarkASpanAcrossTwoRecordingsAndTheDialogExportsIt)
{
    startOnCard();
    const auto listed = waitForLog(QStringLiteral("recordings list: (\\d+) videos"), 120000);
    ASSERT_TRUE(listed.hasMatch()) << readLog().toStdString();
    // The first recording of the first drive (4 s each here).
    click(100, 48 + 1 + 33);
    const auto opened = waitForLog(QStringLiteral("message 2030 lParam=0 video=([^\\n]*)"), 60000, listed.capturedEnd());
    ASSERT_TRUE(opened.hasMatch());

    // Playing: I once a second has passed, O a second into the next recording.
    auto at = waitForLog(QStringLiteral("message 2032 lParam=1"), 60000, opened.capturedEnd());
    ASSERT_TRUE(at.hasMatch());
    key(QStringLiteral("i"));
    const auto in = waitForLog(QStringLiteral("clip marks: start at ([0-9.]+) of recording 1 of 3"), 30000, at.capturedEnd());
    ASSERT_TRUE(in.hasMatch()) << readLog().mid(at.capturedEnd()).toStdString();
    const auto next = waitForLog(QStringLiteral("message 2029 lParam=1"), 60000, in.capturedEnd());
    ASSERT_TRUE(next.hasMatch());
    at = waitForLog(QStringLiteral("message 2032 lParam=1"), 60000, next.capturedEnd());
    ASSERT_TRUE(at.hasMatch());
    key(QStringLiteral("o"));
    // On a loaded machine the key may reach the player only in the third recording: the span then runs across three.
    const auto out = waitForLog(QStringLiteral("clip marks: end at ([0-9.]+) of recording ([23]) of 3"), 30000, at.capturedEnd());
    ASSERT_TRUE(out.hasMatch()) << readLog().mid(at.capturedEnd()).toStdString();
    screenshot(QStringLiteral("marks"));

    // The dialog opens with its name field focused; a name typed, Return exports.
    const QString folder = m_root.filePath(QStringLiteral("clips"));
    QDir().mkpath(folder);
    key(QStringLiteral("ctrl+e"));
    ASSERT_TRUE(test::waitFor([&] {
        return !xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("^Export clip$")})
                    .out.trimmed()
                    .isEmpty();
    }, 30000, 200)) << "no export dialog";
    key(QStringLiteral("ctrl+a"), true);
    type(folder + QStringLiteral("/incident.mp4"));
    screenshot(QStringLiteral("dialog"));
    key(QStringLiteral("Return"), true);
    const auto done = waitForLog(QStringLiteral("clip export: outcome (\\d) ([^\\n]*)"), 120000, out.capturedEnd());
    ASSERT_TRUE(done.hasMatch()) << readLog().mid(out.capturedEnd()).toStdString();
    screenshot(QStringLiteral("exported"));
    EXPECT_EQ(done.captured(1), QStringLiteral("0")) << done.captured(2).toStdString();

    QStringList written = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    written.sort();
    // The demo recordings are MJPEG with PCM sound, which MP4 does not carry: the copy typed as .mp4 is the QuickTime file incident.mov.
    EXPECT_EQ(written, (QStringList{QStringLiteral("incident.NMEA"), QStringLiteral("incident.gpx"), QStringLiteral("incident.mov")}));
    // From the start mark in the first recording (4 s) to the end mark in the second (or third).
    const double span = 4.0 - in.captured(1).toDouble() + 4.0 * (out.captured(2).toInt() - 2) + out.captured(1).toDouble();
    EXPECT_NEAR(videoDuration(QDir(folder).filePath(QStringLiteral("incident.mov"))), span, 0.25);
    CGPSInfo telemetry;
    ASSERT_TRUE(telemetry.LoadNmeaFile(QDir(folder).filePath(QStringLiteral("incident.NMEA"))));
    EXPECT_GE(int(telemetry.GetGPSCount()), int(span));
    // Nothing was written beside the recordings on the card.
    for (const QString& f : QDir(m_card + QStringLiteral("/REC")).entryList(QDir::Files))
        EXPECT_FALSE(f.contains(QStringLiteral("clip")) || f.startsWith(u'.')) << f.toStdString();
    key(QStringLiteral("Escape"), true);
}

} // namespace wendax
