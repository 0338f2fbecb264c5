#include "ui/panes/movie_panel_view.h"

#include "core/settings_store.h"
#include "core/system_version.h"
#include "engine/playback/video_variants.h"
#include "ui/art/artwork.h"
#include "ui/art/control_bar_art.h"
#include "ui/dialogs/about_dlg.h"
#include "ui/dialogs/setting_dlg.h"
#include "ui/frame/error_report.h"
#include "ui/frame/hub_messages.h"
#include "ui/widgets/bit_slider.h"
#include "ui/widgets/gdip_button.h"
#include "ui/widgets/gradient_fill.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QTimerEvent>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace wendax {

Q_LOGGING_CATEGORY(lcPanel, "wendax.ui.panel", QtWarningMsg)

namespace {

const QEvent::Type kFrameEvent = QEvent::Type(QEvent::registerEventType());
const QEvent::Type kChannelFrameEvent = QEvent::Type(QEvent::registerEventType());
// How long a new frame of another channel waits for the recording's own next
// frame, whose paint shows both: painting each picture's frames on their own
// doubles the paints (and their scaling) while playing.
constexpr int kChannelFrameWaitMs = 50;

} // namespace

std::unique_ptr<cVideo> CreatePanelVideoEngine()
{
    const int chromium = QString::fromLatin1(qWebEngineChromiumVersion()).section(QLatin1Char('.'), 0, 0).toInt();
    const int kernel = GetWindowsMajorVersion();
    // The overlay renderer draws through X: never chosen on another display
    // server, and its sink is tried only where the version rule wants it.
    const bool onX11 = QGuiApplication::platformName() == u"xcb";
    const bool overlay = !ChooseVideo9(chromium, kernel) && OverlaySinkUsable(onX11);
    return CreateVideoEngine(chromium, kernel, overlay);
}

CXRKMoviePanelView::CXRKMoviePanelView(QWidget* parent, EngineFactory factory) : QWidget(parent)
{
    SPanelHooks hooks;
    hooks.send = [](const SHubMessage& message) { return SendToMainFrame(message); };
    hooks.timer = [this](bool run) {
        if (run)
            m_timer.start(1000, this);
        else
            m_timer.stop();
    };
    hooks.messageBox = [](const QString& text) { ReportError(SError::Because(text).In(EErrorArea::Command, {})); };
    m_ctl = std::make_unique<CMoviePanelController>(m_engineAdapter, std::move(hooks), ReadVolume());

    setAttribute(Qt::WA_OpaquePaintEvent); // the background is never erased: paintEvent covers it all
    // A click on the picture or the bar (whose controls take the focus from
    // Tab only) gives the panel the focus, and so does Tab: Up and Down then
    // mean the volume.
    setFocusPolicy(Qt::StrongFocus);

    m_bar = std::make_unique<CPanelControlBar>(this, m_ctl->nVolume(), [this](int id) { OnCommand(id); });
    connectControls();
    createEngine(factory);
    m_pictures = std::make_unique<CChannelPictures>(this, m_engine.get(), m_videoWindow);
    m_pictures->SetLayout(ChannelLayoutFromStore(ReadResumePoint().channelLayout));
    m_engineAdapter.Reset(m_engine.get());
    createShortcuts();
}

CXRKMoviePanelView::~CXRKMoviePanelView()
{
    WriteVolume(m_ctl->nVolume());
    // Where the user left off, for the next start (nothing after a reset of
    // the settings, as the window's layout). A recording played to its end
    // starts again from its beginning.
    if (!RenderSettings().bSettingsReset) {
        SResumePoint point;
        if (IsRecordingOpen()) {
            point.recording = m_recordingPath;
            if (m_ctl->ShortOfEnd())
                point.positionMs = qint32(std::lround(m_engine->Position() * 1000.0));
        }
        point.channelLayout = int(m_pictures->Layout());
        WriteResumePoint(point);
    }
    m_timer.stop();
    if (m_engine) {
        // No frame callback may reach this widget once it is going.
        m_engine->SetRepaintCallback({});
        m_engine->disconnect(this);
    }
    m_engineAdapter.Reset(nullptr);
    m_engine.reset();
}

void CXRKMoviePanelView::createEngine(const EngineFactory& factory)
{
    std::unique_ptr<cVideo> video = factory ? factory() : nullptr;
    if (!video)
        return;
    const bool intoWindow = video->DrawsIntoWindow();
    m_engine = std::make_unique<CPlaybackEngine>(std::move(video));
    // Streaming threads: only post, and only one request of each kind at a time.
    m_engine->SetRepaintCallback(
        [this] {
            if (!m_framePending.exchange(true))
                QCoreApplication::postEvent(this, new QEvent(kFrameEvent));
        },
        [this] {
            if (!m_channelFramePending.exchange(true))
                QCoreApplication::postEvent(this, new QEvent(kChannelFrameEvent));
        });
    connect(m_engine.get(), &CPlaybackEngine::opened, this, &CXRKMoviePanelView::onOpened);
    connect(m_engine.get(), &CPlaybackEngine::openFailed, this, [this] { onFailed({}); });
    connect(m_engine.get(), &CPlaybackEngine::failed, this, &CXRKMoviePanelView::onFailed);
    connect(m_engine.get(), &CPlaybackEngine::message, this, [](const SError& error) { ReportError(error); });
    connect(m_engine.get(), &CPlaybackEngine::seekDone, this, [this](double seconds) {
        ++m_seeksLanded;
        m_ctl->SeekLanded(seconds);
        updateLook();
        DrawTimeText();
    });
    connect(m_engine.get(), &CPlaybackEngine::paused, this, [this](double seconds) {
        // A seek asked for meanwhile decides where the slider goes.
        if (!m_engine->IsSeeking()) {
            m_ctl->PauseLanded(seconds);
            updateLook();
            DrawTimeText();
        }
        traceState(QStringLiteral("pause took effect"));
    });
    // The end is handled when it comes, not at the next tick.
    connect(m_engine.get(), &CPlaybackEngine::endReached, this, [this] {
        if (m_ctl->TimerRunning())
            onTick();
    });
    if (intoWindow) {
        // The overlay renderer draws into a native child window over the
        // video area; it takes no input, so clicks reach the panel.
        m_videoWindow = new QWidget(this);
        m_videoWindow->setAttribute(Qt::WA_NativeWindow);
        m_videoWindow->setAttribute(Qt::WA_DontCreateNativeAncestors);
        m_videoWindow->setAttribute(Qt::WA_NoSystemBackground);
        m_videoWindow->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_videoWindow->setAutoFillBackground(true);
        QPalette pal = m_videoWindow->palette();
        pal.setColor(QPalette::Window, QColor::fromRgba(art::kStage));
        m_videoWindow->setPalette(pal);
        m_videoWindow->hide();
        m_videoWindow->lower();
    }
}

void CXRKMoviePanelView::connectControls()
{
    CBitSlider* seek = m_bar->SeekSlider();
    CBitSlider* volume = m_bar->VolumeSlider();
    connect(seek, &CBitSlider::Notify, this, [this, seek](int) { SeekTo(seek->GetPos()); });
    createClipControls();
    // While the thumb is dragged the picture follows; the release lands exactly.
    connect(seek, &QAbstractSlider::valueChanged, this, [this, seek](int position) {
        if (seek->IsDragging())
            ScrubTo(position);
    });
    connect(volume, &CBitSlider::Notify, this, [this, volume](int) {
        m_ctl->VolumeReleased(volume->GetPos());
        updateLook();
        traceState(QStringLiteral("volume released"));
    });
}

// ---- layout and look ----

void CXRKMoviePanelView::resizeEvent(QResizeEvent*)
{
    const int W = width(), H = height();
    qCDebug(lcFrame, "playback panel resized to %dx%d", W, H);
    layoutControls(W, H);
    UpdatePlayButton();
    if (lcPanel().isDebugEnabled()) {
        const auto inWindow = [this](const QRect& r) { return QRect(mapTo(window(), r.topLeft()), r.size()); };
        const QRect video = inWindow(m_rcVideo), volume = inWindow(VolumeSlider()->geometry());
        qCDebug(lcPanel, "layout: video %d,%d %dx%d volume %d,%d %dx%d", video.x(), video.y(), video.width(),
                video.height(), volume.x(), volume.y(), volume.width(), volume.height());
    }
    if (W > 0 && W < 470)
        PostToMainFrame(UM_FIT_PANEL_WIDTH);
    if (H > 0 && H < 300)
        PostToMainFrame(UM_FIT_PANEL_HEIGHT);
}

void CXRKMoviePanelView::layoutControls(int W, int H)
{
    m_bar->Layout(W, H);
    m_rcVideo = QRect(0, 0, W, std::max(0, H - kBarHeight));
    if (m_engine)
        m_engine->SetVideoRect(m_rcVideo);
    if (m_videoWindow)
        m_videoWindow->setGeometry(m_rcVideo);
    placePictureWindows();
    update();
}

void CXRKMoviePanelView::traceState(const QString& cause) const
{
    qCDebug(lcPanel).noquote() << cause << QStringLiteral(": play=%1 position=%2 volume=%3 mute=%4 rate=%5 full=%6")
                                              .arg(m_ctl->nPlayState())
                                              .arg(m_ctl->SeekPos())
                                              .arg(m_ctl->VolumeSliderPos())
                                              .arg(int(m_ctl->bMute()))
                                              .arg(m_ctl->dbRate())
                                              .arg(g_bFullScreen);
}

void CXRKMoviePanelView::UpdatePlayButton() { m_bar->ShowPlayButton(m_ctl->PlayButtonImage()); }

void CXRKMoviePanelView::updateLook()
{
    m_bar->ShowState(*m_ctl, g_bFullScreen != 0);
    updateSpanMarks();
    updateEventMarks();
    if (m_videoWindow)
        m_videoWindow->setVisible(IsRecordingOpen());
    placePictureWindows();
    tellPlayerState();
}

void CXRKMoviePanelView::DrawTimeText() { update(m_bar->TimeRect().united(m_bar->RateRect())); }

void CXRKMoviePanelView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const int W = width(), H = height();
    const bool open = IsRecordingOpen();
    if (!open)
        FillVerticalGradient(painter, rect(), 0xEEEEEE, 0xACACAC);
    else
        painter.fillRect(m_rcVideo, QColor::fromRgba(art::kStage));
    if (m_engine && !open) {
        const QSize s = art::ControlBarPictureSize(art::kBmpLogo);
        painter.drawImage(QPoint((W - s.width()) / 2, (H - s.height()) / 2), m_bar->Picture(art::kBmpLogo, art::kKeyLogo));
    }
    // Frames repaint the video area only; the bar is drawn when it is dirty.
    m_bar->Paint(painter, event->region(), m_ctl->szTime(), CMoviePanelController::RateText(m_ctl->dbRate()));
    if (open) {
        painter.save();
        painter.setClipRect(m_rcVideo);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (m_pictures->Count() > 1 && !m_videoWindow)
            m_pictures->Paint(painter, m_rcVideo);
        else
            m_engine->Repaint(&painter);
        painter.restore();
    }
    if (open && !m_videoWindow && !m_engine->CurrentFrame().isNull()) {
        ++m_framesPainted;
        emit framePainted();
    }
}

void CXRKMoviePanelView::customEvent(QEvent* event)
{
    if (event->type() == kChannelFrameEvent) {
        m_channelFramePending = false;
        // The overlay renderer paints the recording's frames itself: the
        // channels' windows follow their own frames.
        if (m_videoWindow)
            showNewFrames();
        else if (!m_channelFrameWait.isActive())
            m_channelFrameWait.start(kChannelFrameWaitMs, this);
        return;
    }
    if (event->type() == kFrameEvent) {
        m_framePending = false;
        showNewFrames();
        return;
    }
    QWidget::customEvent(event);
}

void CXRKMoviePanelView::showNewFrames()
{
    m_channelFrameWait.stop();
    update(m_rcVideo);
    m_pictures->ShowNewFrames(m_rcVideo, IsRecordingOpen());
}

// ---- the cameras' pictures ----

void CXRKMoviePanelView::SetNextChannels(EChannel own, const std::vector<SXRKChannelItem>& channels)
{
    m_pictures->SetNext(own, channels);
}

void CXRKMoviePanelView::SetNextTelemetry(const CGPSInfo& telemetry)
{
    m_nextFixes.clear();
    m_nextFixes.reserve(telemetry.GetGPSCount());
    for (std::size_t i = 0; i < telemetry.GetGPSCount(); ++i)
        m_nextFixes.push_back(*telemetry.GetGPSInfo(i));
}

std::vector<SPicturePlace> CXRKMoviePanelView::PicturePlaces() const
{
    return IsRecordingOpen() ? m_pictures->Places(m_rcVideo) : std::vector<SPicturePlace>();
}

void CXRKMoviePanelView::CycleChannelLayout()
{
    if (m_pictures->CycleLayout())
        picturesMoved();
}

void CXRKMoviePanelView::ShowAsMain(int picture)
{
    if (m_pictures->ShowAsMain(picture))
        picturesMoved();
}

void CXRKMoviePanelView::ShowNextAsMain()
{
    if (IsRecordingOpen() && m_pictures->ShowNextAsMain())
        picturesMoved();
}

void CXRKMoviePanelView::picturesMoved()
{
    placePictureWindows();
    update(m_rcVideo);
    static constexpr const char* kLayouts[] = {"inset", "side-by-side", "main-only"};
    static constexpr const char* kCorners[] = {"bottom-right", "bottom-left", "top-right", "top-left"};
    const std::vector<SPicturePlace> places = PicturePlaces();
    const QRect second = places.size() > 1 ? QRect(mapTo(window(), places[1].box.topLeft()), places[1].box.size()) : QRect();
    qCDebug(lcPanel).noquote() << "cameras: main" << PictureName(MainPicture()) << "layout" << kLayouts[int(ChannelLayout())]
                               << "insets" << kCorners[int(m_pictures->InsetCorner())]
                               << QStringLiteral("second picture at %1,%2 %3x%4 of the window")
                                      .arg(second.x())
                                      .arg(second.y())
                                      .arg(second.width())
                                      .arg(second.height());
}

void CXRKMoviePanelView::placePictureWindows() { m_pictures->PlaceWindows(m_rcVideo, IsRecordingOpen()); }

// ---- open, reset, tick ----

void CXRKMoviePanelView::OpenRecording(const QString& path, const QString& identifier)
{
    m_framesPainted = 0;
    m_startAt = std::exchange(m_nextStart, 0.0);
    m_identifier = identifier;
    m_recordingPath = path;
    m_fixes = std::exchange(m_nextFixes, {});
    m_marks.SetCurrent(path);
    m_ctl->Reset();
    if (!m_engine) {
        ResetPanel();
        return;
    }
    const QStringList channels = m_pictures->Open();
    const WId window = m_videoWindow ? m_videoWindow->winId() : 0;
    m_engine->Open(path, RenderSettings().AutoRender, window, m_rcVideo,
                   [] { SendToMainFrame(UM_REGISTER_DECODERS); }, channels);
    updateLook();
    update();
}

void CXRKMoviePanelView::onOpened()
{
    m_engine->SetVideoRect(m_rcVideo);
    m_ctl->Opened();
    if (const double start = std::exchange(m_startAt, 0.0); start > 0)
        m_ctl->SeekTo(start);
    updateLook();
    update();
    // An event chosen while its recording was opening plays from its lead-in.
    if (!m_pendingPlayPath.isEmpty() && m_pendingPlayPath == m_recordingPath)
        PlayFrom(std::exchange(m_pendingPlayPath, {}), m_pendingPlayFrom);
}

// Every failure ends here, once: an open that found no way to play the file
// (its boxes are shown already) or a pipeline that broke while playing. The
// panes go back to "nothing open" through the main frame.
void CXRKMoviePanelView::onFailed(const SError& error)
{
    ResetPanel();
    SendToMainFrame(SHubMessage{UM_OPEN_RECORDING, 0, nullptr, nullptr, nullptr});
    if (!error.ok())
        ReportError(error.In(EErrorArea::Playback, tr("The recording stopped playing.")));
}

void CXRKMoviePanelView::ResetPanel()
{
    m_ctl->Close();
    if (m_engine) {
        m_engine->Close();
        m_engine->SetVideoRect(QRect());
    }
    updateLook();
    update();
}

void CXRKMoviePanelView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_channelFrameWait.timerId()) {
        // No frame of the recording came (paused, or landed already).
        showNewFrames();
        return;
    }
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    onTick();
}

void CXRKMoviePanelView::onTick()
{
    const auto result = m_ctl->Tick();
    updateLook();
    if (result == CMoviePanelController::TickResult::Moved)
        DrawTimeText();
}

void CXRKMoviePanelView::SeekTo(double seconds)
{
    if (!m_engine)
        return;
    m_ctl->SeekTo(seconds);
    updateLook();
    DrawTimeText();
}

void CXRKMoviePanelView::ScrubTo(double seconds)
{
    if (!m_engine)
        return;
    m_ctl->SeekTo(seconds, true);
    updateLook();
    DrawTimeText();
}

void CXRKMoviePanelView::SeekToSnapshot(SXRKImageExtItem* snapshot)
{
    if (!snapshot)
        return;
    m_ctl->SeekToSnapshot(snapshot->dbSeconds);
    updateLook();
    DrawTimeText();
}

void CXRKMoviePanelView::PausePlayback()
{
    m_ctl->PausePlayback();
    updateLook();
}

// ---- commands ----

void CXRKMoviePanelView::OnCommand(int id)
{
    switch (id) {
    case IDC_PLAY: m_ctl->Play(); break;
    case IDC_PAUSE: m_ctl->TogglePause(); break;
    case IDC_PREV_FILE: m_ctl->PrevFile(); break;
    case IDC_NEXT_FILE: m_ctl->NextFile(); break;
    case IDC_SPEED_UP: m_ctl->SpeedUp(); break;
    case IDC_SPEED_DOWN: m_ctl->SpeedDown(); break;
    case IDC_ABOUT: {
        CAboutDlg dlg(this);
        dlg.exec();
        break;
    }
    case IDC_CAPTURE: capture(); break;
    case IDC_FULL_SCREEN: m_ctl->FullScreen(); break;
    case IDC_BACKUP_FILE: m_ctl->BackupFile(); break;
    case IDC_SOUND: m_ctl->Sound(); break;
    case IDC_SETTING: {
        CSettingDlg::SHost host;
        // A relative snapshot folder lies below the folder of the recording
        // it is taken from: the preview shows it for the open one.
        host.sourcePath = [this] {
            return IsRecordingOpen() ? QFileInfo(m_recordingPath).absolutePath() : QString();
        };
        host.sendMessage = [](int message) { return SendToMainFrame(message); };
        // Closed from the event loop, once the dialog (a child of this pane,
        // on this stack) is gone: closing at once destroyed the panes under it.
        host.closeMainWindow = [w = QPointer<QWidget>(window())] {
            if (w)
                QTimer::singleShot(0, w, &QWidget::close);
        };
        CSettingDlg dlg(std::move(host), this);
        dlg.exec();
        break;
    }
    default: break;
    }
    updateLook();
    DrawTimeText(); // the rate beside it may have changed
}

// ---- mouse ----

void CXRKMoviePanelView::mousePressEvent(QMouseEvent* event)
{
    // The picture and the bar: Up and Down now mean the volume.
    setFocus(Qt::MouseFocusReason);
    // Another channel's picture: a click makes it the main one, a drag of an
    // inset moves the insets (mouseReleaseEvent).
    m_pressedInset = -1;
    m_draggingInset = false;
    if (event->button() == Qt::LeftButton) {
        const std::vector<SPicturePlace> places = PicturePlaces();
        for (std::size_t i = places.size(); i-- > 1;)
            if (places[i].box.contains(event->position().toPoint())) {
                m_pressedInset = places[i].picture;
                m_pressedAt = event->position().toPoint();
                event->accept();
                return;
            }
    }
    QWidget::mousePressEvent(event);
}

void CXRKMoviePanelView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressedInset < 0 || !(event->buttons() & Qt::LeftButton) || ChannelLayout() != EChannelLayout::Inset) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint offset = event->position().toPoint() - m_pressedAt;
    m_draggingInset = m_draggingInset || offset.manhattanLength() >= QApplication::startDragDistance();
    if (m_draggingInset) {
        m_pictures->DragInsets(offset);
        placePictureWindows();
        update(m_rcVideo);
    }
    event->accept();
}

void CXRKMoviePanelView::mouseReleaseEvent(QMouseEvent* event)
{
    const int pressed = std::exchange(m_pressedInset, -1);
    if (event->button() != Qt::LeftButton || pressed < 0) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    if (!std::exchange(m_draggingInset, false)) {
        ShowAsMain(pressed);
        return;
    }
    // Where the dragged inset's centre is let go.
    const std::vector<SPicturePlace> places = PicturePlaces();
    const auto dragged = std::find_if(places.begin() + (places.empty() ? 0 : 1), places.end(),
                                      [pressed](const SPicturePlace& p) { return p.picture == pressed; });
    m_pictures->DropInsets(m_rcVideo, dragged != places.end() ? dragged->box.center() : event->position().toPoint());
    picturesMoved();
}

void CXRKMoviePanelView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_rcVideo.contains(event->position().toPoint()))
        OnCommand(IDC_FULL_SCREEN);
}

void CXRKMoviePanelView::wheelEvent(QWheelEvent* event)
{
    if (!m_rcVideo.contains(event->position().toPoint())) {
        event->ignore();
        return;
    }
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0) {
        m_ctl->StepVolume(5 * notches);
        updateLook();
    }
    event->accept();
}

} // namespace wendax
