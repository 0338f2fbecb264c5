// The main frame's status bar: its panes (card, notice, the recording that
// plays with its rate and time), their update pass, the notice, the play
// list's notice and the last snapshot filed; and where the errors the user is
// told of are shown.
#include "ui/frame/main_frame.h"

#include "core/files/file_name.h"
#include "core/files/snapshot_files.h"
#include "ui/art/artwork.h"
#include "ui/frame/status_bar.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QTextDocument>
#include <QUrl>

namespace wendax {

namespace {

constexpr int kStatusUpdateMs = 250;
constexpr int kStatusBarMinHeight = 23;
constexpr int kInfoPaneWidth = 400;

} // namespace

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
        qCDebug(lcFrame, "the status bar could not be made: the window goes on without it");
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
            cmdUI.SetText(QString(13, u' '));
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

void CMainFrame::ShowError(const SError& error)
{
    if (error.ok())
        return;
    qCWarning(lcErrors).noquote() << error.LogText();
    const SErrorLook look = ErrorLook(error.area);
    if (look.shown == EErrorShown::StatusBar)
        ShowNotice(error.UserText());
    else
        m_errorBoxes.Show(error, look);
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

void CMainFrame::showSnapshotNotice(const SStoredSnapshot& snapshot)
{
    if (!m_wndStatusBar || !snapshot)
        return;
    if (!m_snapshotNotice) {
        m_snapshotNotice = new QLabel(m_wndStatusBar);
        m_snapshotNotice->setObjectName(QStringLiteral("snapshotNotice"));
        m_snapshotNotice->setTextFormat(Qt::RichText);
        m_snapshotNotice->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        m_snapshotNotice->setToolTip(tr("Open the snapshot's folder"));
        connect(m_snapshotNotice, &QLabel::linkActivated, this, [this] {
            const QString folder = QFileInfo(m_strLastSnapshot).absolutePath();
            qCDebug(lcFrame).noquote() << "opening the snapshot folder" << folder;
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        });
        m_wndStatusBar->addPermanentWidget(m_snapshotNotice);
    }
    m_strLastSnapshot = snapshot.path;
    const QString text = tr("Snapshot saved: %1").arg(DisplayFileName(QFileInfo(snapshot.path).fileName()));
    m_snapshotNotice->setText(QStringLiteral("<a href=\"folder\">%1</a>").arg(text.toHtmlEscaped()));
    qCDebug(lcFrame).noquote() << "status:" << text;
}

} // namespace wendax
