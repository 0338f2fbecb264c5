#include "ui/frame/main_frame.h"

#include "core/app_globals.h"
#include "core/disk_list.h"
#include "core/file_name.h"
#include "core/media_utils.h"
#include "core/recording_records.h"
#include "core/track_page.h"
#include "engine/decoder_settings.h"
#include "ui/art/artwork.h"
#include "ui/dialogs/setting_dlg.h"
#include "ui/widgets/gradient_fill.h"
#include "ui/frame/status_bar.h"
#include "ui/frame/system_events.h"
#include "ui/frame/web_assets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTimerEvent>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace wendax {

namespace {

constexpr int kDeviceTimerMs = 2000;
constexpr int kStatusUpdateMs = 250;
constexpr int kStatusBarMinHeight = 23;
constexpr int kInfoPaneWidth = 400;

const QEvent::Type kHubEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// A posted message travelling through the event loop.
class CHubEvent : public QEvent {
public:
    explicit CHubEvent(const SHubMessage& message) : QEvent(kHubEventType), m_message(message) {}
    SHubMessage m_message;
};

QWidget* paneOrGradient(const std::function<QWidget*(QWidget*)>& make, QWidget* parent)
{
    QWidget* pane = make ? make(parent) : nullptr;
    return pane ? pane : new CGradientPane(parent);
}

QString spaces(int n)
{
    return QString(n, QLatin1Char(' '));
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
    resize(m_layout.cx, m_layout.cy);
}

void CMainFrame::onCreate()
{
    // After a run that ended without closing its window, decoding starts
    // the other way round; the user is told, or decoding would change behind
    // their back.
    if (LoadRenderSettings(RenderSettings()))
        ShowNotice(tr("The last run ended abruptly: video decoding was switched to %1 (Settings, Ctrl+, switches it back)")
                       .arg(RenderSettings().AutoRender ? CSettingDlg::ModeNameAutomatic() : CSettingDlg::ModeNameManual()));
    m_strFileText = spaces(15);
    m_strTimeText = spaces(15);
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
    m_powerEvents = new CPowerEvents(this);
    connect(m_powerEvents, &CPowerEvents::powerBroadcast, this, &CMainFrame::OnPowerBroadcast);
}

void CMainFrame::createStatusBar()
{
    m_hCardIcon = QIcon(art::IconPixmap(art::kIconCardStatus, 16));
    m_hRecordingIcon = QIcon(art::IconPixmap(art::kIconRecordingStatus, 16));
    auto* bar = new CMMStatusBar(this);
    bar->setObjectName(QStringLiteral("statusBar%1").arg(kStatusBarId));
    const std::vector<int> indicators{ID_INDICATOR_CARD, ID_INDICATOR_INFO, ID_INDICATOR_RECORDING,
                                      ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    // Tooltip and icon tables with every entry empty: no pane starts with either.
    const std::vector<QString> tooltips(indicators.size());
    const std::vector<QIcon> icons(indicators.size());
    if (!bar->SetIndicators(indicators, &tooltips, &icons)) {
        qCDebug(lcFrame, "Failed to create status bar\n");
        delete bar;
        return;
    }
    m_wndStatusBar = bar;
    setStatusBar(bar);
    bar->setMinimumHeight(kStatusBarMinHeight);
    bar->SetPaneInfo(0, ID_INDICATOR_CARD, SBPS_POPOUT, 30);
    bar->SetPaneInfo(1, ID_INDICATOR_INFO, SBPS_NORMAL, kInfoPaneWidth);
    bar->SetPaneInfo(2, ID_INDICATOR_RECORDING, SBPS_STRETCH, 400);
    // The lock indicators are as wide as their names; Qt cannot tell the
    // lock states, so they stay in the "off" look.
    const QString lockNames[3] = {QStringLiteral("CAP"), QStringLiteral("NUM"), QStringLiteral("SCRL")};
    for (int i = 0; i < 3; ++i)
        bar->SetPaneInfo(3 + i, indicators[std::size_t(3 + i)], SBPS_DISABLED, bar->TextWidth(lockNames[i]));
    bar->SetUpdateHandler([this](CMMStatusCmdUI& cmdUI) { OnUpdateStatusPane(cmdUI); });
    bar->SetCommandHandler([this](int id) { OnCommand(id); });
    bar->UpdateCmdUI();
    m_statusTimer.start(kStatusUpdateMs, this);
}

void CMainFrame::onCreateClient(const SPaneFactory& panes)
{
    const QSize fileSize(m_layout.row1_cx, m_layout.row1_cy);
    auto root = CVisualObject::Splitter(kLayoutMain, QStringLiteral("main"), 1, 2);
    auto left = CVisualObject::NestedSplitter(kLayoutLeftColumn, 0, 0, 2, 1);
    auto right = CVisualObject::NestedSplitter(kLayoutRightColumn, 0, 1, 2, 1);
    CVisualObject* rootObject = root.get();
    CVisualObject* leftObject = left.get();
    CVisualObject* rightObject = right.get();
    m_framework.Add(std::move(root));
    m_framework.Add(rootObject, std::move(left));
    m_framework.Add(rootObject, std::move(right));
    auto view = [](const std::function<QWidget*(QWidget*)>& make) {
        return [make](QWidget* parent) { return paneOrGradient(make, parent); };
    };
    m_framework.Add(leftObject, CVisualObject::View(kLayoutFileSel, 0, 0, view(panes.fileSel), fileSize));
    m_framework.Add(leftObject, CVisualObject::View(kLayoutMap, 1, 0, view(panes.map), QSize(0, 0)));
    m_framework.Add(rightObject, CVisualObject::View(kLayoutPanel, 0, 0, view(panes.panel), QSize(0, m_layout.row2_cy)));
    m_framework.Add(rightObject, CVisualObject::View(kLayoutInfo, 1, 0, view(panes.info), QSize(0, 0)));
    QWidget* client = m_framework.Create(this);
    setCentralWidget(client);
    // Geometry exists before the window is shown, so the sizes below can be
    // read from the panes as the rules need them.
    if (layout())
        layout()->activate();

    CLayoutSplitter* rootSplitter = GetSplitter(kLayoutMain);
    CLayoutSplitter* leftColumn = GetSplitter(kLayoutLeftColumn);
    CLayoutSplitter* rightColumn = GetSplitter(kLayoutRightColumn);
    if (!rootSplitter || !leftColumn || !rightColumn)
        return;
    // Leave the right column at least 140 pixels.
    if (m_layout.cx - m_layout.row1_cx < 140)
        m_layout.row1_cx = m_layout.cx - 140;
    rootSplitter->SetColumnInfo(0, m_layout.row1_cx, 10);
    m_nFileListHeight = m_layout.row1_cy;
    rootSplitter->RecalcLayout();

    // The map pane starts collapsed.
    leftColumn->SetRowInfo(0, m_layout.cy, 0);

    // The info pane starts collapsed; the panel's first height is kept for
    // when telemetry opens it.
    rightColumn->RecalcLayout();
    m_layout.savedRow2Cy = clientHeightOf(kLayoutPanel);
    rightColumn->SetRowInfo(0, rightColumn->height(), 10);
    recalcColumns();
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

int CMainFrame::clientHeightOf(int id) const
{
    const QWidget* pane = GetPane(id);
    return pane ? pane->height() : 0;
}

void CMainFrame::recalcColumns()
{
    if (CLayoutSplitter* s = GetSplitter(kLayoutLeftColumn))
        s->RecalcLayout();
    if (CLayoutSplitter* s = GetSplitter(kLayoutRightColumn))
        s->RecalcLayout();
}

void CMainFrame::QueueHubMessage(const SHubMessage& message)
{
    QCoreApplication::postEvent(this, new CHubEvent(message));
}

void CMainFrame::customEvent(QEvent* event)
{
    if (event->type() == kHubEventType) {
        HandleHubMessage(static_cast<CHubEvent*>(event)->m_message);
        return;
    }
    QMainWindow::customEvent(event);
}

std::int64_t CMainFrame::HandleHubMessage(const SHubMessage& message)
{
    // One line per message: what the panes asked of each other, in order. The
    // end-to-end tests follow the program through it.
    if (lcHub().isDebugEnabled()) {
        QString record;
        if (message.pVideo)
            record = QStringLiteral(" video=") + message.pVideo->VideoPath();
        else if (message.pImage)
            record = QStringLiteral(" image=") + message.pImage->szPath.str();
        qCDebug(lcHub).noquote() << QStringLiteral("message %1 lParam=%2%3").arg(message.nMessage).arg(message.lParam).arg(record);
    }
    std::int64_t answer = 0;
    switch (message.nMessage) {
    case UM_FIT_PANEL_WIDTH:
        onFitPanelWidth();
        break;
    case UM_FIT_PANEL_HEIGHT:
        onFitPanelHeight();
        break;
    case UM_FULL_SCREEN:
        onFullScreen(message.lParam);
        break;
    case UM_SHOW_TRACK:
        onShowTrack(message.pTrack);
        break;
    case UM_SELECT_RELATIVE:
        onSelectRelative(message.lParam);
        break;
    case UM_PLAY_FIRST:
        if (IFileSelPane* f = fileSel(); f && f->SelectFirst())
            f->PlaySelected();
        break;
    case UM_OPEN_RECORDING:
        onOpenRecording(message.pVideo);
        break;
    case UM_PLAYS_SHORT_OF_END:
        if (IPanelPane* p = panel(); p && message.pVideo && message.pVideo == m_pCurrentVideo && p->IsShortOfEnd())
            return 1;
        break;
    case UM_STOP_PLAYBACK:
        if (IPanelPane* p = panel())
            p->ResetPanel();
        break;
    case UM_PLAY_POSITION:
        onPlayPosition(message.lParam);
        break;
    case UM_SNAPSHOT_TAKEN:
        if (IInfoPane* i = info())
            i->OnSnapshot(int(message.lParam));
        break;
    case UM_SHOW_SNAPSHOT:
        if (message.pImage && message.pImage->nType == kEntryImage)
            if (IPanelPane* p = panel())
                p->SeekToSnapshot(message.pImage);
        break;
    case UM_RESELECT_OPENED:
        if (IFileSelPane* f = fileSel())
            f->ReselectOpenedVideo();
        break;
    case UM_CARD_PRESENT:
        m_bCardPresent = message.lParam != 0;
        break;
    case UM_SAVE_RECORDING_AS:
        if (IFileSelPane* f = fileSel())
            f->SaveSelectedAs();
        break;
    case UM_REGISTER_DECODERS:
        RegisterDecoders();
        break;
    case UM_TITLES_READY:
        if (IFileSelPane* f = fileSel())
            f->RepaintRecordingList();
        break;
    case UM_LIST_NOTICE:
        if (IFileSelPane* f = fileSel())
            showListNotice(f->ListNotice());
        break;
    case UM_SAVE_RENDER_SETTINGS:
        answer = SaveRenderSettings(RenderSettings()) ? 1 : 0;
        // The unit of speeds and distances may have changed: the panes draw
        // with it on their next paint.
        for (QWidget* pane : findChildren<QWidget*>())
            pane->update();
        break;
    case UM_REOPEN_RECORDING:
        onReopenRecording();
        break;
    case UM_RESET_SETTINGS:
        ResetSettings(RenderSettings());
        break;
    default:
        break;
    }
    // What the platform does after each message: the idle update of the bar.
    if (m_wndStatusBar)
        m_wndStatusBar->UpdateCmdUI();
    return answer;
}

void CMainFrame::onFitPanelWidth()
{
    CLayoutSplitter* rootSplitter = GetSplitter(kLayoutMain);
    if (!rootSplitter)
        return;
    const int client = width();
    rootSplitter->SetColumnInfo(0, client < 470 ? 0 : client - 470, 10);
    rootSplitter->RecalcLayout();
}

void CMainFrame::onFitPanelHeight()
{
    CLayoutSplitter* rightColumn = GetSplitter(kLayoutRightColumn);
    if (!rightColumn)
        return;
    const int P = clientHeightOf(kLayoutPanel);
    const int I = m_bInfoShown ? clientHeightOf(kLayoutInfo) : 0;
    const int H = rightColumn->height();
    int row0 = I > 140 ? H - 140 : H;
    if (P < 300)
        row0 = 300;
    rightColumn->SetRowInfo(0, row0, 10);
    rightColumn->RecalcLayout();
}

void CMainFrame::onFullScreen(std::int64_t enter)
{
    CLayoutSplitter* rootSplitter = GetSplitter(kLayoutMain);
    CLayoutSplitter* rightColumn = GetSplitter(kLayoutRightColumn);
    m_layout.bFullScreen = enter == 1;
    if (!rootSplitter || !rightColumn)
        return;
    if (m_layout.bFullScreen) {
        m_layout.savedRow1Cx = clientWidthOfLeftColumn();
        rootSplitter->SetColumnInfo(0, 0, 10);
        m_layout.savedRow2Cy = clientHeightOf(kLayoutPanel);
        rightColumn->SetRowInfo(0, rightColumn->height(), 10);
    } else {
        rootSplitter->SetColumnInfo(0, m_layout.savedRow1Cx, 10);
        rightColumn->SetRowInfo(0, m_layout.savedRow2Cy, 10);
    }
    rootSplitter->RecalcLayout();
    rightColumn->RecalcLayout();
    // In full screen the list is out of sight: its arrows must not walk
    // through it; the panel takes the keys (Up and Down: the volume).
    if (m_layout.bFullScreen)
        if (QWidget* p = GetPane(kLayoutPanel))
            p->setFocus(Qt::OtherFocusReason);
}

int CMainFrame::clientWidthOfLeftColumn() const
{
    const QWidget* column = GetPane(kLayoutLeftColumn);
    return column ? column->width() : 0;
}

void CMainFrame::onShowTrack(const STrackPoints* track)
{
    IMapPane* m = map();
    if (!m)
        return;
    if (track && track->nCount >= 1) {
        m->ShowTrack(*track);
    } else {
        m->ForgetTrack();
        m->SetState(1);
    }
}

void CMainFrame::onSelectRelative(std::int64_t step)
{
    IFileSelPane* f = fileSel();
    if (step != 0 && f && f->SelectRelative(int(step)))
        f->PlaySelected();
}

void CMainFrame::onOpenRecording(SXRKVideoExtItem* video)
{
    if (IMapPane* m = map()) {
        m->ForgetTrack();
        m->SetState(1);
    }
    QString path;
    if (video) {
        m_pCurrentVideo = video;
        path = video->VideoPath();
    }
    if (path.isEmpty()) {
        m_strFileText = spaces(11);
        m_strTimeText = spaces(11);
        m_bRecordingShown = false;
        m_fRate = 0.0f;
        // The records may go with the next scan: keep no pointer to them,
        // and neither may the info view.
        m_pCurrentVideo = nullptr;
        if (IPanelPane* p = panel())
            p->ResetPanel();
        if (IInfoPane* i = info())
            i->ReleaseRecording();
        return;
    }
    m_strFileText = path;
    m_bRecordingShown = true;
    if (IPanelPane* p = panel()) {
        p->SetNextChannels(m_pCurrentVideo->eChannel, m_pCurrentVideo->vecChannels);
        QStringList drive{path};
        QString driveId = m_pCurrentVideo->szMD5.str();
        QDateTime driveStart;
        if (const SXRKSegmentExtItem* segment = m_pCurrentVideo->pSegment; segment && !segment->vecVideo.empty()) {
            drive.clear();
            for (const SXRKVideoExtItem* v : segment->vecVideo)
                drive << v->VideoPath();
            driveId = segment->vecVideo.front()->szMD5.str();
            if (segment->tStart >= 0)
                driveStart = QDateTime::fromSecsSinceEpoch(segment->tStart, Qt::UTC);
        }
        p->SetDriveRecordings(drive, driveId, driveStart);
        p->OpenRecording(m_strFileText, m_pCurrentVideo->szMD5.str());
    }
    SXRKSegmentExtItem* segment = m_pCurrentVideo->pSegment;
    IInfoPane* infoPane = info();
    CLayoutSplitter* leftColumn = GetSplitter(kLayoutLeftColumn);
    CLayoutSplitter* rightColumn = GetSplitter(kLayoutRightColumn);
    if (!segment || !infoPane || !leftColumn || !rightColumn)
        return;
    if (segment->bTelemetryMarker || segment->nStartLon != 0 || segment->nStartLat != 0) {
        m_bInfoShown = true;
        m_nFileListHeight = std::max(m_nFileListHeight, 200);
        leftColumn->SetRowInfo(0, m_nFileListHeight, 0);
        const int saved = m_layout.savedRow2Cy;
        rightColumn->SetRowInfo(0, saved > 300 ? saved - 200 : saved, 0);
    } else {
        leftColumn->SetRowInfo(0, m_layout.cy, 0);
        m_layout.savedRow2Cy = clientHeightOf(kLayoutPanel);
        rightColumn->SetRowInfo(0, rightColumn->height(), 10);
        m_bInfoShown = false;
    }
    recalcColumns();
    infoPane->LoadTrack(segment, m_pCurrentVideo);
}

void CMainFrame::onPlayPosition(std::int64_t second)
{
    if (m_bRecordingShown && m_pCurrentVideo) {
        if (IInfoPane* i = info()) {
            i->WritePositionFile(int(second) + m_pCurrentVideo->nTrackStart);
            const bool valid = i->SetCurrentIndex(int(second));
            if (IMapPane* m = map())
                m->SetState(valid ? 0 : 1);
        }
    }
    if (IPanelPane* p = panel()) {
        m_strTimeText = p->TimeText();
        m_fRate = p->Rate();
    }
}

void CMainFrame::onReopenRecording()
{
    if (IPanelPane* p = panel(); p && p->IsRecordingOpen()) {
        if (m_pCurrentVideo)
            p->SetNextChannels(m_pCurrentVideo->eChannel, m_pCurrentVideo->vecChannels);
        p->OpenRecording(m_strFileText, m_pCurrentVideo ? m_pCurrentVideo->szMD5.str() : QString());
    }
}

QString CMainFrame::RecordingStatusText(float rate, const QString& file, const QString& time)
{
    if (rate > 1.0f)
        return QString::asprintf("[X%d]", int(rate)) + file + u'[' + time + u']';
    if (rate < 1.0f)
        return QString::asprintf("[X%.1f]", double(rate)) + file + u'[' + time + u']';
    return file + u'[' + time + u']';
}

void CMainFrame::OnUpdateStatusPane(CMMStatusCmdUI& cmdUI)
{
    switch (cmdUI.m_nID) {
    case ID_INDICATOR_CARD:
        cmdUI.Enable();
        if (!cmdUI.IsExtended())
            return;
        cmdUI.SetIcon(m_bCardPresent ? m_hCardIcon : QIcon());
        cmdUI.SetText(QStringLiteral("  "));
        break;
    case ID_INDICATOR_INFO:
        cmdUI.Enable();
        if (cmdUI.IsExtended()) {
            // The pane takes the width of its text: a long notice is cut in
            // the middle to the pane's own width (the window would grow with
            // it), the tooltip has it whole.
            cmdUI.SetText(m_wndStatusBar ? m_wndStatusBar->fontMetrics().elidedText(m_strNotice, Qt::ElideMiddle, kInfoPaneWidth)
                                         : m_strNotice);
            cmdUI.SetTooltip(m_strNotice);
        }
        break;
    case ID_INDICATOR_RECORDING:
        cmdUI.Enable();
        if (!cmdUI.IsExtended())
            return;
        if (m_bRecordingShown) {
            cmdUI.SetIcon(m_hRecordingIcon);
            cmdUI.SetText(RecordingStatusText(m_fRate, DisplayFileName(m_strFileText), m_strTimeText));
        } else {
            cmdUI.SetIcon(QIcon());
            cmdUI.SetText(spaces(13));
        }
        break;
    case ID_INDICATOR_CAPS:
    case ID_INDICATOR_NUM:
    case ID_INDICATOR_SCRL:
        // The lock states are not known through Qt: shown as off.
        cmdUI.Enable(false);
        break;
    default:
        break;
    }
}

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
        qCDebug(lcFrame, "OnMyDeviceChange\n");
    }
    return 0;
}

void CMainFrame::OnPowerBroadcast(int event)
{
    qCDebug(lcFrame, "OnPowerBroadcast(%d)\n", event);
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
        qCDebug(lcFrame, "MyDeviceChange Timer trigger!\n");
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
        ShowNotice(why);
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

void CMainFrame::ShowNotice(const QString& text)
{
    m_bPathNotice = false;
    if (text == m_strNotice)
        return;
    m_strNotice = text;
    if (!text.isEmpty())
        qCDebug(lcApp).noquote() << "status notice:" << text;
    if (m_wndStatusBar)
        m_wndStatusBar->UpdateCmdUI();
}

void CMainFrame::showListNotice(const SPaneNotice& notice)
{
    // On the right of the status bar until the next one replaces it; the
    // details are its tooltip, as plain text.
    if (!m_wndStatusBar)
        return;
    if (!m_listNotice) {
        m_listNotice = new QLabel(m_wndStatusBar);
        m_listNotice->setObjectName(QStringLiteral("fileSelNotice"));
        m_listNotice->setTextFormat(Qt::PlainText);
        m_wndStatusBar->addPermanentWidget(m_listNotice);
    }
    m_listNotice->setText(notice.text);
    m_listNotice->setToolTip(notice.details.isEmpty() ? QString()
                                                      : Qt::convertFromPlainText(notice.details, Qt::WhiteSpaceNormal));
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

    m_layout.x = pos().x();
    m_layout.y = pos().y();
    m_layout.cx = width();
    m_layout.cy = height();
    if (const QWidget* f = GetPane(kLayoutFileSel)) {
        m_layout.row1_cx = f->width();
        m_layout.row1_cy = f->height();
    }
    if (const QWidget* p = GetPane(kLayoutPanel)) {
        m_layout.row2_cx = p->width();
        m_layout.row2_cy = p->height() - (m_wndStatusBar ? m_wndStatusBar->height() : 0);
    }
    if (m_layout.bFullScreen) {
        m_layout.row1_cx = m_layout.savedRow1Cx;
        m_layout.row2_cx -= m_layout.savedRow1Cx;
        m_layout.row2_cy = m_layout.savedRow2Cy;
    }
    if (m_layout.row1_cx > 0 && m_layout.row2_cy > 0)
        SaveWindowLayout(m_layout, settings.bSettingsReset, isMinimized());
    qCDebug(lcApp) << "window destroyed, layout" << m_layout.x << m_layout.y << m_layout.cx << m_layout.cy
                   << m_layout.row1_cx << m_layout.row1_cy << m_layout.row2_cx << m_layout.row2_cy;

    m_framework.Destroy();
}

} // namespace wendax
