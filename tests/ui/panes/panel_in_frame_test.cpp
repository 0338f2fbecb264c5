// The playback panel in the real main frame: the frame hands it a recording,
// the panel plays it and the frame hears the position; the window-wide keys.
#include "ui/panes/movie_panel_view.h"

#include "core/files/folders.h"
#include "core/scan/recording_records.h"
#include "core/settings_sandbox.h"
#include "core/settings_store.h"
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
#include <QKeyEvent>
#include <QThread>

#include <gtest/gtest.h>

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
