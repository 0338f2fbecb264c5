// The main frame with panes that record what the frame asks of them: pane
// lookup, the collapse and sizing rules, every message of the hub, the status
// bar's texts and the card and power events. Settings live in a sandbox.

#include "core/files/snapshot_files.h"
#include "core/scan/recording_records.h"
#include "core/settings_sandbox.h"
#include "core/settings_store.h"
#include "core/track_page.h"
#include "test_support.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/status_bar.h"
#include "ui/frame/system_events.h"
#include "ui/frame/view_layout.h"
#include "ui/widgets/gradient_fill.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSettings>
#include <QTimer>
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace wendax {
namespace {

// What the panes were asked, in order.
QStringList g_calls;

class TestFileSel : public CGradientPane, public IFileSelPane {
public:
    using CGradientPane::CGradientPane;
    bool selectAnswer = true;
    bool SelectRelative(int step) override
    {
        g_calls << QStringLiteral("SelectRelative(%1)").arg(step);
        return selectAnswer;
    }
    void PlaySelected() override { g_calls << QStringLiteral("PlaySelected"); }
    void ReselectOpenedVideo() override { g_calls << QStringLiteral("ReselectOpenedVideo"); }
    void SaveSelectedAs() override { g_calls << QStringLiteral("SaveSelectedAs"); }
    void RefreshSources() override { g_calls << QStringLiteral("RefreshSources"); }
    void RepaintRecordingList() override { g_calls << QStringLiteral("RepaintRecordingList"); }
    void OpenPath(const QString& path) override { g_calls << QStringLiteral("OpenPath(%1)").arg(path); }
};

class TestMap : public CGradientPane, public IMapPane {
public:
    using CGradientPane::CGradientPane;
    void SetState(int state) override { g_calls << QStringLiteral("SetState(%1)").arg(state); }
    void ShowTrack(const STrackPoints& track) override { g_calls << QStringLiteral("ShowTrack(%1)").arg(track.nCount); }
};

class TestPanel : public CGradientPane, public IPanelPane {
public:
    using CGradientPane::CGradientPane;
    void OpenRecording(const QString& path, const QString& = {}) override { g_calls << QStringLiteral("OpenRecording(%1)").arg(path); }
    void SetNextTelemetry(const CGPSInfo& telemetry) override
    {
        g_calls << QStringLiteral("SetNextTelemetry(%1)").arg(telemetry.GetGPSCount());
    }
    void ResetPanel() override { g_calls << QStringLiteral("ResetPanel"); }
    void SeekToSnapshot(SXRKImageExtItem* s) override { g_calls << QStringLiteral("SeekToSnapshot(%1)").arg(s->dbSeconds); }
    void PausePlayback() override { g_calls << QStringLiteral("PausePlayback"); }
};

class TestInfo : public CGradientPane, public IInfoPane {
public:
    using CGradientPane::CGradientPane;
    bool validFix = true;
    void LoadTrack(SXRKSegmentExtItem*, SXRKVideoExtItem* v) override
    {
        g_calls << QStringLiteral("LoadTrack(%1)").arg(v->szFileName.str());
    }
    void WritePositionFile(int index) override { g_calls << QStringLiteral("WritePositionFile(%1)").arg(index); }
    bool SetCurrentIndex(int second) override
    {
        g_calls << QStringLiteral("SetCurrentIndex(%1)").arg(second);
        return validFix;
    }
    void ReleaseRecording() override { g_calls << QStringLiteral("ReleaseRecording"); }
};

SPaneFactory recordingPanes()
{
    SPaneFactory f;
    f.fileSel = [](QWidget* p) { return new TestFileSel(p); };
    f.map = [](QWidget* p) { return new TestMap(p); };
    f.panel = [](QWidget* p) { return new TestPanel(p); };
    f.info = [](QWidget* p) { return new TestInfo(p); };
    return f;
}

class MainFrameTest : public test::SettingsTest {
protected:
    MainFrameTest()
    {
        g_calls.clear();
        RenderSettings() = SRenderSettings{};
    }

    // A stored layout the frame starts from.
    void storeLayout(int cx, int cy, int row1cx, int row1cy, int row2cy)
    {
        QSettings user(QSettings::UserScope, QStringLiteral("ZELMORINC"), QStringLiteral("Wendax"));
        user.setValue(QStringLiteral("x"), 20);
        user.setValue(QStringLiteral("y"), 20);
        user.setValue(QStringLiteral("cx"), cx);
        user.setValue(QStringLiteral("cy"), cy);
        user.setValue(QStringLiteral("row1_cx"), row1cx);
        user.setValue(QStringLiteral("row1_cy"), row1cy);
        user.setValue(QStringLiteral("row2_cx"), cx - row1cx);
        user.setValue(QStringLiteral("row2_cy"), row2cy);
    }

    std::unique_ptr<CMainFrame> makeFrame(const SPaneFactory& panes = recordingPanes())
    {
        auto frame = std::make_unique<CMainFrame>(panes);
        frame->show();
        QApplication::processEvents();
        g_calls.clear();
        return frame;
    }

    static int height(CMainFrame& f, int id) { return f.GetPane(id)->height(); }
    static int width(CMainFrame& f, int id) { return f.GetPane(id)->width(); }

    // A video of a drive, with or without a start position.
    struct Recording {
        SXRKExtItem ext;
        std::unique_ptr<SXRKVideoExtItem> video;
        std::unique_ptr<SXRKSegmentExtItem> segment;
        Recording(bool startPoint, int trackStart = 0)
        {
            ext.szExt = QStringLiteral("mov");
            video = std::make_unique<SXRKVideoExtItem>(&ext, QStringLiteral("/card/REC"), QStringLiteral("0815"),
                                                       QString(), false);
            video->nTrackStart = trackStart;
            segment = std::make_unique<SXRKSegmentExtItem>(video.get());
            if (startPoint) {
                segment->nStartLon = 121000000;
                segment->nStartLat = 31000000;
            }
            video->pSegment = segment.get();
        }
    };
    static void open(CMainFrame& f, SXRKVideoExtItem* v)
    {
        f.HandleHubMessage(SHubMessage{UM_OPEN_RECORDING, 0, v, nullptr, nullptr});
    }
};

TEST_F(MainFrameTest, PanesAreFoundByLayoutIdAndMapAndInfoStartCollapsed)
{
    storeLayout(900, 600, 300, 250, 400);
    auto frame = makeFrame();
    for (int id : {1, 11, 12, 21, 23, 24, 25})
        EXPECT_NE(frame->GetPane(id), nullptr) << id;
    EXPECT_EQ(frame->GetPane(22), nullptr);
    EXPECT_NE(dynamic_cast<TestPanel*>(frame->GetPane(kLayoutPanel)), nullptr);
    EXPECT_EQ(frame->size(), QSize(900, 600));
    EXPECT_EQ(width(*frame, kLayoutFileSel), 300);
    EXPECT_EQ(height(*frame, kLayoutMap), 0);
    EXPECT_EQ(height(*frame, kLayoutInfo), 0);
    // The collapsed info pane leaves only its splitter bar.
    EXPECT_EQ(height(*frame, kLayoutPanel) + frame->GetSplitter(kLayoutRightColumn)->handleWidth(),
              frame->GetPane(kLayoutRightColumn)->height());
    // The panel's first height is kept for when telemetry opens the info pane.
    EXPECT_EQ(frame->SavedPanelHeight(), 400);
    EXPECT_EQ(frame->minimumSize(), QSize(480, 310));
}

TEST_F(MainFrameTest, FileListIsNarrowedToLeaveTheRightColumn140Pixels)
{
    storeLayout(900, 600, 800, 250, 400);
    auto frame = makeFrame();
    EXPECT_EQ(frame->WindowLayout().row1_cx, 760);
    // Laid out, the list leaves the panel the width of its control bar.
    EXPECT_EQ(width(*frame, kLayoutFileSel), 900 - 470);
}

TEST_F(MainFrameTest, PlaceholdersStandInForMissingPanesAndEveryMessageIsHarmless)
{
    storeLayout(900, 600, 300, 250, 400);
    auto frame = makeFrame(SPaneFactory{});
    EXPECT_NE(dynamic_cast<CGradientPane*>(frame->GetPane(kLayoutFileSel)), nullptr);
    Recording rec(true);
    STrackPoints track;
    SXRKImageExtItem image(rec.video.get(), QStringLiteral("/s.jpg"), QStringLiteral("0:05"), 5.0);
    for (int number : {2024, 2025, 2026, 2027, 2029, 2030, 2031, 2032, 2034, 2037, 2038, 2044, 2047, 2051, 2052,
                       2053, 2054, 2324})
        frame->HandleHubMessage(SHubMessage{number, 1, rec.video.get(), &image, &track});
    EXPECT_TRUE(frame->IsRecordingShown()); // the frame's own state still follows
    EXPECT_TRUE(g_calls.isEmpty());
}

TEST_F(MainFrameTest, MessagesReachTheAddressedPane)
{
    storeLayout(900, 600, 300, 250, 400);
    auto frame = makeFrame();
    Recording rec(true);
    SXRKImageExtItem image(rec.video.get(), QStringLiteral("/s.jpg"), QStringLiteral("0:05"), 5.0);
    SStoredSnapshot filed, failed;
    filed.path = QStringLiteral("/card/REC/Images/0815_00007250.jpg");
    failed.error = SError::Because(QStringLiteral("no room")).In(EErrorArea::Snapshot, {});
    STrackPoints empty, two;
    two.nCount = 2;
    two.dbLatitudes = {1, 2};
    two.dbLongitudes = {1, 2};
    struct Case {
        SHubMessage message;
        QStringList expected;
    };
    const Case cases[] = {
        {{UM_SELECT_RELATIVE, 1, nullptr, nullptr, nullptr}, {QStringLiteral("SelectRelative(1)"), QStringLiteral("PlaySelected")}},
        {{UM_SELECT_RELATIVE, -1, nullptr, nullptr, nullptr}, {QStringLiteral("SelectRelative(-1)"), QStringLiteral("PlaySelected")}},
        {{UM_SELECT_RELATIVE, 0, nullptr, nullptr, nullptr}, {}},
        {{UM_STOP_PLAYBACK, 0, nullptr, nullptr, nullptr}, {QStringLiteral("ResetPanel")}},
        // A snapshot is the frame's to report: no pane is asked.
        {{UM_SNAPSHOT_TAKEN, 7, nullptr, nullptr, nullptr, nullptr, &filed}, {}},
        {{UM_SNAPSHOT_TAKEN, 7, nullptr, nullptr, nullptr, nullptr, &failed}, {}},
        {{UM_SNAPSHOT_TAKEN, 7, nullptr, nullptr, nullptr}, {}},
        {{UM_SHOW_SNAPSHOT, 0, nullptr, &image, nullptr}, {QStringLiteral("SeekToSnapshot(5)")}},
        {{UM_RESELECT_OPENED, 3, nullptr, nullptr, nullptr}, {QStringLiteral("ReselectOpenedVideo")}},
        {{UM_SAVE_RECORDING_AS, 0, nullptr, nullptr, nullptr}, {QStringLiteral("SaveSelectedAs")}},
        {{UM_TITLES_READY, 0, nullptr, nullptr, nullptr}, {QStringLiteral("RepaintRecordingList")}},
        {{UM_SHOW_TRACK, 0, nullptr, nullptr, &two}, {QStringLiteral("ShowTrack(2)")}},
        {{UM_SHOW_TRACK, 0, nullptr, nullptr, &empty}, {QStringLiteral("SetState(1)")}},
        {{UM_INITIAL_SCAN, 0, nullptr, nullptr, nullptr}, {}},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        frame->HandleHubMessage(c.message);
        EXPECT_EQ(g_calls, c.expected) << c.message.nMessage << " " << c.message.lParam;
    }
    // A snapshot entry is told from a video entry by its kind.
    g_calls.clear();
    image.nType = kEntryVideo;
    frame->HandleHubMessage(SHubMessage{UM_SHOW_SNAPSHOT, 0, nullptr, &image, nullptr});
    EXPECT_TRUE(g_calls.isEmpty());
    // No change of selection, nothing to play.
    g_calls.clear();
    static_cast<TestFileSel*>(frame->GetPane(kLayoutFileSel))->selectAnswer = false;
    frame->HandleHubMessage(SHubMessage{UM_SELECT_RELATIVE, 1, nullptr, nullptr, nullptr});
    EXPECT_EQ(g_calls, QStringList{QStringLiteral("SelectRelative(1)")});
}

// Every error the user is told of ends in the frame: what the user asked for
// and did not get in a box over the window, what came from outside the
// window in the status bar.
TEST_F(MainFrameTest, ErrorsAreShownWhereTheirAreaSays)
{
    storeLayout(900, 600, 300, 250, 400);
    auto frame = makeFrame();
    frame->setWindowTitle(QStringLiteral("Wendax Player"));
    const auto shownBoxes = [&] {
        QStringList shown;
        for (QMessageBox* box : frame->findChildren<QMessageBox*>())
            if (box->isVisible()) {
                EXPECT_EQ(box->windowModality(), Qt::WindowModal) << "no event loop of its own, the window waits";
                shown << box->objectName() + u'|' + box->windowTitle() + u'|' + box->text();
            }
        return shown;
    };
    const auto report = [&](const SError& error) {
        SHubMessage message{UM_REPORT_ERROR};
        message.pError = &error;
        frame->HandleHubMessage(message);
    };
    const QString full = QStringLiteral("Cannot write /card/a.MOV: No space left on device");
    struct Case {
        SError error;
        QString box;    // objectName|caption|text, or none
        QString notice; // the status bar's, or none
    };
    const Case cases[] = {
        {SError::Because(QStringLiteral("Coudn't load any ffdshow!!")).In(EErrorArea::Playback, {}),
         QStringLiteral("playbackFailed|Error|Coudn't load any ffdshow!!"), {}},
        {SError::Because(full).In(EErrorArea::Copy, QStringLiteral("The copy was not saved.")),
         QStringLiteral("copyFailed|Wendax Player|The copy was not saved.\n") + full, {}},
        {SError::Because(QStringLiteral("Click on left play list.")).In(EErrorArea::Command, {}),
         QStringLiteral("commandRefused|Wendax Player|Click on left play list."), {}},
        {SError::Because(QStringLiteral("/tmp/fifo is a pipe")).In(EErrorArea::Request, {}), {},
         QStringLiteral("/tmp/fifo is a pipe")},
        {SError::Because(QStringLiteral("The folder cannot be kept")).In(EErrorArea::Settings, {}), {},
         QStringLiteral("The folder cannot be kept")},
        {SError{}, {}, {}},
    };
    for (const Case& c : cases) {
        for (QMessageBox* box : frame->findChildren<QMessageBox*>())
            box->close();
        frame->ShowNotice({});
        report(c.error);
        EXPECT_EQ(shownBoxes(), c.box.isEmpty() ? QStringList() : QStringList{c.box}) << c.error.LogText().toStdString();
        EXPECT_EQ(frame->Notice(), c.notice);
    }
    // The same error again while its box is up: not stacked on it.
    report(cases[0].error);
    report(cases[0].error);
    EXPECT_EQ(shownBoxes().size(), 1);
}

TEST_F(MainFrameTest, PostedMessagesArriveThroughTheEventLoopFromAnyThread)
{
    storeLayout(900, 600, 300, 250, 400);
    auto frame = makeFrame();
    std::thread worker([] { EXPECT_TRUE(PostToMainFrame(UM_TITLES_READY)); });
    worker.join();
    EXPECT_TRUE(PostToMainFrame(UM_CARD_PRESENT, 1));
    EXPECT_TRUE(g_calls.isEmpty());
    EXPECT_FALSE(frame->IsCardPresent());
    QApplication::processEvents();
    EXPECT_EQ(g_calls, QStringList{QStringLiteral("RepaintRecordingList")});
    EXPECT_TRUE(frame->IsCardPresent());
    EXPECT_EQ(SendToMainFrame(UM_CARD_PRESENT, 0), 0);
    EXPECT_FALSE(frame->IsCardPresent());
    frame.reset();
    EXPECT_FALSE(PostToMainFrame(UM_TITLES_READY)); // no main window: dropped
}

TEST_F(MainFrameTest, RecordingWithStartPointShowsMapAndInfoPanes)
{
    storeLayout(900, 600, 300, 120, 400);
    auto frame = makeFrame();
    Recording rec(true);
    for (int second = 0; second < 3; ++second)
        rec.video->gpsInfo.AddGPSInfo(S_GPSINFO{});
    open(*frame, rec.video.get());
    const QString path = rec.video->VideoPath();
    // The panel gets the recording's telemetry for its snapshots.
    EXPECT_EQ(g_calls, (QStringList{QStringLiteral("SetState(1)"), QStringLiteral("SetNextTelemetry(3)"),
                                    QStringLiteral("OpenRecording(%1)").arg(path), QStringLiteral("LoadTrack(0815)")}));
    EXPECT_TRUE(frame->IsInfoShown());
    // A file list of at least 200 over the map; the panel taller than 300 gives 200 to the info pane.
    EXPECT_EQ(frame->FileListHeight(), 200);
    EXPECT_EQ(height(*frame, kLayoutFileSel), 200);
    EXPECT_GT(height(*frame, kLayoutMap), 0);
    EXPECT_EQ(height(*frame, kLayoutPanel), 200);
    EXPECT_GT(height(*frame, kLayoutInfo), 0);
    EXPECT_EQ(frame->FileText(), path);
}

TEST_F(MainFrameTest, RecordingWithoutTelemetryCollapsesMapAndInfoAgain)
{
    storeLayout(900, 600, 300, 250, 400);
    auto frame = makeFrame();
    Recording withGps(true), without(false);
    open(*frame, withGps.video.get());
    ASSERT_GT(height(*frame, kLayoutInfo), 0);
    open(*frame, without.video.get());
    EXPECT_FALSE(frame->IsInfoShown());
    EXPECT_EQ(height(*frame, kLayoutMap), 0);
    EXPECT_EQ(height(*frame, kLayoutInfo), 0);
    // The marker alone also counts as telemetry.
    Recording marked(false);
    marked.segment->bTelemetryMarker = true;
    open(*frame, marked.video.get());
    EXPECT_TRUE(frame->IsInfoShown());
}

TEST_F(MainFrameTest, ClosingTheRecordingResetsPanelAndTexts)
{
    storeLayout(900, 600, 300, 250, 400);
    auto frame = makeFrame();
    Recording rec(true);
    open(*frame, rec.video.get());
    g_calls.clear();
    open(*frame, nullptr);
    EXPECT_EQ(g_calls, (QStringList{QStringLiteral("SetState(1)"), QStringLiteral("ResetPanel"),
                                    QStringLiteral("ReleaseRecording")}));
    EXPECT_FALSE(frame->IsRecordingShown());
    EXPECT_EQ(frame->FileText(), QString(11, u' '));
    EXPECT_EQ(frame->Rate(), 0.0f);
    // With nothing open, a position update reaches no pane but the panel's texts.
    g_calls.clear();
    SendToMainFrame(UM_PLAY_POSITION, 3);
    EXPECT_TRUE(g_calls.isEmpty());
}

TEST_F(MainFrameTest, PlayPositionWritesTrackIndexAndSetsMapStateFromTheFix)
{
    storeLayout(900, 600, 300, 250, 400);
    auto frame = makeFrame();
    Recording rec(true, 120);
    open(*frame, rec.video.get());
    g_calls.clear();
    // The panel tells its time text and rate with the position; the status
    // bar shows them.
    const SPlayStatus status{QStringLiteral("00:05 / 01:00"), 2.0f};
    SHubMessage position{UM_PLAY_POSITION, 5};
    position.pStatus = &status;
    SendToMainFrame(position);
    EXPECT_EQ(g_calls, (QStringList{QStringLiteral("WritePositionFile(125)"), QStringLiteral("SetCurrentIndex(5)"),
                                    QStringLiteral("SetState(0)")}));
    EXPECT_EQ(frame->TimeText(), QStringLiteral("00:05 / 01:00"));
    EXPECT_EQ(frame->Rate(), 2.0f);
    static_cast<TestInfo*>(frame->GetPane(kLayoutInfo))->validFix = false;
    g_calls.clear();
    SendToMainFrame(UM_PLAY_POSITION, 6); // without the panel's word: the texts stay
    EXPECT_EQ(g_calls.last(), QStringLiteral("SetState(1)"));
    EXPECT_EQ(frame->TimeText(), QStringLiteral("00:05 / 01:00"));
}

TEST_F(MainFrameTest, BeforeAScanPlaybackStopsAndNoPaneKeepsACatalogPointer)
{
    storeLayout(900, 600, 300, 250, 400);
    auto frame = makeFrame();
    auto rec = std::make_unique<Recording>(true, 120);
    open(*frame, rec->video.get());
    g_calls.clear();
    ReleaseCatalogBeforeScan();
    EXPECT_EQ(g_calls, (QStringList{QStringLiteral("ResetPanel"), QStringLiteral("SetState(1)"),
                                    QStringLiteral("ResetPanel"), QStringLiteral("ReleaseRecording")}));
    // The scan frees the records; a late position message touches none of them.
    rec.reset();
    g_calls.clear();
    SendToMainFrame(UM_PLAY_POSITION, 5);
    EXPECT_FALSE(g_calls.contains(QStringLiteral("WritePositionFile(125)")));
    EXPECT_FALSE(g_calls.contains(QStringLiteral("SetCurrentIndex(5)")));
}

TEST_F(MainFrameTest, FullScreenCollapsesLeftColumnAndInfoAndRestoresThem)
{
    storeLayout(900, 600, 300, 250, 400);
    auto frame = makeFrame();
    Recording rec(true);
    open(*frame, rec.video.get());
    const int panelBefore = height(*frame, kLayoutPanel);
    SendToMainFrame(UM_FULL_SCREEN, 1);
    EXPECT_TRUE(frame->IsFullScreen());
    EXPECT_EQ(width(*frame, kLayoutLeftColumn), 0);
    EXPECT_EQ(height(*frame, kLayoutInfo), 0);
    SendToMainFrame(UM_FULL_SCREEN, 0);
    EXPECT_FALSE(frame->IsFullScreen());
    EXPECT_EQ(width(*frame, kLayoutLeftColumn), 300);
    EXPECT_EQ(height(*frame, kLayoutPanel), panelBefore);
}

TEST_F(MainFrameTest, ClosingInFullScreenStoresThePreFullScreenSizes)
{
    storeLayout(900, 600, 300, 250, 400);
    auto frame = makeFrame();
    SendToMainFrame(UM_FULL_SCREEN, 1);
    const int panelWidth = width(*frame, kLayoutPanel);
    frame->close();
    QSettings user(QSettings::UserScope, QStringLiteral("ZELMORINC"), QStringLiteral("Wendax"));
    EXPECT_EQ(user.value(QStringLiteral("row1_cx")).toInt(), 300);
    EXPECT_EQ(user.value(QStringLiteral("row2_cx")).toInt(), panelWidth - 300);
    EXPECT_EQ(user.value(QStringLiteral("row2_cy")).toInt(), frame->SavedPanelHeight());
    EXPECT_EQ(user.value(QStringLiteral("RenderOK")).toInt(), 1);
    EXPECT_EQ(user.value(QStringLiteral("cx")).toInt(), 900);
    // The panes are gone with the layout; messages find nothing.
    EXPECT_EQ(frame->GetPane(kLayoutPanel), nullptr);
    g_calls.clear();
    SendToMainFrame(UM_STOP_PLAYBACK);
    EXPECT_TRUE(g_calls.isEmpty());
}

TEST_F(MainFrameTest, NoLayoutIsSavedAfterAReset)
{
    storeLayout(900, 600, 300, 250, 400);
    auto frame = makeFrame();
    SendToMainFrame(UM_RESET_SETTINGS);
    frame->close();
    QSettings user(QSettings::UserScope, QStringLiteral("ZELMORINC"), QStringLiteral("Wendax"));
    EXPECT_FALSE(user.contains(QStringLiteral("row1_cx")));
    EXPECT_EQ(user.value(QStringLiteral("RenderOK")).toInt(), 1);
}

TEST_F(MainFrameTest, PanelFitRulesFollowTheWindow)
{
    storeLayout(1000, 700, 300, 250, 500);
    auto frame = makeFrame();
    SendToMainFrame(UM_FIT_PANEL_WIDTH);
    EXPECT_EQ(width(*frame, kLayoutLeftColumn), 300) << "the panel has its width: the list keeps its own";
    // A panel below 300 pixels is given 300.
    Recording rec(true);
    open(*frame, rec.video.get());
    SendToMainFrame(UM_FULL_SCREEN, 0); // leave with a small saved panel height
    frame->GetSplitter(kLayoutRightColumn)->SetRowInfo(0, 150, 10);
    frame->GetSplitter(kLayoutRightColumn)->RecalcLayout();
    SendToMainFrame(UM_FIT_PANEL_HEIGHT);
    EXPECT_EQ(height(*frame, kLayoutPanel), 300);
    // A tall panel with an info pane above 140 leaves the info pane 140.
    frame->GetSplitter(kLayoutRightColumn)->SetRowInfo(0, 320, 10);
    frame->GetSplitter(kLayoutRightColumn)->RecalcLayout();
    ASSERT_GT(height(*frame, kLayoutInfo), 140);
    SendToMainFrame(UM_FIT_PANEL_HEIGHT);
    const int H = frame->GetPane(kLayoutRightColumn)->height();
    EXPECT_EQ(height(*frame, kLayoutPanel), H - 140);
}

TEST_F(MainFrameTest, ANarrowOrLowWindowKeepsPanelAndStripWholeAndThePanesComeBack)
{
    storeLayout(1000, 700, 300, 250, 500);
    auto frame = makeFrame();
    Recording rec(true);
    open(*frame, rec.video.get());
    // After each size, the fits the panel and the strip ask for.
    const auto resize = [&](int w, int h) {
        frame->resize(w, h);
        QApplication::processEvents();
        SendToMainFrame(UM_FIT_PANEL_WIDTH);
        SendToMainFrame(UM_FIT_PANEL_HEIGHT);
    };
    // The narrowest window gives the left column all but nothing, the
    // lowest one leaves the strip its least row.
    resize(480, 310);
    EXPECT_EQ(width(*frame, kLayoutLeftColumn), 10);
    EXPECT_GE(height(*frame, kLayoutInfo), 65);
    EXPECT_LT(height(*frame, kLayoutInfo), 135);
    // The strip's row is whole as soon as the panel can keep 300 beside it.
    resize(800, 600);
    EXPECT_EQ(height(*frame, kLayoutInfo), 135);
    // Back to the first size: the list as wide as it was.
    resize(1000, 700);
    EXPECT_EQ(width(*frame, kLayoutLeftColumn), 300);
    EXPECT_EQ(height(*frame, kLayoutInfo), 135);
}

TEST_F(MainFrameTest, RecordingStatusTextCarriesTheRate)
{
    const QString file = QStringLiteral("/REC/a.MOV"), time = QStringLiteral("00:01");
    EXPECT_EQ(CMainFrame::RecordingStatusText(2.0f, file, time), QStringLiteral("[X2]/REC/a.MOV[00:01]"));
    EXPECT_EQ(CMainFrame::RecordingStatusText(2.5f, file, time), QStringLiteral("[X2]/REC/a.MOV[00:01]"));
    EXPECT_EQ(CMainFrame::RecordingStatusText(0.5f, file, time), QStringLiteral("[X0.5]/REC/a.MOV[00:01]"));
    EXPECT_EQ(CMainFrame::RecordingStatusText(1.0f, file, time), QStringLiteral("/REC/a.MOV[00:01]"));
}

TEST_F(MainFrameTest, StatusPanesShowCardAndRecording)
{
    storeLayout(900, 600, 300, 250, 400);
    auto frame = makeFrame();
    CMMStatusBar* bar = frame->StatusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetCount(), 6);
    EXPECT_EQ(bar->GetItemID(0), ID_INDICATOR_CARD);
    EXPECT_EQ(bar->GetItemID(2), ID_INDICATOR_RECORDING);
    EXPECT_TRUE(bar->GetPaneIcon(0).isNull());
    EXPECT_EQ(bar->GetPaneText(2), QString(13, u' '));
    EXPECT_TRUE(bar->GetPaneStyle(2) & SBPS_STRETCH);
    EXPECT_TRUE(bar->GetPaneStyle(0) & SBPS_POPOUT);

    SendToMainFrame(UM_CARD_PRESENT, 1);
    EXPECT_FALSE(bar->GetPaneIcon(0).isNull());
    Recording rec(true);
    open(*frame, rec.video.get());
    const SPlayStatus status{QStringLiteral("00:05/01:00"), 2.0f};
    SHubMessage position{UM_PLAY_POSITION, 5};
    position.pStatus = &status;
    SendToMainFrame(position);
    EXPECT_FALSE(bar->GetPaneIcon(2).isNull());
    EXPECT_EQ(bar->GetPaneText(2), QStringLiteral("[X2]%1[00:05/01:00]").arg(rec.video->VideoPath()));
    int id = 0, w = 0;
    unsigned style = 0;
    bar->GetPaneInfo(2, id, style, w);
    EXPECT_EQ(w, bar->TextWidth(bar->GetPaneText(2)) + kSmallIconWidth);
}

// A path from outside (a second start, the command line) goes to the play
// list only when it is a folder or a regular file; anything else is said in
// the status bar's info pane, and the next good path clears it. A pipe is
// looked at, never opened (opening it for reading would wait for a writer).
TEST_F(MainFrameTest, APathFromOutsideThatCannotBeOpenedIsSaidInTheStatusBar)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QString file = test::writeFile(folder, QStringLiteral("a.MOV"), "x");
    const QString fifo = dir.filePath(QStringLiteral("pipe.MOV"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString tooLong = dir.filePath(QString(10000, u'x'));
    auto frame = makeFrame();
    CMMStatusBar* bar = frame->StatusBar();
    const int info = bar->CommandToIndex(ID_INDICATOR_INFO);
    const struct {
        QString path;
        QString says; // empty: opened
    } cases[] = {
        {folder, {}},
        {dir.filePath(QStringLiteral("gone.MOV")), QStringLiteral("Cannot open %1: it does not exist").arg(dir.filePath(QStringLiteral("gone.MOV")))},
        {file + QStringLiteral("/below"), QStringLiteral("Cannot open %1/below: it does not exist").arg(file)},
        {file, {}},
        {fifo, QStringLiteral("Cannot open %1: it is neither a folder nor a recording").arg(fifo)},
        {QStringLiteral("/dev/null"), QStringLiteral("Cannot open /dev/null: it is neither a folder nor a recording")},
        {tooLong, QStringLiteral("Cannot open %1: the name is too long (%2 characters)")
                      .arg(tooLong.left(120) + QChar(0x2026) + tooLong.right(120))
                      .arg(tooLong.size())},
    };
    for (const auto& c : cases) {
        g_calls.clear();
        frame->OpenPath(c.path);
        EXPECT_EQ(frame->Notice(), c.says) << c.path.left(100).toStdString();
        EXPECT_EQ(g_calls, c.says.isEmpty() ? QStringList{QStringLiteral("OpenPath(%1)").arg(c.path)} : QStringList{})
            << c.path.left(100).toStdString();
        EXPECT_EQ(bar->GetPaneTooltip(info), c.says);
        // The pane keeps its width: a long notice is cut, not the window widened.
        int id = 0, width = 0;
        unsigned style = 0;
        bar->GetPaneInfo(info, id, style, width);
        EXPECT_LE(width, 400);
        EXPECT_EQ(bar->GetPaneText(info).isEmpty(), c.says.isEmpty());
    }
    // Nobody holds the pipe open for reading: a writer that does not wait finds no reader.
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    EXPECT_EQ(writer, -1);
    EXPECT_EQ(errno, ENXIO);
}

// The guard after an unclean end switches the decoding order and says so;
// after a clean end there is nothing to say.
TEST_F(MainFrameTest, AStartAfterAnUncleanEndSaysThatDecodingWasSwitched)
{
    for (const bool autoRender : {false, true}) {
        {
            QSettings user(QSettings::UserScope, QStringLiteral("ZELMORINC"), QStringLiteral("Wendax"));
            user.setValue(QStringLiteral("RenderOK"), 0);
            user.setValue(QStringLiteral("AutoRender"), autoRender ? 1 : 0);
        }
        auto frame = makeFrame();
        EXPECT_EQ(RenderSettings().AutoRender, !autoRender);
        EXPECT_EQ(frame->Notice(),
                  QStringLiteral("The last run ended abruptly: video decoding was switched to %1 (Settings, Ctrl+, switches it back)")
                      .arg(autoRender ? QStringLiteral("Manual") : QStringLiteral("Automatic")));
        EXPECT_EQ(frame->StatusBar()->GetPaneTooltip(frame->StatusBar()->CommandToIndex(ID_INDICATOR_INFO)), frame->Notice());
        // A recording opened from the command line leaves it standing.
        const QString notice = frame->Notice();
        frame->OpenPath(QDir::tempPath());
        EXPECT_EQ(frame->Notice(), notice);
        frame.reset(); // a clean end
        EXPECT_TRUE(makeFrame()->Notice().isEmpty());
    }
}

TEST_F(MainFrameTest, DoubleClickOnAPaneSendsItsIdAsCommand)
{
    storeLayout(900, 600, 300, 250, 400);
    auto frame = makeFrame();
    QList<int> commands;
    QObject::connect(frame.get(), &CMainFrame::commandReceived, [&](int id) { commands << id; });
    QWidget* pane = frame->StatusBar()->PaneWidget(0);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), pane->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &dbl);
    EXPECT_EQ(commands, QList<int>{ID_INDICATOR_CARD});
}

TEST_F(MainFrameTest, CardEventsWithinTwoSecondsRefreshTheSourcesOnceAfterTheLast)
{
    storeLayout(900, 600, 300, 250, 400);
    auto frame = makeFrame();
    QElapsedTimer clock;
    qint64 refreshedAt = -1;
    int refreshes = 0;
    QObject::connect(frame.get(), &CMainFrame::sourcesRefreshed, [&] {
        ++refreshes;
        refreshedAt = clock.elapsed();
    });
    EXPECT_EQ(frame->OnMyDeviceChange(0x0007), 0); // other device events are ignored
    EXPECT_FALSE(frame->IsDeviceTimerActive());
    clock.start();
    frame->OnMyDeviceChange(DBT_DEVICEARRIVAL);
    EXPECT_TRUE(frame->IsDeviceTimerActive());
    // The card goes again a second later, within the first event's two seconds.
    qint64 second = -1;
    QTimer::singleShot(1000, Qt::PreciseTimer, frame.get(), [&] {
        second = clock.elapsed();
        frame->OnMyDeviceChange(DBT_DEVICEREMOVECOMPLETE);
    });
    ASSERT_TRUE(test::waitFor([&] { return refreshes > 0; }, 10000));
    ASSERT_GE(second, 0) << "refreshed before the second event";
    EXPECT_GE(refreshedAt - second, 2000);
    // Gathered into that one refresh: no other is on its way.
    EXPECT_FALSE(frame->IsDeviceTimerActive());
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(g_calls.count(QStringLiteral("RefreshSources")), 1);
}

TEST_F(MainFrameTest, SuspendPausesAnOpenRecordingAndResumeClosesIt)
{
    storeLayout(900, 600, 300, 250, 400);
    auto frame = makeFrame();
    frame->OnPowerBroadcast(PBT_APMSUSPEND);
    EXPECT_TRUE(g_calls.isEmpty()); // nothing open
    Recording rec(true);
    open(*frame, rec.video.get());
    g_calls.clear();
    frame->OnPowerBroadcast(PBT_APMSTANDBY);
    EXPECT_EQ(g_calls, QStringList{QStringLiteral("PausePlayback")});
    g_calls.clear();
    frame->OnPowerBroadcast(PBT_APMRESUMESTANDBY);
    EXPECT_TRUE(frame->IsRecordingShown()); // posted, not yet handled
    QApplication::processEvents();
    EXPECT_FALSE(frame->IsRecordingShown());
    EXPECT_TRUE(g_calls.contains(QStringLiteral("ResetPanel")));
}

TEST(MountWatcherTest, ReportsArrivalsAndRemovalsOfMountPoints)
{
    QTemporaryDir dir;
    const QString table = test::writeFile(dir.path(), QStringLiteral("mounts"),
                                          "/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 /media/u/CARD vfat rw 0 0\n");
    CMountWatcher watcher(table);
    QList<QPair<int, QString>> events;
    QObject::connect(&watcher, &CMountWatcher::deviceChange,
                     [&](int e, const QString& p) { events.append({e, p}); });
    watcher.CheckNow();
    EXPECT_TRUE(events.isEmpty());
    test::writeFile(dir.path(), QStringLiteral("mounts"),
                    "/dev/sda1 / ext4 rw 0 0\n/dev/sdc1 /media/u/MY\\040CARD vfat rw 0 0\n");
    watcher.CheckNow();
    EXPECT_EQ(events, (QList<QPair<int, QString>>{{DBT_DEVICEARRIVAL, QStringLiteral("/media/u/MY CARD")},
                                                  {DBT_DEVICEREMOVECOMPLETE, QStringLiteral("/media/u/CARD")}}));
}

TEST(MountWatcherTest, WatchesTheSystemMountTable)
{
    CMountWatcher watcher;
    EXPECT_TRUE(watcher.IsWatching());
}

} // namespace
} // namespace wendax
