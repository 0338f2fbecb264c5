// The main frame's pane layout and its sizing rules: the nested splitters of
// the client area, the panel's fits to width and height, full screen, the
// map and info panes shown or collapsed with the telemetry of the recording
// opened, and the sizes stored when the window goes.
#include "ui/frame/main_frame.h"

#include "ui/frame/status_bar.h"
#include "ui/widgets/gradient_fill.h"

#include <QLayout>

#include <algorithm>

namespace wendax {

namespace {

// The panel's fits: the width and height below which it asks for room.
constexpr int kPanelFitWidth = 470;
constexpr int kPanelFitHeight = 300;
// Of the right column's height, what the telemetry strip's row takes (its
// splitter bar included) when there is room, and the least it is left when
// there is not: it draws itself smaller then, but whole.
constexpr int kStripRow = 140;
constexpr int kMinStripRow = 70;

QWidget* paneOrGradient(const std::function<QWidget*(QWidget*)>& make, QWidget* parent)
{
    QWidget* pane = make ? make(parent) : nullptr;
    return pane ? pane : new CGradientPane(parent);
}

} // namespace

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
    // A window too narrow for the list and the panel takes from the list
    // only while it is that narrow; full screen leaves the panel alone.
    rootSplitter->SetSizeRule([this, rootSplitter](int, int extent, int total) {
        const int window = total + rootSplitter->handleWidth();
        return m_layout.bFullScreen ? 0 : std::min(extent, std::max(0, window - kPanelFitWidth));
    });
    // The telemetry strip keeps its row whatever the panel's asked for.
    rightColumn->SetSizeRule([this](int, int extent, int total) {
        return m_layout.bFullScreen ? total : std::min(extent, panelRowLimit(total));
    });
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

void CMainFrame::onFitPanelWidth()
{
    CLayoutSplitter* rootSplitter = GetSplitter(kLayoutMain);
    if (!rootSplitter)
        return;
    // The size rule gives the panel its width from the list's as long as the
    // window is too narrow for both; the list's own width stays for when it
    // is wide enough again.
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
    if (P < kPanelFitHeight)
        row0 = kPanelFitHeight;
    rightColumn->SetRowInfo(0, row0, 10);
    rightColumn->RecalcLayout();
}

int CMainFrame::panelRowLimit(int panes) const
{
    // Of the extent of both rows, what the strip's row is left (with its
    // splitter bar, as the panel fit's 140 counts it).
    if (!m_bInfoShown)
        return panes;
    const CLayoutSplitter* column = GetSplitter(kLayoutRightColumn);
    const int H = panes + (column ? column->handleWidth() : 0);
    return H - std::clamp(H - kPanelFitHeight, kMinStripRow, kStripRow);
}

void CMainFrame::onFullScreen(std::int64_t enter)
{
    CLayoutSplitter* rootSplitter = GetSplitter(kLayoutMain);
    CLayoutSplitter* rightColumn = GetSplitter(kLayoutRightColumn);
    const bool wasFullScreen = m_layout.bFullScreen;
    m_layout.bFullScreen = enter == 1;
    if (!rootSplitter || !rightColumn)
        return;
    if (m_layout.bFullScreen && !wasFullScreen) {
        m_layout.savedRow1Cx = clientWidthOfLeftColumn();
        m_layout.savedRow2Cy = clientHeightOf(kLayoutPanel);
    }
    // Not even the splitters' bars beside the panel.
    for (CLayoutSplitter* s : {rootSplitter, rightColumn})
        s->setHandleWidth(m_layout.bFullScreen ? 0 : kHandleWidth);
    if (m_layout.bFullScreen) {
        rootSplitter->SetColumnInfo(0, 0, 10);
        rightColumn->SetRowInfo(0, rightColumn->height(), 10);
    } else {
        rootSplitter->SetColumnInfo(0, m_layout.savedRow1Cx, 10);
        rightColumn->SetRowInfo(0, m_layout.savedRow2Cy, 10);
    }
    rootSplitter->RecalcLayout();
    rightColumn->RecalcLayout();
    // The window itself: the window manager's full-screen state with the
    // panel alone in it, and back to the state it came from.
    if (m_layout.bFullScreen != wasFullScreen && isVisible()) {
        if (m_wndStatusBar)
            m_wndStatusBar->setVisible(!m_layout.bFullScreen);
        if (m_layout.bFullScreen) {
            m_bMaximizedBeforeFullScreen = isMaximized();
            showFullScreen();
        } else if (m_bMaximizedBeforeFullScreen) {
            showMaximized();
        } else {
            showNormal();
        }
    }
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

// A recording was opened: with telemetry (its drive's marker or start point)
// the map shows under a file list of at least 200 pixels and the info pane
// takes 200 pixels from a panel taller than 300; without, both collapse.
// False (nothing changes) without the columns.
bool CMainFrame::showTelemetryPanes(bool telemetry)
{
    CLayoutSplitter* leftColumn = GetSplitter(kLayoutLeftColumn);
    CLayoutSplitter* rightColumn = GetSplitter(kLayoutRightColumn);
    if (!leftColumn || !rightColumn)
        return false;
    if (telemetry) {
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
    return true;
}

// The window's place and the panes' sizes as they are now (before full
// screen, when it is on), stored unless the settings were reset or the
// window is minimised.
void CMainFrame::saveLayout(bool settingsReset)
{
    // A maximized (or full-screen) window keeps the size it had before, to
    // come back maximized and to that size once restored.
    m_layout.maximized = isMaximized() || (isFullScreen() && m_bMaximizedBeforeFullScreen) ? 1 : 0;
    const QRect normal = (isMaximized() || isFullScreen()) && normalGeometry().isValid() ? normalGeometry() : QRect(pos(), size());
    m_layout.x = normal.x();
    m_layout.y = normal.y();
    m_layout.cx = normal.width();
    m_layout.cy = normal.height();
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
        SaveWindowLayout(m_layout, settingsReset, isMinimized());
    qCDebug(lcApp) << "window destroyed, layout" << m_layout.x << m_layout.y << m_layout.cx << m_layout.cy
                   << m_layout.row1_cx << m_layout.row1_cy << m_layout.row2_cx << m_layout.row2_cy;
}

} // namespace wendax
