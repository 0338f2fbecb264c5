// The playback panel in the real main frame: the frame hands it a recording,
// the panel plays it and the frame hears the position; the window-wide keys;
// a snapshot from the capture to the file beside the recording.
#include "ui/panes/movie_panel_view.h"

#include "pane_fixtures.h"

#include "core/files/folders.h"
#include "core/files/snapshot_files.h"
#include "pane_fixtures.h"
#include "core/scan/recording_records.h"
#include "core/settings_sandbox.h"
#include "core/settings_store.h"
#include "core/telemetry/telemetry_source.h"
#include "engine/engine_media.h"
#include "test_support.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/status_bar.h"
#include "ui/panes/file_sel_view.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMessageBox>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>

using namespace wendax;
using wendax::test::waitFor;

namespace {

void key(QWidget* target, int k)
{
    // Through the window system's path, so the window's shortcuts see it.
    QKeyEvent press(QEvent::ShortcutOverride, k, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    if (!press.isAccepted()) {
        QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(target, &down);
    }
}

class PanelInFrameTest : public test::SettingsTest {
protected:
    PanelInFrameTest()
    {
        SetTempFolderBase(m_temp.path());
        RenderSettings() = SRenderSettings{};
        g_bFullScreen = 0;
    }
    ~PanelInFrameTest() override { SetTempFolderBase({}); }
    QTemporaryDir m_temp;
};

} // namespace

TEST_F(PanelInFrameTest, FrameOpensTheRecordingInThePanelAndHearsThePosition)
{
    CMainFrame frame; // the program's own panes
    // The file view's first scan releases the catalog (and stops playback):
    // open the recording after it.
    auto* fileSel = dynamic_cast<CXRKFileSelView*>(frame.GetPane(kLayoutFileSel));
    ASSERT_NE(fileSel, nullptr);
    bool scanned = false;
    QObject::connect(fileSel, &CXRKFileSelView::recordingListFilled, [&scanned](int) { scanned = true; });
    frame.resize(1000, 700);
    frame.show();
    ASSERT_TRUE(waitFor([&] { return scanned; }));
    frame.activateWindow();
    // The window's keys need it active; the offscreen platform does not
    // activate windows by itself.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(&frame);
    QT_WARNING_POP
    waitFor([&] { return frame.isActiveWindow(); }, 5000);
    auto* panel = dynamic_cast<CXRKMoviePanelView*>(frame.GetPane(kLayoutPanel));
    ASSERT_NE(panel, nullptr) << "pane 24 is the playback panel";

    const QFileInfo file(test::EngineMedia().h264AacMov);
    SXRKExtItem ext;
    ext.szExt = file.suffix();
    SXRKVideoExtItem video(&ext, file.absolutePath(), file.completeBaseName(), QString(), false);
    SXRKSegmentExtItem segment(&video);
    video.pSegment = &segment;
    frame.HandleHubMessage(SHubMessage{UM_OPEN_RECORDING, 0, &video, nullptr, nullptr});
    ASSERT_TRUE(waitFor([&] { return panel->Engine()->IsOpen(); }));
    EXPECT_EQ(panel->Controller().nPlayState(), 1);

    // A tick tells the frame the second, with the panel's time text and rate
    // for its status bar.
    ASSERT_TRUE(waitFor([&] { return panel->Controller().SeekPos() >= 1; }));
    EXPECT_TRUE(panel->TimeText().startsWith(QStringLiteral("00:0")));
    EXPECT_EQ(frame.TimeText(), panel->TimeText());
    EXPECT_EQ(frame.Rate(), 1.0f);

    // The file view asks before a click on the row that plays: this
    // recording plays short of its end, another one is not played at all.
    const auto shortOfEnd = [&frame](SXRKVideoExtItem* v) {
        return frame.HandleHubMessage(SHubMessage{UM_PLAYS_SHORT_OF_END, 0, v, nullptr, nullptr});
    };
    EXPECT_EQ(shortOfEnd(&video), 1);
    SXRKVideoExtItem other(&ext, file.absolutePath(), QStringLiteral("other"), QString(), false);
    EXPECT_EQ(shortOfEnd(&other), 0);
    EXPECT_EQ(shortOfEnd(nullptr), 0);

    const QString shots = qEnvironmentVariable("WENDAX_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        frame.grab().save(QDir(shots).filePath(QStringLiteral("frame-playing.png")));
        const QRect wide = panel->VideoRect();
        frame.resize(480, 310); // the smallest window
        // Laid out anew, and a frame painted since.
        waitFor([&] { return panel->VideoRect() != wide; });
        const int painted = panel->FramesPainted();
        waitFor([&] { return panel->FramesPainted() > painted; });
        frame.grab().save(QDir(shots).filePath(QStringLiteral("frame-minimum.png")));
        frame.resize(1000, 700);
    }

    // Window-wide keys, the focus anywhere in the window (here the status bar).
    QWidget* focus = frame.StatusBar();
    focus->setFocusPolicy(Qt::StrongFocus);
    focus->setFocus();
    key(focus, Qt::Key_Space);
    EXPECT_EQ(panel->Controller().nPlayState(), 0) << "Space pauses";
    key(focus, Qt::Key_F);
    EXPECT_TRUE(frame.IsFullScreen());
    key(focus, Qt::Key_Escape);
    EXPECT_FALSE(frame.IsFullScreen());
    key(focus, Qt::Key_M);
    EXPECT_TRUE(panel->Controller().bMute());
    key(focus, Qt::Key_Up);
    EXPECT_FALSE(panel->Controller().bMute()) << "a volume step switches the sound back on";
    const int volume = panel->Controller().nVolume();

    // In the recordings list the arrows belong to the list.
    auto* list = frame.GetPane(kLayoutFileSel)->findChild<QAbstractItemView*>();
    ASSERT_NE(list, nullptr);
    list->setFocus();
    QApplication::processEvents();
    key(list, Qt::Key_Down);
    EXPECT_EQ(panel->Controller().nVolume(), volume);

    // Nothing open any more: the panel goes idle.
    frame.HandleHubMessage(SHubMessage{UM_OPEN_RECORDING, 0, nullptr, nullptr, nullptr});
    EXPECT_FALSE(panel->Engine()->IsOpen());
}

// A snapshot taken in the window: the frame hands the panel the recording's
// telemetry with the recording, the panel files the picture beside it with
// the fix of the captured frame's second, and the info view tells a
// snapshot that could not be filed. FILE0001.MOV with the relative snapshot
// folder Snap, as in the capture example.
TEST_F(PanelInFrameTest, ASnapshotIsFiledBesideItsRecordingWithTheFixOfItsSecond)
{
    const QString card = test::smallDemoCard();
    ASSERT_FALSE(card.isEmpty());
    QFile manifestFile(QDir(card).filePath(QStringLiteral("manifest.json")));
    ASSERT_TRUE(manifestFile.open(QIODevice::ReadOnly));
    const QJsonArray recordings = QJsonDocument::fromJson(manifestFile.readAll()).object().value(QStringLiteral("recordings")).toArray();
    const QJsonObject recording = recordings.at(0).toObject();
    const QString folder = m_temp.filePath(QStringLiteral("card"));
    QDir().mkpath(folder);
    const QString video = QDir(folder).filePath(QStringLiteral("FILE0001.MOV"));
    ASSERT_TRUE(QFile::copy(QDir(card).filePath(recording.value(QStringLiteral("path")).toString()), video));
    ASSERT_TRUE(QFile::copy(QDir(card).filePath(recording.value(QStringLiteral("sideFile")).toString()),
                            QDir(folder).filePath(QStringLiteral("FILE0001.NMEA"))));
    // Another recording of the card, opened on its own, without a drive.
    ASSERT_TRUE(QFile::copy(QDir(card).filePath(recordings.at(1).toObject().value(QStringLiteral("path")).toString()),
                            QDir(folder).filePath(QStringLiteral("FILE0002.MOV"))));

    SXRKExtItem ext;
    ext.szExt = QStringLiteral("MOV");
    const QString identifier = QStringLiteral("00112233445566778899aabbccddeeff");
    SXRKVideoExtItem item(&ext, folder, QStringLiteral("FILE0001"), identifier, false);
    SXRKSegmentExtItem segment(&item);
    item.pSegment = &segment;
    ASSERT_TRUE(LoadRecordingTelemetry(video, item.gpsInfo));
    SXRKVideoExtItem alone(&ext, folder, QStringLiteral("FILE0002"), identifier, false);

    // The program's panel and info view; no file list (its scan would stop
    // playback) and no map.
    SPaneFactory panes = DefaultPaneFactory();
    panes.fileSel = nullptr;
    panes.map = nullptr;
    CMainFrame frame(panes);
    frame.resize(1000, 700);
    frame.show();
    RenderSettings().SnapShotPath = QStringLiteral("Snap"); // the frame has read the stored settings
    auto* panel = dynamic_cast<CXRKMoviePanelView*>(frame.GetPane(kLayoutPanel));
    ASSERT_NE(panel, nullptr);
    // Opened, paused and moved into its 13th second: the captured frame's time.
    const auto openAt = [&](SXRKVideoExtItem& v, double at) {
        frame.HandleHubMessage(SHubMessage{UM_OPEN_RECORDING, 0, &v, nullptr, nullptr});
        if (!waitFor([&] { return panel->Engine()->IsOpen() && panel->Controller().nPlayState() == 1; }))
            return -1.0;
        panel->OnCommand(CXRKMoviePanelView::IDC_PLAY);
        panel->SeekTo(at);
        double shown = -1;
        waitFor([&] {
            return !panel->Engine()->IsSeeking() && panel->Engine()->FrameOnScreen(nullptr, &shown) && std::abs(shown - at) < 0.25;
        });
        return shown;
    };
    const auto gps = [](const QString& jpeg) {
        const test::ProcessResult read = test::runProcess(
            QStringLiteral("exiftool"), {QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-GPSLatitude"),
                                         QStringLiteral("-GPSLongitude"), QStringLiteral("-UserComment"), jpeg});
        return QJsonDocument::fromJson(read.out).array().at(0).toObject();
    };

    const double shown = openAt(item, 12.3456);
    ASSERT_NEAR(shown, 12.3456, 0.25);
    const S_GPSINFO* fix = item.gpsInfo.GetGPSInfo(12);
    ASSERT_NE(fix, nullptr);
    ASSERT_EQ(fix->cStatus, 'A');
    const QString first = QDir(folder).filePath(QStringLiteral("Snap/") + SnapshotFileName(video, shown));
    panel->OnCommand(CXRKMoviePanelView::IDC_CAPTURE);
    panel->OnCommand(CXRKMoviePanelView::IDC_CAPTURE);
    EXPECT_TRUE(QFile::exists(first)) << first.toStdString();
    EXPECT_TRUE(QFile::exists(first.chopped(4) + QStringLiteral("(2).jpg"))) << "the same second again: a file of its own";
    const QJsonObject tags = gps(first);
    EXPECT_NEAR(tags.value(QStringLiteral("GPSLatitude")).toDouble(), fix->dbLatitude / 1e6, 1e-4);
    EXPECT_NEAR(tags.value(QStringLiteral("GPSLongitude")).toDouble(), fix->dbLongitude / 1e6, 1e-4);
    EXPECT_EQ(tags.value(QStringLiteral("UserComment")).toString(), identifier);

    // The drive's fixes do not tag another recording's picture.
    const double aloneAt = openAt(alone, 12.3456);
    ASSERT_NEAR(aloneAt, 12.3456, 0.25);
    panel->OnCommand(CXRKMoviePanelView::IDC_CAPTURE);
    const QString other = QDir(folder).filePath(QStringLiteral("Snap/") + SnapshotFileName(alone.VideoPath(), aloneAt));
    ASSERT_TRUE(QFile::exists(other)) << other.toStdString();
    EXPECT_FALSE(gps(other).contains(QStringLiteral("GPSLatitude")));

    // A snapshot folder that cannot be made (a file has its name): said in a
    // box that names it, and nothing is left behind.
    RenderSettings().SnapShotPath = QStringLiteral("blocked");
    test::writeFile(folder, QStringLiteral("blocked"), QByteArray("not a folder"));
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    panel->OnCommand(CXRKMoviePanelView::IDC_CAPTURE);
    auto* box = frame.findChild<QMessageBox*>(QStringLiteral("snapshotFailed"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(QStringLiteral("blocked"))) << box->text().toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_TRUE(QDir(GetTempFolder()).entryList({QStringLiteral("bmptest*")}, QDir::Files).isEmpty());
    frame.DestroyWindow();
}
