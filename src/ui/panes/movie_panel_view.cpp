#include "ui/panes/movie_panel_view.h"

#include "core/media_utils.h"
#include "core/recording_records.h"
#include "core/reg_key.h"
#include "core/settings_store.h"
#include "core/snapshot_files.h"
#include "engine/snapshot_capture.h"
#include "engine/video_variants.h"
#include "ui/art/artwork.h"
#include "ui/art/control_bar_art.h"
#include "ui/dialogs/about_dlg.h"
#include "ui/dialogs/setting_dlg.h"
#include "ui/frame/hub_messages.h"
#include "ui/widgets/bit_slider.h"
#include "ui/widgets/gdip_button.h"
#include "ui/widgets/gradient_fill.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWebEngineView>
#include <QApplication>
#include <QMessageBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QTimerEvent>
#include <QGuiApplication>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <cmath>

namespace wendax {

namespace {

constexpr int kB = CXRKMoviePanelView::kBarHeight;
// What the keys did and where the controls are, one line each.
Q_LOGGING_CATEGORY(lcPanel, "wendax.ui.panel", QtWarningMsg)

const QEvent::Type kFrameEvent = QEvent::Type(QEvent::registerEventType());
const QEvent::Type kChannelFrameEvent = QEvent::Type(QEvent::registerEventType());
// How long a new frame of another channel waits for the recording's own next
// frame, whose paint shows both: painting each picture's frames on their own
// doubles the paints (and their scaling) while playing.
constexpr int kChannelFrameWaitMs = 50;

// A native window over the overlay renderer's that paints one channel's
// frame (black where there is none); clicks go through to the panel.
class CChannelWindow : public QWidget {
public:
    CChannelWindow(QWidget* parent, std::function<QImage()> frame) : QWidget(parent), m_frame(std::move(frame))
    {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        const QImage frame = m_frame();
        if (!frame.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(FittedRect(frame.size(), rect()), frame);
        }
    }

private:
    std::function<QImage()> m_frame;
};

QWidget* makeChannelWindow(QWidget* parent, std::function<QImage()> frame)
{
    return new CChannelWindow(parent, std::move(frame));
}

// Top of an item of height h centred in the bar (each half truncated).
int centredTop(int H, int h) { return H - kB / 2 - h / 2 + 16; }

// The stored volume: machine-wide first, then per-user, else full.
int readStoredVolume()
{
    for (const RegHive hive : {RegHive::LocalMachine, RegHive::CurrentUser}) {
        CERegKey key;
        quint32 value = 0;
        if (key.Open(hive, kSettingsKey, KEY_READ) == ERROR_SUCCESS &&
            key.QueryDWORDValue(value, u"volume") == ERROR_SUCCESS)
            return int(value);
    }
    return CMoviePanelController::kFullVolume;
}

void writeStoredVolume(int volume)
{
    for (const RegHive hive : {RegHive::CurrentUser, RegHive::LocalMachine}) {
        CERegKey key;
        if (key.Open(hive, kSettingsKey, KEY_WRITE) == ERROR_SUCCESS)
            key.SetDWORDValue(quint32(volume), u"volume");
    }
}

struct SButtonDef {
    int id;
    const char* text;    // window text, as the commands name them
    const char* tooltip; // what the user reads when hovering
    int image;
    int altImage;
};

// In the order the controls are created.
constexpr SButtonDef kButtons[] = {
    {CXRKMoviePanelView::IDC_PLAY, "Play", QT_TRANSLATE_NOOP("CXRKMoviePanelView", "Play (Space)"), art::kPngPlay, art::kPngPause},
    {CXRKMoviePanelView::IDC_SPEED_UP, "SpeedUp", QT_TRANSLATE_NOOP("CXRKMoviePanelView", "Faster"), art::kPngSpeedUp, 0},
    {CXRKMoviePanelView::IDC_SPEED_DOWN, "SpeedDown", QT_TRANSLATE_NOOP("CXRKMoviePanelView", "Slower"), art::kPngSpeedDown, 0},
    {CXRKMoviePanelView::IDC_NEXT_FILE, "Next File", QT_TRANSLATE_NOOP("CXRKMoviePanelView", "Next file (Page Down)"), art::kPngNextFile, 0},
    {CXRKMoviePanelView::IDC_PREV_FILE, "Prev File", QT_TRANSLATE_NOOP("CXRKMoviePanelView", "Previous file (Page Up)"), art::kPngPrevFile, 0},
    {CXRKMoviePanelView::IDC_CAPTURE, "Capture", QT_TRANSLATE_NOOP("CXRKMoviePanelView", "Take a snapshot (S)"), art::kPngCapture, 0},
    {CXRKMoviePanelView::IDC_SETTING, "Setting", QT_TRANSLATE_NOOP("CXRKMoviePanelView", "Settings (Ctrl+,)"), art::kPngSetting, 0},
    {CXRKMoviePanelView::IDC_FULL_SCREEN, "Full Screen", QT_TRANSLATE_NOOP("CXRKMoviePanelView", "Full screen (F)"), art::kPngFullScreen, art::kPngLeaveFullScreen},
    {CXRKMoviePanelView::IDC_TRACK_UPLOAD, "Track Upload", QT_TRANSLATE_NOOP("CXRKMoviePanelView", "Upload track"), art::kPngTrackUpload, 0},
    {CXRKMoviePanelView::IDC_BACKUP_FILE, "Backup File", QT_TRANSLATE_NOOP("CXRKMoviePanelView", "Save a copy of the recording (Ctrl+S)"), art::kPngBackupFile, 0},
    {CXRKMoviePanelView::IDC_ABOUT, "About", QT_TRANSLATE_NOOP("CXRKMoviePanelView", "About"), art::kPngAbout, 0},
    {CXRKMoviePanelView::IDC_SOUND, "Sound", QT_TRANSLATE_NOOP("CXRKMoviePanelView", "Sound on/off (M)"), art::kPngSound, art::kPngMuted},
};

// The buttons whose look follows whether a recording is open.
constexpr int kTransportButtons[] = {
    CXRKMoviePanelView::IDC_PLAY,      CXRKMoviePanelView::IDC_SPEED_UP,    CXRKMoviePanelView::IDC_SPEED_DOWN,
    CXRKMoviePanelView::IDC_NEXT_FILE, CXRKMoviePanelView::IDC_PREV_FILE,   CXRKMoviePanelView::IDC_CAPTURE,
    CXRKMoviePanelView::IDC_FULL_SCREEN, CXRKMoviePanelView::IDC_BACKUP_FILE,
};

CGdipButton::Picture buttonPicture(int id)
{
    return [id](qreal dpr) { return art::ControlBarPicture(id, dpr); };
}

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
    hooks.send = [](int message, std::int64_t lParam) { return SendToMainFrame(message, lParam); };
    hooks.timer = [this](bool run) {
        if (run)
            m_timer.start(1000, this);
        else
            m_timer.stop();
    };
    hooks.messageBox = [this](const QString& text) { showMessage(text); };
    m_ctl = std::make_unique<CMoviePanelController>(m_engineAdapter, std::move(hooks), readStoredVolume());
    g_pVideo = nullptr;

    setAttribute(Qt::WA_OpaquePaintEvent); // the background is never erased: paintEvent covers it all
    // A click on the picture or the bar (whose controls take no focus) gives
    // the panel the focus: Up and Down then mean the volume.
    setFocusPolicy(Qt::ClickFocus);

    createControls();
    if (std::unique_ptr<cVideo> video = factory ? factory() : nullptr) {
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
        connect(m_engine.get(), &CPlaybackEngine::message, this,
                [this](const QString& text) { showBox(this, tr("Error"), text); });
        connect(m_engine.get(), &CPlaybackEngine::seekDone, this, [this](double seconds) {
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
    m_engineAdapter.Reset(m_engine.get());
    g_pVideo = m_engine.get();
    createShortcuts();
}

CXRKMoviePanelView::~CXRKMoviePanelView()
{
    writeStoredVolume(m_ctl->nVolume());
    m_timer.stop();
    if (m_engine) {
        // No frame callback may reach this widget once it is going.
        m_engine->SetRepaintCallback({});
        m_engine->disconnect(this);
    }
    m_engineAdapter.Reset(nullptr);
    if (g_pVideo == m_engine.get())
        g_pVideo = nullptr;
    m_engine.reset();
}

void CXRKMoviePanelView::createControls()
{
    for (const SButtonDef& button : kButtons) {
        auto* b = new CGdipButton(QString::fromLatin1(button.text), button.id, this);
        b->LoadStdImage(buttonPicture(button.image));
        if (button.altImage)
            b->LoadAltImage(buttonPicture(button.altImage));
        b->setToolTip(QCoreApplication::translate("CXRKMoviePanelView", button.tooltip));
        b->setGeometry(QRect());
        b->EnableButton(button.id == IDC_ABOUT || button.id == IDC_SOUND);
        connect(b, &QAbstractButton::clicked, this, [this, id = button.id] { OnCommand(id); });
        m_buttons[button.id] = b;
    }
    m_buttons[IDC_TRACK_UPLOAD]->hide(); // keeps its place in the layout only

    m_seek = new CBitSlider(IDC_SEEK_SLIDER, CBitSlider::kPosition, this);
    m_seek->SetRange(0, 0);
    m_volume = new CBitSlider(IDC_VOLUME_SLIDER, CBitSlider::kVolume, this);
    m_volume->SetPageSize(0);
    m_volume->SetRange(0, 100);
    m_volume->SetPos(m_ctl->nVolume());
    connect(m_seek, &CBitSlider::Notify, this, [this](int) { SeekTo(m_seek->GetPos()); });
    createClipControls();
    // While the thumb is dragged the picture follows; the release lands exactly.
    connect(m_seek, &QAbstractSlider::valueChanged, this, [this](int position) {
        if (m_seek->IsDragging())
            ScrubTo(position);
    });
    connect(m_volume, &CBitSlider::Notify, this, [this](int) {
        m_ctl->VolumeReleased(m_volume->GetPos());
        updateLook();
        traceState(QStringLiteral("volume released"));
    });
}

namespace {

// Where a key belongs to the widget with the focus rather than to playback:
// text fields and the map page take every key, the recordings list and the
// drive selector the arrows that move through them.
bool KeyBelongsToFocus(const QWidget* focus, int key)
{
    for (const QWidget* w = focus; w; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
            qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
            qobject_cast<const QWebEngineView*>(w))
            return true;
        if (w->isWindow())
            break;
    }
    const bool arrow = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End;
    return arrow && (qobject_cast<const QAbstractItemView*>(focus) || qobject_cast<const QComboBox*>(focus));
}

} // namespace

void CXRKMoviePanelView::createShortcuts()
{
    // Window-wide, unless the key belongs to the widget with the focus: then
    // it goes on to that widget as if there were no shortcut.
    auto key = [this](QKeySequence seq, std::function<void()> fn) {
        auto* s = new QShortcut(seq, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [this, s, seq, fn = std::move(fn)] {
            QWidget* focus = window()->focusWidget();
            const QKeyCombination combination = seq[0];
            if (focus && KeyBelongsToFocus(focus, combination.key())) {
                qCDebug(lcPanel).noquote() << "key" << seq.toString() << "to" << focus->metaObject()->className();
                s->setEnabled(false);
                QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
                QApplication::sendEvent(focus, &press);
                s->setEnabled(true);
                return;
            }
            fn();
            traceState(QStringLiteral("key ") + seq.toString());
        });
        return s;
    };
    key(Qt::Key_Space, [this] { OnCommand(IDC_PLAY); });
    // Seeks only with a recording open: the slider's own message has no such
    // check, but a key pressed on the idle panel should not report a position.
    // A held key repeats: the picture follows on key frames and lands
    // exactly once the key is let go.
    key(Qt::Key_Left, [this] {
        if (IsRecordingOpen())
            ScrubTo(std::max(0, m_ctl->SeekPos() - 5));
    });
    key(Qt::Key_Right, [this] {
        if (IsRecordingOpen())
            ScrubTo(std::min(m_ctl->SeekMax(), m_ctl->SeekPos() + 5));
    });
    // The volume: in the list these move the selection instead.
    key(Qt::Key_Up, [this] {
        m_ctl->StepVolume(+5);
        updateLook();
    });
    key(Qt::Key_Down, [this] {
        m_ctl->StepVolume(-5);
        updateLook();
    });
    key(Qt::Key_M, [this] { OnCommand(IDC_SOUND); });
    key(Qt::Key_S, [this] { OnCommand(IDC_CAPTURE); });
    key(QKeySequence(Qt::SHIFT | Qt::Key_S), [this] { CaptureAllChannels(); });
    key(Qt::Key_C, [this] { CycleChannelLayout(); });
    key(Qt::Key_F, [this] { OnCommand(IDC_FULL_SCREEN); });
    // Previous and next recording everywhere; with nothing open, the list's first.
    auto fileKey = [this](int command) {
        if (IsRecordingOpen())
            OnCommand(command);
        else
            SendToMainFrame(UM_PLAY_FIRST);
    };
    key(Qt::Key_PageUp, [fileKey] { fileKey(IDC_PREV_FILE); });
    key(Qt::Key_PageDown, [fileKey] { fileKey(IDC_NEXT_FILE); });
    key(QKeySequence::Save, [this] { OnCommand(IDC_BACKUP_FILE); });     // Ctrl+S: save a copy
    key(QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] { OnCommand(IDC_SETTING); }); // Ctrl+,: settings
    key(Qt::Key_Escape, [this] {
        m_ctl->LeaveFullScreen();
        updateLook();
    });
    // The clip's start and end, and its export (movie_panel_clip.cpp).
    key(Qt::Key_I, [this] { MarkSpan(true); });
    key(Qt::Key_O, [this] { MarkSpan(false); });
    key(QKeySequence(Qt::CTRL | Qt::Key_E), [this] { ExportSpan(); });
}

CGdipButton* CXRKMoviePanelView::Button(int id) const
{
    const auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

// ---- layout ----

void CXRKMoviePanelView::resizeEvent(QResizeEvent*)
{
    const int W = width(), H = height();
    qCDebug(lcFrame, "CXRKMoviePanelView OnSize %d,%d,%d\n", 0, W, H);
    layoutControls(W, H);
    UpdatePlayButton();
    if (lcPanel().isDebugEnabled()) {
        const auto inWindow = [this](const QRect& r) { return QRect(mapTo(window(), r.topLeft()), r.size()); };
        const QRect video = inWindow(m_rcVideo), volume = inWindow(m_volume->geometry());
        qCDebug(lcPanel, "layout: video %d,%d %dx%d volume %d,%d %dx%d", video.x(), video.y(), video.width(),
                video.height(), volume.x(), volume.y(), volume.width(), volume.height());
    }
    if (W > 0 && W < 470)
        PostToMainFrame(UM_FIT_PANEL_WIDTH);
    if (H > 0 && H < 300)
        PostToMainFrame(UM_FIT_PANEL_HEIGHT);
}

void CXRKMoviePanelView::placeSliders(int W, int H)
{
    m_seek->ResetBitmaps();
    m_seek->SetThumbBitmap(art::kBmpSeekThumb, 9, 9);
    m_seek->SetChannelBitmaps(art::kBmpSeekChannel, art::kBmpSeekThumb, W, 9);
    m_seek->setGeometry(QRect(QPoint(16, H - kB + 27), QPoint(W - 18 - 1, H - kB + 35 - 1)));
    m_seek->show();

    m_volume->ResetBitmaps();
    m_volume->SetThumbBitmap(art::kBmpVolumeThumb, 15, 14);
    m_volume->SetChannelBitmaps(art::kBmpVolumeChannel, art::kBmpVolumeThumb,
                                art::ControlBarPictureSize(art::kBmpVolumeChannel).width(), 14);
}

void CXRKMoviePanelView::layoutControls(int W, int H)
{
    placeSliders(W, H);
    m_rcTime = QRect(QPoint(W - 150, H - kB + 1), QPoint(W - 15 - 1, H - kB + 20 - 1));
    m_rcVideo = QRect(0, 0, W, std::max(0, H - kB));
    if (m_engine)
        m_engine->SetVideoRect(m_rcVideo);
    if (m_videoWindow)
        m_videoWindow->setGeometry(m_rcVideo);
    placePictureWindows();

    auto place = [this](int id, int left, int top, int w, int h) { m_buttons[id]->setGeometry(left, top, w, h); };
    const QRect play((W - 68) / 2, centredTop(H, 68), 68, 68);
    m_rcPlay = play;
    place(IDC_PLAY, play.left(), play.top(), 68, 68);
    place(IDC_SPEED_UP, play.left() + 68, centredTop(H, 39), 0, 0);
    place(IDC_SPEED_DOWN, play.left(), centredTop(H, 39), 0, 0);
    const int top39 = centredTop(H, 39);
    const QRect next(play.left() + 68, top39, 84, 39);
    const QRect prev(play.left() - 84, top39, 84, 39);
    place(IDC_NEXT_FILE, next.left(), next.top(), 84, 39);
    place(IDC_PREV_FILE, prev.left(), prev.top(), 84, 39);

    const int top31 = centredTop(H, 31), top33 = centredTop(H, 33);
    int x = W - 15 - 31;
    place(IDC_ABOUT, x, top31, 31, 31);
    for (int id : {IDC_TRACK_UPLOAD, IDC_BACKUP_FILE, IDC_CAPTURE, IDC_FULL_SCREEN}) {
        x -= 10 + 33;
        place(id, x, top33, 33, 33);
    }
    const int nextRight = next.left() + next.width();
    if (m_buttons[IDC_FULL_SCREEN]->x() <= nextRight + 30) {
        int left = nextRight + 30;
        for (int id : {IDC_FULL_SCREEN, IDC_CAPTURE, IDC_BACKUP_FILE, IDC_TRACK_UPLOAD}) {
            place(id, left, top33, 33, 33);
            left += 33 + 10;
        }
        place(IDC_ABOUT, left, top31, 40, 31);
    }

    const int soundTop = centredTop(H, 39);
    QRect sound(15, soundTop, 39, 39);
    QRect volume(sound.left() + 39 + 10, sound.top() + 39 / 2 - 7, 90, 14);
    if (volume.left() + volume.width() >= prev.left() - 30) {
        volume.moveLeft(prev.left() - 30 - 90);
        sound.moveLeft(volume.left() - 10 - 39);
    }
    place(IDC_SOUND, sound.left(), sound.top(), 39, 39);
    m_volume->setGeometry(volume);
    m_volume->show();
    // Where those rules leave a control outside the panel, the groups close up.
    if (sound.left() < 0 || m_buttons[IDC_ABOUT]->geometry().right() >= W)
        compactBar(W, H);
    update();
}

// The bar when even the narrow rules cut controls off: the right group at the
// right edge with small gaps, Sound at the left, the transport group centred
// in what is between, and the volume slider in the room left over (none when
// there is too little: the keys and the wheel still set the volume).
void CXRKMoviePanelView::compactBar(int W, int H)
{
    constexpr int kEdge = 6, kGap = 4;
    auto place = [this](int id, int left, int top, int w, int h) { m_buttons[id]->setGeometry(left, top, w, h); };
    const int top31 = centredTop(H, 31), top33 = centredTop(H, 33), top39 = centredTop(H, 39);
    int right = W - kEdge - 31;
    place(IDC_ABOUT, right, top31, 31, 31);
    place(IDC_TRACK_UPLOAD, right, top33, 0, 0); // never shown
    for (int id : {IDC_BACKUP_FILE, IDC_CAPTURE, IDC_FULL_SCREEN}) {
        right -= kGap + 33;
        place(id, right, top33, 33, 33);
    }
    place(IDC_SOUND, kEdge, top39, 39, 39);
    const int leftEnd = kEdge + 39 + kGap;
    const int transport = 84 + 68 + 84;
    const int room = right - kGap - leftEnd - transport;
    const int volumeWidth = std::clamp(room - 2 * kGap, 0, 90);
    const bool volumeShown = volumeWidth >= 30;
    m_volume->setVisible(volumeShown);
    if (volumeShown) {
        m_volume->SetChannelBitmaps(art::kBmpVolumeChannel, art::kBmpVolumeThumb, volumeWidth, 14);
        m_volume->setGeometry(leftEnd, top39 + 39 / 2 - 7, volumeWidth, 14);
    }
    const int start = volumeShown ? leftEnd + volumeWidth + kGap : leftEnd;
    const int prevLeft = start + std::max(0, (right - kGap - start - transport) / 2);
    place(IDC_PREV_FILE, prevLeft, top39, 84, 39);
    m_rcPlay = QRect(prevLeft + 84, centredTop(H, 68), 68, 68);
    place(IDC_PLAY, m_rcPlay.left(), m_rcPlay.top(), 68, 68);
    place(IDC_SPEED_DOWN, m_rcPlay.left(), top39, 0, 0);
    place(IDC_SPEED_UP, m_rcPlay.right() + 1, top39, 0, 0);
    place(IDC_NEXT_FILE, m_rcPlay.right() + 1, top39, 84, 39);
}

// ---- look ----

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

void CXRKMoviePanelView::UpdatePlayButton() { m_buttons[IDC_PLAY]->SetImage(m_ctl->PlayButtonImage()); }

void CXRKMoviePanelView::updateLook()
{
    const bool enabled = m_ctl->TransportEnabled();
    for (int id : kTransportButtons)
        m_buttons[id]->EnableButton(enabled);
    UpdatePlayButton();
    m_buttons[IDC_PLAY]->setToolTip(m_ctl->nPlayState() == 1 ? tr("Pause (Space)") : tr("Play (Space)"));
    m_buttons[IDC_FULL_SCREEN]->SetImage(g_bFullScreen ? CGdipButton::kAltImage : CGdipButton::kStdImage);
    m_buttons[IDC_FULL_SCREEN]->setToolTip(g_bFullScreen ? tr("Leave full screen (Esc)") : tr("Full screen (F)"));
    m_buttons[IDC_SOUND]->SetImage(m_ctl->bMute() ? CGdipButton::kAltImage : CGdipButton::kStdImage);
    updateSpanMarks();
    // Like the position, the volume is left alone while the user holds it.
    if (!m_volume->IsDragging())
        m_volume->SetPos(m_ctl->VolumeSliderPos());
    m_volume->update();
    if (m_seek->maximum() != m_ctl->SeekMax())
        m_seek->SetRange(0, m_ctl->SeekMax());
    // While the user drags the position, the ticks leave the slider alone.
    if (!m_seek->IsDragging())
        m_seek->SetPos(m_ctl->SeekPos());
    m_seek->update();
    if (m_videoWindow)
        m_videoWindow->setVisible(IsRecordingOpen());
    placePictureWindows();
}

void CXRKMoviePanelView::DrawTimeText() { update(m_rcTime); }

const QImage& CXRKMoviePanelView::picture(int id, QRgb key)
{
    const qreal dpr = devicePixelRatioF();
    if (dpr != m_pictureDpr) {
        m_pictures.clear();
        m_pictureDpr = dpr;
    }
    const quint64 slot = (quint64(quint32(id)) << 32) | key;
    auto it = m_pictures.find(slot);
    if (it == m_pictures.end()) {
        QImage image = art::ControlBarPicture(id, dpr);
        if (key != 0)
            image = art::KeyedOut(image, key);
        it = m_pictures.emplace(slot, std::move(image)).first;
    }
    return it->second;
}

void CXRKMoviePanelView::paintTimeText(QPainter& painter)
{
    if (m_rcTime.width() <= 0 || m_rcTime.height() <= 0)
        return;
    // A slice of the bar from under the time: 50 pixels wide, 100 before the
    // bar's right end, from the rows that lie under the time rectangle.
    const QImage& bar = picture(art::kBmpBar, 0);
    const qreal dpr = bar.devicePixelRatio();
    const int barW = art::ControlBarPictureSize(art::kBmpBar).width();
    const int row = m_rcTime.top() - (height() - kB);
    const QRect slice(qRound((barW - 100) * dpr), qRound(std::max(0, row) * dpr), qRound(50 * dpr),
                      qRound(m_rcTime.height() * dpr));
    QImage piece = art::KeyedOut(bar.copy(slice), art::kKeyLime);
    piece.setDevicePixelRatio(dpr);
    painter.drawImage(m_rcTime, piece);

    // The platform's UI font has figures of one width: the text does not jiggle.
    painter.setFont(font());
    painter.setPen(Qt::white);
    painter.drawText(m_rcTime, Qt::AlignRight | Qt::AlignVCenter, m_ctl->szTime());
}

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
        painter.drawImage(QPoint((W - s.width()) / 2, (H - s.height()) / 2), picture(art::kBmpLogo, art::kKeyLogo));
    }
    // Frames repaint the video area only; the bar is drawn when it is dirty.
    const QRect barRect(0, H - kB, W, kB);
    if (event->region().intersects(barRect)) {
        painter.drawImage(barRect, picture(art::kBmpBar, art::kKeyWhite));
        painter.drawImage(QPoint(10, H - kB + 3), picture(art::kBmpTimeArea, 0));
        paintTimeText(painter);
    }
    if (open) {
        painter.save();
        painter.setClipRect(m_rcVideo);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (m_pictureNames.size() > 1 && !m_videoWindow)
            paintPictures(painter);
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
    if (!m_channelWindows.empty()) {
        // A channel that stopped leaves its place to the others.
        placePictureWindows();
        for (QWidget* w : m_channelWindows)
            w->update();
    }
}

// ---- open, reset, tick ----

void CXRKMoviePanelView::OpenRecording(const QString& path, const QString& identifier)
{
    m_framesPainted = 0;
    m_identifier = identifier;
    m_recordingPath = path;
    m_marks.SetCurrent(path);
    m_ctl->Reset();
    if (!m_engine) {
        ResetPanel();
        return;
    }
    QStringList channels;
    m_pictureNames = QStringList{ChannelName(m_nextOwn)};
    for (const SXRKChannelItem& channel : std::exchange(m_nextChannels, {})) {
        channels << channel.szPath.str();
        m_pictureNames << ChannelName(channel.kind);
    }
    m_nextOwn = EChannel::Front;
    m_mainPicture = 0;
    // The overlay renderer's window comes first; the channels' go over it.
    for (QWidget* w : std::exchange(m_channelWindows, {}))
        delete w;
    if (m_videoWindow) {
        for (int k = 1; k < m_pictureNames.size(); ++k)
            m_channelWindows.push_back(makeChannelWindow(this, [this, k] {
                QImage frame;
                return m_engine && m_engine->ChannelFrame(k - 1, &frame, nullptr) ? frame : QImage();
            }));
    }
    const WId window = m_videoWindow ? m_videoWindow->winId() : 0;
    m_engine->Open(path, RenderSettings().AutoRender, window, m_rcVideo,
                   [] { SendToMainFrame(UM_REGISTER_DECODERS); }, channels);
    updateLook();
    update();
}

void CXRKMoviePanelView::SetNextChannels(EChannel own, const std::vector<SXRKChannelItem>& channels)
{
    m_nextOwn = own;
    m_nextChannels = channels;
}

QString CXRKMoviePanelView::PictureName(int picture) const { return m_pictureNames.value(picture); }

std::vector<SPicturePlace> CXRKMoviePanelView::PicturePlaces() const
{
    if (!IsRecordingOpen())
        return {};
    // Only the channels that play have a place; a broken one leaves the
    // others as if it were not there.
    std::vector<int> playing{0};
    for (int k = 1; k < m_pictureNames.size(); ++k)
        if (m_engine->ChannelFrame(k - 1, nullptr, nullptr))
            playing.push_back(k);
    const int main = std::find(playing.begin(), playing.end(), m_mainPicture) != playing.end() ? m_mainPicture : 0;
    std::vector<int> others;
    for (const int p : playing)
        if (p != main)
            others.push_back(p);
    return PlaceChannelPictures(m_channelLayout, m_rcVideo, main, others);
}

void CXRKMoviePanelView::CycleChannelLayout()
{
    if (m_pictureNames.size() < 2)
        return;
    m_channelLayout = NextChannelLayout(m_channelLayout);
    placePictureWindows();
    update(m_rcVideo);
}

void CXRKMoviePanelView::ShowAsMain(int picture)
{
    if (picture < 0 || picture >= m_pictureNames.size() || picture == m_mainPicture)
        return;
    m_mainPicture = picture;
    placePictureWindows();
    update(m_rcVideo);
}

// The frame-handing renderer: every picture is painted here, main first.
void CXRKMoviePanelView::paintPictures(QPainter& painter)
{
    const std::vector<SPicturePlace> places = PicturePlaces();
    const bool insets = m_channelLayout == EChannelLayout::Inset;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const SCapture shot = frameOf(places[i].picture);
        const QRect box = places[i].box;
        if (i > 0 && insets)
            painter.fillRect(box, Qt::black); // the main picture does not show through
        if (shot.have)
            painter.drawImage(FittedRect(shot.frame.size(), box), shot.frame);
        if (i > 0 && insets) {
            painter.setPen(QColor(255, 255, 255, 200));
            painter.drawRect(box.adjusted(0, 0, -1, -1));
        }
    }
}

void CXRKMoviePanelView::placePictureWindows()
{
    if (!m_videoWindow || m_channelWindows.empty())
        return;
    const std::vector<SPicturePlace> places = IsRecordingOpen() ? PicturePlaces() : std::vector<SPicturePlace>();
    std::vector<bool> shown(m_channelWindows.size() + 1, false);
    for (const SPicturePlace& place : places) {
        QWidget* w = place.picture == 0 ? m_videoWindow : m_channelWindows[std::size_t(place.picture - 1)];
        shown[std::size_t(place.picture)] = true;
        if (w->geometry() != place.box) {
            w->setGeometry(place.box);
            if (place.picture == 0)
                m_engine->SetVideoRect(QRect(QPoint(0, 0), place.box.size()));
        }
        w->raise(); // painting order: the insets over the main picture
        w->show();
    }
    for (std::size_t k = 0; k < m_channelWindows.size(); ++k)
        if (!shown[k + 1])
            m_channelWindows[k]->hide();
    if (!shown[0] && IsRecordingOpen())
        m_videoWindow->hide();
}

void CXRKMoviePanelView::onOpened()
{
    m_engine->SetVideoRect(m_rcVideo);
    m_ctl->Opened();
    updateLook();
    update();
}

// Every failure ends here, once: an open that found no way to play the file
// (its boxes are shown already) or a pipeline that broke while playing. The
// panes go back to "nothing open" through the main frame.
void CXRKMoviePanelView::onFailed(const QString& text)
{
    ResetPanel();
    SendToMainFrame(SHubMessage{UM_OPEN_RECORDING, 0, nullptr, nullptr, nullptr});
    if (!text.isEmpty())
        showBox(this, tr("Error"), tr("The recording stopped playing: %1").arg(text));
}

void CXRKMoviePanelView::ResetPanel()
{
    m_ctl->Reset();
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

void CXRKMoviePanelView::showMessage(const QString& text) { showBox(this, window()->windowTitle(), text); }

void CXRKMoviePanelView::showBox(QWidget* owner, const QString& caption, const QString& text)
{
    // Modal to the window but not a nested event loop: the open sequence and
    // the commands go on (the tick of a playing recording, further
    // attempts), and the same text is not stacked while its box is up.
    for (const QPointer<QMessageBox>& box : m_boxes)
        if (box && box->isVisible() && box->text() == text)
            return;
    auto* box = new QMessageBox(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    m_boxes.removeIf([](const QPointer<QMessageBox>& b) { return b.isNull(); });
    m_boxes.append(box);
    box->open();
}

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
}

CXRKMoviePanelView::SCapture CXRKMoviePanelView::frameOf(int picture) const
{
    SCapture shot;
    shot.picture = picture;
    shot.have = picture == 0 ? m_engine->FrameOnScreen(&shot.frame, &shot.seconds)
                             : m_engine->ChannelFrame(picture - 1, &shot.frame, &shot.seconds);
    return shot;
}

// The picture shown as main: the recording's own file, else the channel a
// click made the main one (its file name says which).
void CXRKMoviePanelView::capture()
{
    if (!IsRecordingOpen())
        return;
    const std::vector<SPicturePlace> places = PicturePlaces();
    fileCaptures({frameOf(places.empty() ? 0 : places.front().picture)});
}

void CXRKMoviePanelView::CaptureAllChannels()
{
    if (!IsRecordingOpen())
        return;
    if (m_pictureNames.size() < 2) {
        capture();
        return;
    }
    std::vector<SCapture> captures;
    for (int picture = 0; picture < m_pictureNames.size(); ++picture)
        if (SCapture shot = frameOf(picture); shot.have || picture == 0)
            captures.push_back(std::move(shot));
    fileCaptures(captures);
}

void CXRKMoviePanelView::fileCaptures(const std::vector<SCapture>& captures)
{
    if (captures.empty())
        return;
    // The frames on screen now, each with its own time: the picture, its
    // name and its geotag all belong to it, whatever the pause below shows next.
    const bool wasPlaying = m_ctl->PauseForCapture();
    updateLook();
    // Encoded here; the info view adds the position and the identifier and
    // files the picture when it hears 2034. Without a private temporary
    // folder nothing is written. A recording of one camera keeps the plain
    // name; with several, a picture of all of them or of another than the
    // recording's own file names its channel.
    const bool nameChannels = captures.size() > 1 || captures.front().picture != 0;
    for (const SCapture& shot : captures) {
        g_szLastSnapshot = shot.have ? CaptureFrameToJpeg(shot.frame, GetTempFolder()) : QString();
        g_lastCapture = SLastCapture{shot.seconds, m_identifier, nameChannels ? PictureName(shot.picture) : QString()};
        SendToMainFrame(UM_SNAPSHOT_TAKEN, CMoviePanelController::Seconds(shot.seconds));
    }
    g_lastCapture.channel.clear();
    const int second = CMoviePanelController::Seconds(captures.front().seconds);
    if (wasPlaying)
        m_ctl->ResumeAfterCapture();
    else
        SendToMainFrame(UM_RESELECT_OPENED, second);
}

// ---- mouse ----

void CXRKMoviePanelView::mousePressEvent(QMouseEvent* event)
{
    // The picture and the bar: Up and Down now mean the volume.
    setFocus(Qt::MouseFocusReason);
    // A click on another channel's picture makes it the main one.
    if (event->button() == Qt::LeftButton) {
        const std::vector<SPicturePlace> places = PicturePlaces();
        for (std::size_t i = places.size(); i-- > 1;)
            if (places[i].box.contains(event->position().toPoint())) {
                ShowAsMain(places[i].picture);
                event->accept();
                return;
            }
    }
    QWidget::mousePressEvent(event);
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
