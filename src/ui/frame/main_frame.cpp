#include "ui/frame/main_frame.h"

#include "core/app_globals.h"
#include "core/files/file_name.h"
#include "core/scan/disk_list.h"
#include "core/scan/video_tools.h"
#include "engine/playback/decoder_settings.h"
#include "ui/dialogs/setting_dlg.h"
#include "ui/frame/sleep_inhibitor.h"
#include "ui/frame/status_bar.h"
#include "ui/frame/system_events.h"
#include "ui/frame/web_assets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QTimerEvent>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace wendax {

namespace {

constexpr int kDeviceTimerMs = 2000;

const char* powerEventName(int event)
{
    switch (event) {
    case PBT_APMSUSPEND: return "suspend";
    case PBT_APMSTANDBY: return "standby";
    case PBT_APMRESUMESUSPEND: return "resume from suspend";
    case PBT_APMRESUMESTANDBY: return "resume from standby";
    default: return "not handled";
    }
}

} // namespace

SScreenMetrics CurrentScreenMetrics()
{
    SScreenMetrics metrics;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return metrics;
    const QRect work = screen->availableGeometry();
    metrics.cyCaption = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // A maximised window's client area: the work area less its caption.
    metrics.cxFullScreen = work.width();
    metrics.cyFullScreen = work.height() - metrics.cyCaption;
    return metrics;
}

CMainFrame::CMainFrame(const SPaneFactory& panes, QWidget* parent) : QMainWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    preCreateWindow();
    onCreate();
    onCreateClient(panes);
}

CMainFrame::~CMainFrame()
{
    DestroyWindow();
    SetMainWindowHub(nullptr);
    // The temporary copies of the page files go with the frame.
    RemoveWebAssets();
    m_framework.Destroy();
}

void CMainFrame::preCreateWindow()
{
    // No menu: the frame has none to destroy.
    m_layout = LoadWindowLayout(CurrentScreenMetrics());
    setMinimumSize(kMinTrackWidth, kMinTrackHeight);
    move(0, 0);
    // The first size is the whole work area with its caption, as a window's
    // outside; here it is the inside, and the title bar and the frame come
    // on top of it: it is made as large as a window that fits the screen.
    if (m_layout.bFromScreen) {
        const QSize fit = LargestClientSize();
        m_layout.cx = std::max(kMinTrackWidth, fit.width());
        m_layout.cy = std::max(kMinTrackHeight, fit.height());
    }
    resize(m_layout.cx, m_layout.cy);
}

QSize CMainFrame::LargestClientSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {kMinTrackWidth, kMinTrackHeight};
    const QRect work = screen->availableGeometry();
    const int border = QApplication::style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const int caption = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return {work.width() - 2 * border, work.height() - caption - 2 * border};
}

void CMainFrame::ShowAsLeft()
{
    if (m_layout.maximized)
        showMaximized();
    else
        show();
    // The window manager's frame may be taller than the style's guess:
    // what it adds is taken from the inside, so the status bar stays on screen.
    QTimer::singleShot(0, this, [this] {
        const QScreen* s = screen();
        if (!s || isMaximized() || isFullScreen())
            return;
        const int over = frameGeometry().bottom() - s->availableGeometry().bottom();
        if (over > 0)
            resize(width(), std::max(kMinTrackHeight, height() - over));
    });
}

void CMainFrame::onCreate()
{
    // After a run that ended without closing its window, decoding starts
    // the other way round; the user is told, or decoding would change behind
    // their back.
    if (LoadRenderSettings(RenderSettings()))
        ShowNotice(tr("The last run ended abruptly: video decoding was switched to %1 (Settings, Ctrl+, switches it back)")
                       .arg(RenderSettings().AutoRender ? CSettingDlg::ModeNameAutomatic() : CSettingDlg::ModeNameManual()));
    m_strFileText = QString(15, u' ');
    m_strTimeText = QString(15, u' ');
    SetMainWindowHub(this);
    createStatusBar();
    // The decoder keys are brought up to date without registering the
    // decoders (that waits for a recording that needs them).
    UpdateDecoderSettings();
    EnsureWebAssets();

    m_mountWatcher = new CMountWatcher(SystemMountTablePath(), this);
    connect(m_mountWatcher, &CMountWatcher::deviceChange, this, [this](int event, const QString& point) {
        qCDebug(lcFrame) << "mount table:" << (event == DBT_DEVICEARRIVAL ? "arrival" : "removal") << point;
        OnMyDeviceChange(event);
    });
    // Where the keyboard's focus goes, one line each (Tab through the window).
    connect(qApp, &QApplication::focusChanged, this, [](QWidget*, QWidget* now) {
        if (now && lcFrame().isDebugEnabled())
            qCDebug(lcFrame).noquote() << "focus:" << now->metaObject()->className()
                                       << (now->accessibleName().isEmpty() ? now->objectName() : now->accessibleName());
    });
    m_powerEvents = new CPowerEvents(this);
    connect(m_powerEvents, &CPowerEvents::powerBroadcast, this, &CMainFrame::OnPowerBroadcast);
    createDesktopPlayer();
}

QWidget* CMainFrame::GetPane(int id) const
{
    for (const auto& object : m_framework.Objects())
        if (object->GetId() == id)
            return object->GetWnd();
    return nullptr;
}

CLayoutSplitter* CMainFrame::GetSplitter(int id) const
{
    const CVisualObject* object = m_framework.Find(id);
    return object ? object->GetSplitter() : nullptr;
}

IFileSelPane* CMainFrame::fileSel() const { return dynamic_cast<IFileSelPane*>(GetPane(kLayoutFileSel)); }
IMapPane* CMainFrame::map() const { return dynamic_cast<IMapPane*>(GetPane(kLayoutMap)); }
IPanelPane* CMainFrame::panel() const { return dynamic_cast<IPanelPane*>(GetPane(kLayoutPanel)); }
IInfoPane* CMainFrame::info() const { return dynamic_cast<IInfoPane*>(GetPane(kLayoutInfo)); }

void CMainFrame::OnCommand(int id)
{
    qCDebug(lcFrame) << "command" << id;
    emit commandReceived(id);
}

int CMainFrame::OnMyDeviceChange(int event)
{
    if (event == DBT_DEVICEARRIVAL || event == DBT_DEVICEREMOVECOMPLETE) {
        m_deviceTimer.stop();
        m_deviceTimer.start(kDeviceTimerMs, Qt::PreciseTimer, this);
        qCDebug(lcFrame, "card put in or pulled out: the sources are refreshed in %d ms", kDeviceTimerMs);
    }
    return 0;
}

void CMainFrame::OnPowerBroadcast(int event)
{
    qCDebug(lcFrame, "power event %d (%s)", event, powerEventName(event));
    if (event == PBT_APMSUSPEND || event == PBT_APMSTANDBY) {
        if (m_bRecordingShown)
            if (IPanelPane* p = panel())
                p->PausePlayback();
    } else if (event == PBT_APMRESUMESUSPEND || event == PBT_APMRESUMESTANDBY) {
        PostToMainFrame(UM_OPEN_RECORDING, 0);
    }
}

void CMainFrame::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_deviceTimer.timerId()) {
        qCDebug(lcFrame, "no card event for %d ms: refreshing the sources", kDeviceTimerMs);
        m_deviceTimer.stop();
        if (IFileSelPane* f = fileSel())
            f->RefreshSources();
        emit sourcesRefreshed();
        return;
    }
    if (event->timerId() == m_statusTimer.timerId()) {
        if (m_wndStatusBar)
            m_wndStatusBar->UpdateCmdUI();
        return;
    }
    QMainWindow::timerEvent(event);
}

void CMainFrame::OpenPath(const QString& path)
{
    if (const QString why = WhyPathCannotOpen(path); !why.isEmpty()) {
        ShowError(SError::Because(why).In(EErrorArea::Request, {}));
        m_bPathNotice = true;
        return;
    }
    // What an earlier path could not do is over; a notice of another kind stays.
    if (m_bPathNotice)
        ShowNotice(QString());
    if (IFileSelPane* f = fileSel())
        f->OpenPath(path);
}

QString CMainFrame::WhyPathCannotOpen(const QString& path)
{
    // A path of thousands of characters would fill the status bar and its
    // tooltip: the middle goes.
    constexpr qsizetype kShownEnds = 120;
    QString shown = DisplayFileName(QDir::toNativeSeparators(path));
    if (shown.size() > 2 * kShownEnds + 1)
        shown = shown.left(kShownEnds) + QChar(0x2026) + shown.right(kShownEnds);
    // stat, not open: opening a pipe for reading would wait for a writer.
    struct stat info {};
    if (::stat(EncodeFileName(path).constData(), &info) != 0) {
        const int error = errno;
        switch (error) {
        case ENOENT:
        case ENOTDIR:
            return tr("Cannot open %1: it does not exist").arg(shown);
        case ENAMETOOLONG:
            return tr("Cannot open %1: the name is too long (%2 characters)").arg(shown).arg(path.size());
        case EACCES:
            return tr("Cannot open %1: permission denied").arg(shown);
        default:
            return tr("Cannot open %1: %2").arg(shown, QString::fromLocal8Bit(std::strerror(error)));
        }
    }
    if (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode))
        return {};
    return tr("Cannot open %1: it is neither a folder nor a recording").arg(shown);
}

void CMainFrame::RestoreAndActivate()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    qCDebug(lcApp) << "restored and activated for a second instance";
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    DestroyWindow();
    event->accept();
}

void CMainFrame::DestroyWindow()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_deviceTimer.stop();
    m_statusTimer.stop();

    g_bAppClosing = true;
    SRenderSettings& settings = RenderSettings();
    settings.RenderOK = true;
    SaveRenderSettings(settings);

    DeleteThumbnails();
    saveLayout(settings.bSettingsReset);
    // The desktop hears at once that the player is gone and may sleep again.
    delete m_mpris;
    m_mpris = nullptr;
    delete m_sleepInhibitor;
    m_sleepInhibitor = nullptr;
    m_framework.Destroy();
}

} // namespace wendax
