#include "ui/panes/movie_panel_view.h"

#include "core/files/folders.h"
#include "core/files/image_comment.h"
#include "core/files/snapshot_files.h"
#include "core/reg_key.h"
#include "core/settings_sandbox.h"
#include "core/settings_store.h"
#include "core/system_version.h"
#include "engine/capture/snapshot_capture.h"
#include "engine/engine_media.h"
#include "engine/playback/video_variants.h"
#include "pane_fixtures.h"
#include "test_support.h"
#include "ui/dialogs/setting_dlg.h"
#include "ui/frame/hub_messages.h"
#include "ui/widgets/bit_slider.h"
#include "ui/widgets/gdip_button.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

using namespace wendax;
using wendax::test::waitFor;

namespace {

// The main frame as the panel sees it: records what it is sent and posted.
class RecordingHub : public IMessageHub {
public:
    std::vector<SHubMessage> sent;
    std::vector<SHubMessage> posted;
    std::vector<SStoredSnapshot> snapshots; // what each UM_SNAPSHOT_TAKEN told
    std::vector<SError> errors;             // what each UM_REPORT_ERROR told
    std::mutex mutex;
    std::function<void(const SHubMessage&)> onSend;

    std::int64_t HandleHubMessage(const SHubMessage& m) override
    {
        sent.push_back(m);
        if (m.nMessage == UM_SNAPSHOT_TAKEN && m.pSnapshot)
            snapshots.push_back(*m.pSnapshot);
        if (m.nMessage == UM_REPORT_ERROR && m.pError)
            errors.push_back(*m.pError);
        if (onSend)
            onSend(m);
        return 0;
    }
    void QueueHubMessage(const SHubMessage& m) override
    {
        std::lock_guard lock(mutex);
        posted.push_back(m);
    }
    int countSent(int number, std::optional<std::int64_t> lParam = {}) const
    {
        int n = 0;
        for (const auto& m : sent)
            n += m.nMessage == number && (!lParam || m.lParam == *lParam);
        return n;
    }
    int countPosted(int number)
    {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const auto& m : posted)
            n += m.nMessage == number;
        return n;
    }
};

void saveScreenshot(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("WENDAX_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

void click(QWidget& w, QPoint at)
{
    const QPointF p(at);
    QMouseEvent press(QEvent::MouseButtonPress, p, w.mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(&w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, w.mapToGlobal(p), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(&w, &release);
}

class PanelTest : public test::SettingsTest {
protected:
    PanelTest()
    {
        SetMainWindowHub(&hub);
        SetTempFolderBase(m_temp.path());
        g_bFullScreen = 0;
        RenderSettings() = SRenderSettings{};
        // Snapshots of the shared recordings go here, not beside them.
        RenderSettings().SnapShotPath = m_temp.filePath(QStringLiteral("shots"));
    }
    ~PanelTest() override
    {
        SetMainWindowHub(nullptr);
        SetTempFolderBase({});
    }

    std::unique_ptr<CXRKMoviePanelView> makePanel(bool overlay = false, QSize size = {800, 500})
    {
        auto panel = std::make_unique<CXRKMoviePanelView>(nullptr, [overlay]() -> std::unique_ptr<cVideo> {
            if (overlay)
                return std::make_unique<cVideo7>();
            return std::make_unique<cVideo9>();
        });
        panel->resize(size);
        panel->show();
        QApplication::processEvents();
        return panel;
    }

    // Opening goes on in the engine: true once the recording is open.
    static bool openRecording(CXRKMoviePanelView& panel, const QString& path, const QString& identifier = {})
    {
        panel.OpenRecording(path, identifier);
        return waitFor([&] { return panel.Engine()->IsOpen(); });
    }

    RecordingHub hub;
    QTemporaryDir m_temp;
};

} // namespace

TEST_F(PanelTest, CreatesItsControlsIdle)
{
    auto panel = makePanel();
    EXPECT_EQ(panel->TimeText(), QStringLiteral("00:00 / 00:00"));
    for (int id : {1000, 1004, 1005, 1003, 1002, 1007, 1016, 1008, 1010}) {
        ASSERT_NE(panel->Button(id), nullptr) << id;
        EXPECT_TRUE(panel->Button(id)->IsDisabledLook()) << id;
    }
    EXPECT_FALSE(panel->Button(1006)->IsDisabledLook());
    EXPECT_FALSE(panel->Button(1011)->IsDisabledLook());
    EXPECT_FALSE(panel->Button(1009)->isVisible());
    EXPECT_EQ(panel->Button(1000)->ImageShown(), 2);
    EXPECT_EQ(panel->Button(1000)->text(), QStringLiteral("Play"));
    EXPECT_EQ(panel->Button(1000)->toolTip(), QStringLiteral("Play (Space)"));
    EXPECT_EQ(panel->VolumeSlider()->GetPos(), 99);
    EXPECT_NE(panel->Engine(), nullptr);
    saveScreenshot(*panel, QStringLiteral("panel-idle"));
}

TEST_F(PanelTest, LayoutAtTheUsualSize)
{
    auto panel = makePanel(false, {800, 500});
    const int H = 500, B = 117;
    EXPECT_EQ(panel->VideoRect(), QRect(0, 0, 800, H - B));
    EXPECT_EQ(panel->PlayRect(), QRect((800 - 68) / 2, H - 58 - 34 + 16, 68, 68));
    EXPECT_EQ(panel->TimeRect(), QRect(QPoint(650, H - B + 1), QPoint(784, H - B + 19)));
    EXPECT_EQ(panel->Button(1006)->geometry(), QRect(800 - 15 - 31, H - 58 - 15 + 16, 31, 31));
    EXPECT_EQ(panel->Button(1008)->geometry().left(), 800 - 15 - 31 - 4 * 43);
    EXPECT_EQ(panel->Button(1011)->geometry(), QRect(15, H - 58 - 19 + 16, 39, 39));
    EXPECT_EQ(panel->VolumeSlider()->geometry(), QRect(64, H - 58 - 19 + 16 + 12, 90, 14));
    EXPECT_EQ(panel->SeekSlider()->geometry(), QRect(16, H - B + 27, 800 - 34, 8));
    EXPECT_EQ(panel->Button(1004)->size(), QSize(0, 0));
    EXPECT_EQ(hub.countPosted(UM_FIT_PANEL_WIDTH), 0);
}

TEST_F(PanelTest, NarrowWindowMovesTheRightGroupAndAsksForRoom)
{
    // Where the narrow-row rules fit (726 pixels): the right group follows Next File.
    auto wide = makePanel(false, {726, 400});
    const QRect next = wide->Button(1003)->geometry();
    const int nextRight = next.left() + next.width();
    EXPECT_EQ(wide->Button(1008)->x(), nextRight + 30);
    EXPECT_EQ(wide->Button(1007)->x(), nextRight + 30 + 43);
    EXPECT_EQ(wide->Button(1006)->size(), QSize(40, 31));
    // The volume slider keeps 30 pixels from Prev File, Sound 10 left of it.
    const QRect prev = wide->Button(1002)->geometry();
    const QRect volume = wide->VolumeSlider()->geometry();
    EXPECT_LE(volume.left() + volume.width(), prev.left() - 30);
    EXPECT_EQ(wide->Button(1011)->x() + 39, volume.left() - 10);

    // Narrower, where those rules would cut controls off, the groups close
    // up: every visible control lies inside the panel, none over another.
    for (const int width : {560, 480}) {
        auto panel = makePanel(false, {width, 310});
        std::vector<QRect> shown;
        for (int id : {1000, 1002, 1003, 1006, 1007, 1008, 1010, 1011})
            shown.push_back(panel->Button(id)->geometry());
        if (!panel->VolumeSlider()->isHidden())
            shown.push_back(panel->VolumeSlider()->geometry());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_GE(shown[i].left(), 0) << width << " control " << i;
            EXPECT_LT(shown[i].right(), width) << width << " control " << i;
            for (std::size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i].intersects(shown[j]))
                    << width << " controls " << i << " and " << j << ": " << shown[i].x() << "+" << shown[i].width()
                    << "," << shown[i].y() << "+" << shown[i].height() << " / " << shown[j].x() << "+" << shown[j].width()
                    << "," << shown[j].y() << "+" << shown[j].height();
        }
        saveScreenshot(*panel, QStringLiteral("panel-%1").arg(width));
    }
    auto tiny = makePanel(false, {400, 290});
    EXPECT_TRUE(waitFor([&] { return hub.countPosted(UM_FIT_PANEL_WIDTH) > 0; }, 2000));
    EXPECT_GT(hub.countPosted(UM_FIT_PANEL_HEIGHT), 0);
}

TEST_F(PanelTest, WithoutARecordingCommandsSayWhatToDo)
{
    auto panel = makePanel();
    // Play and Next File say what to do, through the window (which shows
    // the same text once while its box is up).
    panel->OnCommand(1000);
    panel->OnCommand(1003);
    ASSERT_EQ(hub.errors.size(), 2u);
    for (const SError& error : hub.errors) {
        EXPECT_EQ(error.area, EErrorArea::Command);
        EXPECT_EQ(error.UserText(), QStringLiteral("Click on left play list."));
    }
    EXPECT_EQ(hub.sent.size(), 2u) << "nothing but the two words";
    // Full screen without a recording: 2026 with 0, normal image.
    panel->OnCommand(1008);
    ASSERT_EQ(hub.countSent(UM_FULL_SCREEN, 0), 1);
    EXPECT_EQ(panel->Button(1008)->ImageShown(), 0);
    // Sound works without a recording.
    panel->OnCommand(1011);
    EXPECT_EQ(panel->Button(1011)->ImageShown(), 1);
    EXPECT_EQ(panel->VolumeSlider()->GetPos(), 0);
    panel->OnCommand(1011);
    EXPECT_EQ(panel->VolumeSlider()->GetPos(), 99);
}

TEST_F(PanelTest, VolumeIsReadMachineWideFirstAndWrittenToBoth)
{
    for (const auto& [hive, value] : {std::pair{RegHive::LocalMachine, 40u}, std::pair{RegHive::CurrentUser, 70u}}) {
        CERegKey key;
        ASSERT_EQ(key.Create(hive, kSettingsKey), ERROR_SUCCESS);
        ASSERT_EQ(key.SetDWORDValue(value, u"volume"), ERROR_SUCCESS);
    }
    {
        auto panel = makePanel();
        EXPECT_EQ(panel->Controller().nVolume(), 40);
        EXPECT_EQ(panel->VolumeSlider()->GetPos(), 40);
        panel->VolumeSlider()->SetPos(25);
        emit panel->VolumeSlider()->Notify(kBitSliderVolumeReleased);
        EXPECT_EQ(panel->Controller().nVolume(), 25);
    }
    for (const RegHive hive : {RegHive::LocalMachine, RegHive::CurrentUser}) {
        CERegKey key;
        quint32 value = 0;
        ASSERT_EQ(key.Open(hive, kSettingsKey, KEY_READ), ERROR_SUCCESS);
        ASSERT_EQ(key.QueryDWORDValue(value, u"volume"), ERROR_SUCCESS);
        EXPECT_EQ(value, 25u);
    }
    EXPECT_EQ(ReadVolume(), 25) << "the settings store reads back what the panel kept";
}

TEST_F(PanelTest, StoredVolume150StartsAtFull)
{
    CERegKey key;
    ASSERT_EQ(key.Create(RegHive::CurrentUser, kSettingsKey), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWORDValue(150, u"volume"), ERROR_SUCCESS);
    auto panel = makePanel();
    EXPECT_EQ(panel->Controller().nVolume(), 99);
}

TEST_F(PanelTest, FailedOpenResetsTellsOnceAndAsksForDecodersBetweenAttempts)
{
    auto panel = makePanel();
    panel->OpenRecording(test::EngineMedia().notMedia);
    EXPECT_EQ(panel->Engine()->State(), CPlaybackEngine::EState::Opening);
    ASSERT_TRUE(waitFor([&] { return panel->Engine()->State() == CPlaybackEngine::EState::Idle; }));
    EXPECT_EQ(hub.countSent(UM_REGISTER_DECODERS), 2);
    EXPECT_EQ(hub.countSent(UM_OPEN_RECORDING, 0), 1) << "the other panes go back to nothing open";
    EXPECT_TRUE(panel->Button(1000)->IsDisabledLook());
    EXPECT_EQ(panel->Controller().nPlayState(), 0);
    // Both manual attempts say the same, to the window (which shows it once);
    // the open's end adds nothing of its own.
    ASSERT_EQ(hub.errors.size(), 2u);
    for (const SError& error : hub.errors) {
        EXPECT_EQ(error.area, EErrorArea::Playback);
        EXPECT_EQ(error.UserText(), QStringLiteral("Coudn't load any ffdshow!!"));
    }
}

// A real recording in the panel, frames painted by the panel itself.
TEST_F(PanelTest, PlaysSeeksChangesRateCapturesAndAsksForTheNextFile)
{
    auto panel = makePanel();
    const QString video = test::EngineMedia().h264AacMov; // 4 s
    // Its telemetry, from the main frame: a fix each second, further north each.
    CGPSInfo telemetry;
    for (int second = 0; second < 4; ++second)
        test::addSecond(telemetry, true, 48.1 + second * 0.01, 11.5, 20, 90);
    panel->SetNextTelemetry(telemetry);
    const QString identifier = QStringLiteral("00112233445566778899aabbccddeeff");
    ASSERT_TRUE(openRecording(*panel, video, identifier));
    EXPECT_EQ(panel->TimeText(), QStringLiteral("00:00 / 00:04"));
    EXPECT_EQ(panel->Controller().nPlayState(), 1);
    EXPECT_EQ(panel->Button(1000)->ImageShown(), 1);
    EXPECT_EQ(panel->Button(1000)->toolTip(), QStringLiteral("Pause (Space)"));
    EXPECT_FALSE(panel->Button(1003)->IsDisabledLook());
    EXPECT_EQ(panel->SeekSlider()->maximum(), 4);
    ASSERT_TRUE(waitFor([&] { return panel->FramesPainted() > 0; }));

    // The picture is in the video area, not the idle gradient, with its own
    // shape: a 4:3 picture in the wide area leaves dark bars at the sides.
    const QImage shot = panel->grab().toImage();
    EXPECT_NE(shot.pixelColor(panel->VideoRect().center()), QColor(0xEE, 0xEE, 0xEE));
    const QColor bar = shot.pixelColor(panel->VideoRect().left() + 20, panel->VideoRect().center().y());
    EXPECT_LT(std::max({bar.red(), bar.green(), bar.blue()}), 60) << "the stage shows beside the picture";
    saveScreenshot(*panel, QStringLiteral("panel-playing"));

    // A click on the slider at half its width seeks to 2 s.
    panel->OnCommand(1000); // pause first so the position stays put
    EXPECT_EQ(panel->Controller().nPlayState(), 0);
    QSlider* seek = panel->SeekSlider();
    click(*seek, QPoint(seek->width() / 2, 3));
    EXPECT_EQ(panel->TimeText(), QStringLiteral("00:02 / 00:04")) << "the target shows at once";
    // The other panes hear the second once the frame is there.
    ASSERT_TRUE(waitFor([&] { return hub.countSent(UM_PLAY_POSITION, 2) == 1; }));
    EXPECT_DOUBLE_EQ(panel->Engine()->Position(), 2.0);

    // Capture while paused: the snapshot is filed in the snapshot folder with
    // the recording's identifier and the fix of its second; 2034 tells where
    // with the second, then 2038 has the list show it.
    panel->OnCommand(1007);
    EXPECT_EQ(hub.countSent(UM_SNAPSHOT_TAKEN, 2), 1);
    EXPECT_EQ(hub.countSent(UM_RESELECT_OPENED, 2), 1);
    ASSERT_EQ(hub.snapshots.size(), 1u);
    const SStoredSnapshot& taken = hub.snapshots.front();
    EXPECT_EQ(taken.path, QDir(RenderSettings().SnapShotPath).filePath(QFileInfo(video).completeBaseName() +
                                                                       QStringLiteral("_00002000.jpg")))
        << taken.error.UserText().toStdString();
    EXPECT_DOUBLE_EQ(taken.seconds, 2.0);
    QImageReader reader(taken.path);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), QSize(320, 240));
    EXPECT_EQ(ReadImageComment(taken.path), identifier);
    const test::ProcessResult exif = test::runProcess(
        QStringLiteral("exiftool"), {QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-GPSLatitude"), taken.path});
    EXPECT_NEAR(QJsonDocument::fromJson(exif.out).array().at(0).toObject().value(QStringLiteral("GPSLatitude")).toDouble(),
                48.12, 1e-4)
        << exif.out.constData();
    EXPECT_TRUE(QDir(GetTempFolder()).entryList(QDir::Files).isEmpty()) << "nothing is left in the temporary folder";

    // Rates: only while playing.
    panel->OnCommand(1004);
    EXPECT_EQ(panel->Rate(), 1.0f);
    panel->OnCommand(1000);
    panel->OnCommand(1004);
    EXPECT_EQ(panel->Rate(), 2.0f);
    panel->OnCommand(1005);
    EXPECT_EQ(panel->Rate(), 0.5f);
    panel->OnCommand(1000);
    panel->OnCommand(1000);
    EXPECT_EQ(panel->Rate(), 1.0f);

    // Capture while playing keeps playing at 1.0.
    panel->OnCommand(1007);
    EXPECT_EQ(panel->Controller().nPlayState(), 1);
    ASSERT_EQ(hub.snapshots.size(), 2u);
    EXPECT_TRUE(hub.snapshots.back()) << hub.snapshots.back().error.UserText().toStdString();

    // The end of the recording asks for the next file, once.
    ASSERT_TRUE(waitFor([&] { return hub.countSent(UM_SELECT_RELATIVE, 1) > 0; }, 30000))
        << "seeking " << panel->Engine()->IsSeeking() << " at end " << panel->Engine()->IsAtEnd() << " position "
        << panel->Engine()->Position() << " state " << panel->Controller().nPlayState() << " timer "
        << panel->Controller().TimerRunning() << " rate " << panel->Engine()->Rate();
    EXPECT_FALSE(panel->Controller().TimerRunning());
    QApplication::processEvents();
    EXPECT_EQ(hub.countSent(UM_SELECT_RELATIVE, 1), 1);
    EXPECT_EQ(panel->TimeText(), QStringLiteral("00:04 / 00:04"));
}

TEST_F(PanelTest, EachSeekTellsItsSecondOnceTheLastOneTooAndAPauseNothing)
{
    auto panel = makePanel();
    ASSERT_TRUE(openRecording(*panel, test::EngineMedia().h264AacMov)); // 4 s
    int pauses = 0;
    int seeks = 0;
    // Connected after the panel: when these count, the panel has done its part.
    QObject::connect(panel->Engine(), &CPlaybackEngine::paused, [&pauses](double) { ++pauses; });
    QObject::connect(panel->Engine(), &CPlaybackEngine::seekDone, [&seeks](double) { ++seeks; });

    panel->OnCommand(1000);
    ASSERT_TRUE(waitFor([&] { return pauses == 1; }));
    hub.sent.clear();
    panel->OnCommand(1000);
    panel->OnCommand(1000);
    ASSERT_TRUE(waitFor([&] { return pauses == 2; }));
    EXPECT_EQ(hub.countSent(UM_PLAY_POSITION), 0) << "a pause tells nobody";

    EXPECT_TRUE(panel->IsShortOfEnd());
    panel->SeekTo(4);
    ASSERT_TRUE(waitFor([&] { return seeks == 1; }));
    EXPECT_FALSE(panel->IsShortOfEnd()) << "a click on its row plays it again";
    EXPECT_EQ(hub.countSent(UM_PLAY_POSITION), 1);
    EXPECT_EQ(hub.countSent(UM_PLAY_POSITION, 4), 1) << "the last second is told as any other";
    EXPECT_EQ(panel->TimeText(), QStringLiteral("00:04 / 00:04"));

    panel->SeekTo(1);
    ASSERT_TRUE(waitFor([&] { return seeks == 2; }));
    EXPECT_EQ(hub.countSent(UM_PLAY_POSITION), 2);
    EXPECT_EQ(hub.countSent(UM_PLAY_POSITION, 1), 1);
    EXPECT_TRUE(panel->IsShortOfEnd());
}

TEST_F(PanelTest, SettingsPreviewTheSnapshotFolderBesideTheOpenRecording)
{
    auto panel = makePanel();
    RenderSettings().SnapShotPath = QStringLiteral("Shots");
    const auto previewOfSettings = [&] {
        QString preview;
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [poll, &preview] {
            auto* dlg = qobject_cast<CSettingDlg*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            poll->deleteLater();
            poll->stop();
            QTextDocument shown;
            shown.setHtml(dlg->previewLabel()->toolTip());
            preview = shown.toPlainText();
            dlg->reject();
        });
        poll->start(5);
        panel->OnCommand(1016);
        return preview;
    };
    EXPECT_EQ(previewOfSettings(), QStringLiteral("Shots")) << "nothing open: the folder as it is";
    const QString video = test::EngineMedia().h264AacMov;
    ASSERT_TRUE(openRecording(*panel, video));
    EXPECT_EQ(previewOfSettings(),
              QDir::toNativeSeparators(QFileInfo(video).absoluteDir().filePath(QStringLiteral("Shots"))));
}

TEST_F(PanelTest, FullScreenAndEscWithARecording)
{
    auto panel = makePanel();
    ASSERT_TRUE(openRecording(*panel, test::EngineMedia().h264AacMov));
    // Double click in the video area = Full Screen.
    const QPointF at(panel->VideoRect().center());
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, panel->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(panel.get(), &dbl);
    EXPECT_EQ(g_bFullScreen, 1);
    EXPECT_EQ(hub.countSent(UM_FULL_SCREEN, 1), 1);
    EXPECT_EQ(panel->Button(1008)->ImageShown(), 1);
    // Esc, wherever the focus is in the window.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(panel.get(), &esc);
    QApplication::processEvents();
    panel->OnCommand(1008);
    panel->OnCommand(1008);
    EXPECT_EQ(hub.countSent(UM_FULL_SCREEN, 1), 2);
}

TEST_F(PanelTest, ResetGoesBackToTheLogo)
{
    auto panel = makePanel();
    ASSERT_TRUE(openRecording(*panel, test::EngineMedia().h264AacMov));
    panel->ResetPanel();
    EXPECT_FALSE(panel->Engine()->IsOpen());
    EXPECT_TRUE(panel->Button(1000)->IsDisabledLook());
    EXPECT_EQ(panel->SeekSlider()->maximum(), 0);
    EXPECT_EQ(panel->TimeText(), QStringLiteral("00:00 / 00:00")) << "no time of the recording that was";
    const QImage shot = panel->grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 0), QColor(0xEE, 0xEE, 0xEE));
}

// The overlay renderer drawing into the panel's own native child window: only
// under a real X server (run the tests under xvfb-run with QT_QPA_PLATFORM=xcb).
TEST_F(PanelTest, OverlayRendererDrawsIntoThePanelsWindow)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs an X server";
    auto panel = makePanel(true, {640, 480});
    QWidget* videoWindow = panel->VideoWindow();
    ASSERT_NE(videoWindow, nullptr);
    EXPECT_EQ(videoWindow->geometry(), panel->VideoRect());
    ASSERT_TRUE(openRecording(*panel, test::EngineMedia().h264AacMov));
    EXPECT_TRUE(videoWindow->isVisible());
    EXPECT_TRUE(videoWindow->testAttribute(Qt::WA_NativeWindow));
    // The sink shows frames in that window: the X server holds a coloured
    // bar of the test picture there (the idle look is grey, the stage dark).
    QImage shown;
    const bool painted = waitFor([&] {
        shown = panel->screen()->grabWindow(panel->winId()).toImage();
        if (shown.isNull())
            return false;
        const QPoint centre = panel->VideoRect().center();
        const QColor c = shown.pixelColor(centre.x() + 2, centre.y()); // the yellow bar
        const int hi = std::max({c.red(), c.green(), c.blue()}), lo = std::min({c.red(), c.green(), c.blue()});
        return hi - lo > 80;
    });
    EXPECT_TRUE(painted);
    const QString shot = qEnvironmentVariable("WENDAX_SCREENSHOT_DIR");
    if (!shot.isEmpty())
        panel->screen()->grabWindow(panel->winId()).save(QDir(shot).filePath(QStringLiteral("panel-overlay.png")));
    // The frame grab of the capture works on this renderer too.
    panel->OnCommand(1000);
    panel->OnCommand(1007);
    ASSERT_EQ(hub.snapshots.size(), 1u);
    EXPECT_EQ(QImageReader(hub.snapshots.front().path).format(), QByteArray("jpeg"));
    panel->ResetPanel();
    EXPECT_FALSE(videoWindow->isVisible());
}

// Run by the ctest entry UiTestsOnWayland, under a headless weston with the
// kernel's version given as 5.14: the variant rule alone would choose the
// overlay renderer, which cannot draw there.
TEST_F(PanelTest, PlaysOnWaylandWithAnOlderKernel)
{
    if (QGuiApplication::platformName() != QStringLiteral("wayland"))
        GTEST_SKIP() << "runs under a Wayland compositor (ctest entry UiTestsOnWayland)";
    ASSERT_LT(GetWindowsMajorVersion(), 6);
    auto panel = std::make_unique<CXRKMoviePanelView>(); // the program's own choice of renderer
    panel->resize(800, 500);
    panel->show();
    EXPECT_EQ(panel->VideoWindow(), nullptr) << "no overlay window off X11";
    ASSERT_TRUE(openRecording(*panel, test::EngineMedia().h264AacMov));
    EXPECT_TRUE(waitFor([&] { return panel->FramesPainted() > 0; }));
    EXPECT_EQ(panel->Controller().nPlayState(), 1);
}

// The keys' owners: a text field keeps what it types, the list its arrows,
// and a click on the picture gives the panel the arrows for the volume.
TEST_F(PanelTest, KeysGoToTheWidgetThatOwnsThemAndTheHeldVolumeStays)
{
    QWidget window;
    auto* panel = new CXRKMoviePanelView(&window, [] { return std::make_unique<cVideo9>(); });
    panel->setGeometry(0, 0, 800, 500);
    auto* field = new QLineEdit(&window);
    field->setGeometry(0, 510, 200, 30);
    auto* list = new QListWidget(&window);
    list->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    list->setGeometry(300, 510, 200, 80);
    list->setCurrentRow(1);
    window.resize(820, 600);
    window.show();
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(&window);
    QT_WARNING_POP
    ASSERT_TRUE(waitFor([&] { return window.isActiveWindow(); }, 5000));
    // As the window system delivers a key: the window's shortcuts see it first.
    auto key = [](QWidget* target, int k) {
        QKeyEvent override(QEvent::ShortcutOverride, k, Qt::NoModifier);
        QApplication::sendEvent(target, &override);
        if (!override.isAccepted()) {
            QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier);
            QApplication::sendEvent(target, &down);
        }
    };
    const int volume = panel->Controller().nVolume();

    field->setFocus();
    key(field, Qt::Key_Space);
    EXPECT_TRUE(hub.errors.empty()) << "Space belongs to the text field, not to Play";

    list->setFocus();
    key(list, Qt::Key_Up);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(panel->Controller().nVolume(), volume);

    click(*panel, panel->VideoRect().center());
    EXPECT_TRUE(panel->hasFocus());
    key(panel, Qt::Key_Down);
    EXPECT_EQ(panel->Controller().nVolume(), volume - 5);
    EXPECT_EQ(list->currentRow(), 0);

    // A held volume thumb stays where the mouse is while the panel redraws
    // its controls (as each tick does), and the release applies it.
    CBitSlider* slider = panel->VolumeSlider();
    const QPointF from(slider->width() - 4, slider->height() / 2), to(slider->width() / 4, slider->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, from, slider->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(slider, &press);
    QMouseEvent move(QEvent::MouseMove, to, slider->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(slider, &move);
    const int held = slider->GetPos();
    EXPECT_LT(held, 50);
    panel->OnCommand(0); // no command: the controls are redrawn from the controller
    EXPECT_EQ(slider->GetPos(), held);
    QMouseEvent release(QEvent::MouseButtonRelease, to, slider->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(slider, &release);
    EXPECT_EQ(panel->Controller().nVolume(), held);
}

namespace {

// A demo card of one recording by three cameras: front (blue sky), rear
// (orange sky) and interior (violet sky), every picture carrying the second
// of the recording in its cue strip.
struct SChannelCard {
    QTemporaryDir dir;
    QString front;
    std::vector<SXRKChannelItem> channels; // rear, interior
};

const SChannelCard& channelCard()
{
    static SChannelCard* card = [] {
        auto* c = new SChannelCard;
        const auto made = test::runProcess(test::binDir() + QStringLiteral("/wendax-democard"),
            {QStringLiteral("--out"), c->dir.path(), QStringLiteral("--drives"), QStringLiteral("1"), QStringLiteral("--videos-per-drive"),
             QStringLiteral("1"), QStringLiteral("--seconds"), QStringLiteral("6"), QStringLiteral("--emergency"), QStringLiteral("0"),
             QStringLiteral("--broken"), QStringLiteral("0"), QStringLiteral("--channels"), QStringLiteral("front,rear,interior"),
             QStringLiteral("--quiet")});
        EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
        const QString rec = c->dir.filePath(QStringLiteral("REC/"));
        c->front = rec + QStringLiteral("20261216_081500_0001F.MOV");
        c->channels.push_back({EChannel::Rear, rec + QStringLiteral("20261216_081500_0001R.MOV")});
        c->channels.push_back({EChannel::Interior, rec + QStringLiteral("20261216_081500_0001I.MOV")});
        return c;
    }();
    return *card;
}

// What a picture in `box` of a grab shows: the colour of its sky (its hue)
// and the second in its cue strip.
struct SSeen {
    int hue = -1;
    int second = -1;
};

SSeen seenIn(const QImage& shot, const QRect& box)
{
    const QRect picture = FittedRect(QSize(320, 240), box);
    SSeen seen;
    seen.hue = shot.pixelColor(picture.left() + picture.width() * 3 / 4, picture.top() + picture.height() / 60 + 1).hsvHue();
    const int strip = std::max(4, picture.height() / 12);
    const int y = picture.bottom() - strip / 2;
    seen.second = 0;
    for (int c = 0; c < 8; ++c)
        seen.second = seen.second << 1 | (qGray(shot.pixel(picture.left() + picture.width() * (2 * c + 1) / 16, y)) > 128);
    return seen;
}

constexpr int kFrontHue = 216, kRearHue = 21, kInteriorHue = 276;

// Whether the top of the picture in a place carries a label in its middle: a
// dark box with light letters where the sky would be.
bool labelled(const QImage& shot, const QRect& place)
{
    const QRect box = FittedRect(QSize(320, 240), place);
    int dark = 0, light = 0, all = 0;
    for (int y = box.top() + 3; y < box.top() + 18; ++y)
        for (int x = box.center().x() - 12; x <= box.center().x() + 12; ++x, ++all) {
            const QColor c = shot.pixelColor(x, y);
            dark += std::max({c.red(), c.green(), c.blue()}) < 90;
            light += std::min({c.red(), c.green(), c.blue()}) > 180;
        }
    return dark > all / 3 && light > all / 50;
}

} // namespace

// Two cameras: the rear picture is inset in a corner of the front one, both
// on one clock, and what the user does moves both.
TEST_F(PanelTest, ChannelsPlayInStepInsetSideBySideOrAlone)
{
    const SChannelCard& card = channelCard();
    auto panel = makePanel(false, {900, 600});
    panel->SetNextChannels(EChannel::Front, {card.channels[0]});
    ASSERT_TRUE(openRecording(*panel, card.front));
    ASSERT_TRUE(waitFor([&] { return panel->PicturePlaces().size() == 2; })) << "the rear picture is there";

    // Playing (an open plays): the frames the two show are never more than a frame apart.
    ASSERT_EQ(panel->Controller().nPlayState(), 1);
    double front = 0, rear = 0, worst = 0;
    int samples = 0;
    ASSERT_TRUE(waitFor([&] {
        if (panel->Engine()->FrameOnScreen(nullptr, &front) && panel->Engine()->ChannelFrame(0, nullptr, &rear) && front > 0.3) {
            worst = std::max(worst, std::abs(front - rear));
            ++samples;
        }
        return front > 2.5;
    }));
    EXPECT_GT(samples, 5);
    EXPECT_LE(worst, 0.1 + 1e-6) << "one frame at 10 fps";

    // Paused and moved: both stop on the frame of the same second.
    panel->OnCommand(CXRKMoviePanelView::IDC_PLAY);
    ASSERT_EQ(panel->Controller().nPlayState(), 0);
    panel->SeekTo(4);
    ASSERT_TRUE(waitFor([&] {
        return panel->Engine()->ChannelFrame(0, nullptr, &rear) && std::abs(rear - 4.0) < 0.05 && !panel->Engine()->IsSeeking();
    }));
    std::vector<SPicturePlace> places = panel->PicturePlaces();
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].box, panel->VideoRect());
    // In the corner of the main picture (not of the black bars beside it), a
    // sixteenth of it.
    const QRect picture = FittedRect(QSize(320, 240), panel->VideoRect());
    EXPECT_EQ(places[1].box.size(), QSize(picture.width() / 4, picture.height() / 4));
    EXPECT_EQ(places[1].box.bottomRight(), picture.bottomRight());
    QImage shot = panel->grab().toImage();
    saveScreenshot(*panel, QStringLiteral("panel-channels-inset"));
    SSeen main = seenIn(shot, places[0].box.adjusted(0, 0, 0, 0)), inset = seenIn(shot, places[1].box);
    EXPECT_NEAR(main.hue, kFrontHue, 15);
    EXPECT_NEAR(inset.hue, kRearHue, 15);
    EXPECT_EQ(inset.second, 4);
    // Each picture says which camera it is.
    EXPECT_EQ(panel->PictureLabel(0), QStringLiteral("front"));
    EXPECT_EQ(panel->PictureLabel(1), QStringLiteral("rear"));
    EXPECT_TRUE(labelled(shot, places[0].box));
    EXPECT_TRUE(labelled(shot, places[1].box));
    // The front's cue strip lies under the inset; the time of its frame says the same.
    EXPECT_EQ(int(panel->Engine()->Position()), 4);

    // C: side by side, main alone, back to the inset.
    panel->CycleChannelLayout(); // the C key
    EXPECT_EQ(panel->ChannelLayout(), EChannelLayout::SideBySide);
    places = panel->PicturePlaces();
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].box.width(), panel->VideoRect().width() / 2);
    shot = panel->grab().toImage();
    saveScreenshot(*panel, QStringLiteral("panel-channels-side-by-side"));
    main = seenIn(shot, places[0].box);
    const SSeen right = seenIn(shot, places[1].box);
    EXPECT_TRUE(labelled(shot, places[0].box));
    EXPECT_TRUE(labelled(shot, places[1].box));
    EXPECT_NEAR(main.hue, kFrontHue, 15);
    EXPECT_NEAR(right.hue, kRearHue, 15);
    EXPECT_EQ(main.second, 4);
    EXPECT_EQ(right.second, 4);
    panel->CycleChannelLayout(); // the C key
    EXPECT_EQ(panel->PicturePlaces().size(), 1u);
    panel->CycleChannelLayout(); // the C key
    EXPECT_EQ(panel->ChannelLayout(), EChannelLayout::Inset);

    // A click on the inset makes the rear the main picture; snapshots take it.
    click(*panel, panel->PicturePlaces()[1].box.center());
    EXPECT_EQ(panel->MainPicture(), 1);
    shot = panel->grab().toImage();
    EXPECT_NEAR(seenIn(shot, panel->PicturePlaces()[0].box).hue, kRearHue, 15);
    EXPECT_NEAR(seenIn(shot, panel->PicturePlaces()[1].box).hue, kFrontHue, 15);
    // It stays the main picture in the drive's next recording, not in another drive's.
    panel->SetDriveRecordings({card.front}, QStringLiteral("drive"), {});
    panel->SetNextChannels(EChannel::Front, {card.channels[0]});
    ASSERT_TRUE(openRecording(*panel, card.front));
    ASSERT_TRUE(waitFor([&] { return panel->PicturePlaces().size() == 2; }));
    EXPECT_EQ(panel->MainPicture(), 0) << "another drive: the recording's own camera";
    click(*panel, panel->PicturePlaces()[1].box.center());
    panel->SetDriveRecordings({card.front}, QStringLiteral("drive"), {});
    panel->SetNextChannels(EChannel::Front, {card.channels[0]});
    ASSERT_TRUE(openRecording(*panel, card.front));
    ASSERT_TRUE(waitFor([&] { return panel->PicturePlaces().size() == 2; }));
    EXPECT_EQ(panel->MainPicture(), 1) << "the same drive: the camera chosen";
    panel->OnCommand(CXRKMoviePanelView::IDC_PLAY);
    panel->SeekTo(4);
    ASSERT_TRUE(waitFor([&] {
        return panel->Engine()->ChannelFrame(0, nullptr, &rear) && std::abs(rear - 4.0) < 0.05 && !panel->Engine()->IsSeeking();
    }));
    // The recording's name, the frame's time and the channel pictured.
    const auto named = [](const SStoredSnapshot& taken, const QString& channel) {
        return QDir(RenderSettings().SnapShotPath).filePath(SnapshotFileName(channelCard().front, taken.seconds, channel));
    };
    panel->OnCommand(CXRKMoviePanelView::IDC_CAPTURE);
    ASSERT_EQ(hub.snapshots.size(), 1u);
    const SStoredSnapshot rearShot = hub.snapshots[0];
    EXPECT_EQ(rearShot.path, named(rearShot, QStringLiteral("rear"))) << rearShot.error.UserText().toStdString();
    EXPECT_NEAR(rearShot.seconds, 4.0, 0.05);
    EXPECT_NEAR(QImage(rearShot.path).pixelColor(240, 4).hsvHue(), kRearHue, 15);

    // Shift+S: one picture of each channel, named with it; the rear's frame
    // again gets a name of its own.
    hub.snapshots.clear();
    panel->CaptureAllChannels(); // Shift+S
    ASSERT_EQ(hub.snapshots.size(), 2u);
    EXPECT_EQ(hub.snapshots[0].path, named(hub.snapshots[0], QStringLiteral("front")));
    EXPECT_EQ(hub.snapshots[1].path, rearShot.path.chopped(4) + QStringLiteral("(2).jpg"));
    EXPECT_NEAR(QImage(hub.snapshots[0].path).pixelColor(240, 4).hsvHue(), kFrontHue, 15);
    EXPECT_NEAR(QImage(hub.snapshots[1].path).pixelColor(240, 4).hsvHue(), kRearHue, 15);

    // A drag: key frames while it goes on, then both land exactly where it stopped.
    panel->ScrubTo(2);
    panel->ScrubTo(1);
    ASSERT_TRUE(waitFor([&] {
        return !panel->Engine()->IsSeeking() && panel->Engine()->FrameOnScreen(nullptr, &front)
            && panel->Engine()->ChannelFrame(0, nullptr, &rear) && std::abs(front - 1.0) < 0.05;
    }));
    EXPECT_NEAR(rear, 1.0, 0.05);
}

// Three cameras: two insets, three columns; a rear file that does not play
// leaves the others playing.
TEST_F(PanelTest, WhereItStoodAndTheCamerasLayoutComeBackWithTheNextPanel)
{
    const SChannelCard& card = channelCard();
    {
        auto panel = makePanel();
        panel->SetNextChannels(EChannel::Front, {card.channels[0]});
        ASSERT_TRUE(openRecording(*panel, card.front));
        panel->CycleChannelLayout(); // side by side
        panel->OnCommand(CXRKMoviePanelView::IDC_PLAY); // pause
        panel->SeekTo(3);
        ASSERT_TRUE(waitFor([&] { return !panel->Engine()->IsSeeking() && panel->Controller().SeekPos() == 3; }));
    } // the window closes
    const SResumePoint point = ReadResumePoint();
    EXPECT_EQ(point.recording, card.front);
    EXPECT_NEAR(point.positionMs, 3000, 100);
    EXPECT_EQ(point.channelLayout, int(EChannelLayout::SideBySide));

    // The next start: the layout as it was, and the recording from there.
    auto panel = makePanel();
    EXPECT_EQ(panel->ChannelLayout(), EChannelLayout::SideBySide);
    panel->SetNextStart(point.positionMs / 1000.0);
    ASSERT_TRUE(openRecording(*panel, card.front));
    EXPECT_TRUE(waitFor([&] { return !panel->Engine()->IsSeeking() && panel->Engine()->Position() >= 2.9; }))
        << panel->Engine()->Position();
    // Closed with nothing open: nothing to come back to.
    panel->ResetPanel();
    panel.reset();
    EXPECT_TRUE(ReadResumePoint().recording.isEmpty());
}

TEST_F(PanelTest, ThreeChannelsAndABrokenOne)
{
    const SChannelCard& card = channelCard();
    auto panel = makePanel(false, {900, 600});
    panel->SetNextChannels(EChannel::Front, card.channels);
    ASSERT_TRUE(openRecording(*panel, card.front));
    ASSERT_TRUE(waitFor([&] { return panel->PicturePlaces().size() == 3; }));
    panel->SeekTo(2);
    ASSERT_TRUE(waitFor([&] {
        double s = 0;
        return panel->Engine()->ChannelFrame(1, nullptr, &s) && std::abs(s - 2.0) < 0.05 && !panel->Engine()->IsSeeking();
    }));
    std::vector<SPicturePlace> places = panel->PicturePlaces();
    const QRect video = panel->VideoRect(), picture = FittedRect(QSize(320, 240), video);
    // Both insets in the main picture's right quarter, one above the other:
    // the rest of its bottom half stays in sight.
    EXPECT_EQ(places[1].box.bottomRight(), picture.bottomRight());
    EXPECT_EQ(places[2].box, places[1].box.translated(0, -places[1].box.height()));
    const QRect bottomLeft(picture.left(), picture.center().y(), picture.width() * 3 / 4 - 1, picture.height() / 2);
    EXPECT_FALSE(places[1].box.intersects(bottomLeft) || places[2].box.intersects(bottomLeft));
    const QImage shot = panel->grab().toImage();
    EXPECT_NEAR(seenIn(shot, places[1].box).hue, kRearHue, 15);
    EXPECT_NEAR(seenIn(shot, places[2].box).hue, kInteriorHue, 15);
    EXPECT_EQ(seenIn(shot, places[1].box).second, 2);
    EXPECT_EQ(seenIn(shot, places[2].box).second, 2);
    EXPECT_EQ(panel->PictureLabel(2), QStringLiteral("interior"));
    EXPECT_TRUE(labelled(shot, places[2].box));

    // An inset dragged to the top left takes both there; a click is no drag.
    const QPoint grip = places[2].box.center();
    const QPoint drop = video.topLeft() + QPoint(video.width() / 8, video.height() / 6);
    QMouseEvent press(QEvent::MouseButtonPress, grip, panel->mapToGlobal(grip), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(panel.get(), &press);
    for (const QPoint at : {grip + QPoint(-20, -5), (grip + drop) / 2, drop}) {
        QMouseEvent move(QEvent::MouseMove, at, panel->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(panel.get(), &move);
    }
    EXPECT_EQ(panel->PicturePlaces()[2].box.center(), drop) << "the insets follow the mouse";
    QMouseEvent release(QEvent::MouseButtonRelease, drop, panel->mapToGlobal(drop), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(panel.get(), &release);
    places = panel->PicturePlaces();
    EXPECT_EQ(panel->MainPicture(), 0);
    EXPECT_EQ(places[1].box.topLeft(), picture.topLeft());
    EXPECT_EQ(places[2].box, places[1].box.translated(0, places[1].box.height()));

    // X: the next camera is the main picture, after the last the first.
    for (const int main : {1, 2, 0}) {
        panel->ShowNextAsMain(); // the X key
        EXPECT_EQ(panel->MainPicture(), main);
        EXPECT_EQ(panel->PicturePlaces()[0].picture, main);
    }
    panel->CycleChannelLayout(); // the C key
    EXPECT_EQ(panel->PicturePlaces().size(), 3u);
    EXPECT_EQ(panel->PicturePlaces()[1].box.width(), panel->VideoRect().width() / 3);

    // The rear file cut short (no index) and the interior one gone.
    QTemporaryDir broken;
    const QString rear = broken.filePath(QStringLiteral("rear.MOV"));
    ASSERT_TRUE(QFile::copy(card.channels[0].szPath.str(), rear));
    QFile(rear).resize(QFileInfo(rear).size() / 3);
    panel->SetNextChannels(EChannel::Front, {{EChannel::Rear, rear}, {EChannel::Interior, broken.filePath(QStringLiteral("gone.MOV"))}});
    ASSERT_TRUE(openRecording(*panel, card.front));
    ASSERT_TRUE(waitFor([&] { return panel->Engine()->Position() > 1.0; })) << "the front plays";
    EXPECT_EQ(panel->PicturePlaces().size(), 1u);
    EXPECT_EQ(panel->PicturePlaces()[0].box, panel->VideoRect());
}

// With the overlay renderer the inset is a native window of its own and each
// picture's label one over it (only under a real X server, as above).
TEST_F(PanelTest, OverlayRendererLabelsEveryCamerasPicture)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs an X server";
    const SChannelCard& card = channelCard();
    auto panel = makePanel(true, {900, 600});
    panel->SetNextChannels(EChannel::Front, {card.channels[0]});
    ASSERT_TRUE(openRecording(*panel, card.front));
    ASSERT_TRUE(waitFor([&] { return panel->PicturePlaces().size() == 2; }));
    panel->OnCommand(CXRKMoviePanelView::IDC_PLAY);
    std::vector<SPicturePlace> places;
    QImage shown;
    // The X server holds what the windows show: both pictures with their labels.
    EXPECT_TRUE(waitFor([&] {
        places = panel->PicturePlaces();
        shown = panel->screen()->grabWindow(panel->winId()).toImage();
        return places.size() == 2 && labelled(shown, places[0].box) && labelled(shown, places[1].box)
               && std::abs(seenIn(shown, places[1].box).hue - kRearHue) < 15;
    }));
    saveScreenshot(*panel, QStringLiteral("panel-channels-overlay"));
    panel->ShowNextAsMain(); // X
    EXPECT_TRUE(waitFor([&] {
        shown = panel->screen()->grabWindow(panel->winId()).toImage();
        places = panel->PicturePlaces();
        return std::abs(seenIn(shown, places[0].box).hue - kRearHue) < 15 && std::abs(seenIn(shown, places[1].box).hue - kFrontHue) < 15
               && labelled(shown, places[1].box);
    }));
}
