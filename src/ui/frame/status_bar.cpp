#include "ui/frame/status_bar.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace wendax {

// One pane: icon at the left, then the text, in a box of the pane's width.
class CStatusPaneWidget : public QWidget {
public:
    CStatusPaneWidget(CMMStatusBar* bar, int id) : QWidget(bar), m_id(id), m_bar(bar) {}

    int m_id;
    unsigned m_style = SBPS_NORMAL;
    int m_width = 0;
    QString m_text;
    QIcon m_icon;

    // Inner padding around the pane's width, as the platform draws borders.
    static constexpr int kPadding = 8;

    QSize sizeHint() const override
    {
        return {m_width + kPadding, std::max(kSmallIconWidth, fontMetrics().height()) + 4};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

    void changed()
    {
        updateGeometry();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = rect();
        if (m_style & SBPS_POPOUT) {
            // Raised look: light top-left edge, dark bottom-right.
            p.setPen(palette().color(QPalette::Light));
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(palette().color(QPalette::Mid));
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
        } else if (!(m_style & SBPS_NOBORDERS)) {
            p.setPen(palette().color(QPalette::Midlight));
            p.drawLine(r.topRight(), r.bottomRight());
        }
        int x = kPadding / 2;
        if (!m_icon.isNull()) {
            const int y = (r.height() - kSmallIconWidth) / 2;
            m_icon.paint(&p, QRect(x, y, kSmallIconWidth, kSmallIconWidth),
                         Qt::AlignCenter, (m_style & SBPS_DISABLED) ? QIcon::Disabled : QIcon::Normal);
            x += kSmallIconWidth;
        }
        if (!(m_style & SBPS_DISABLED)) {
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(QRect(x, 0, r.width() - x - kPadding / 2, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       fontMetrics().elidedText(m_text, Qt::ElideMiddle, r.width() - x - kPadding / 2));
        }
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
            const int index = m_bar->CommandToIndex(m_id);
            if (index >= 0)
                m_bar->OnPaneDoubleClick(index);
        }
    }

private:
    CMMStatusBar* m_bar;
};

CMMStatusBar::CMMStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
}

CMMStatusBar::~CMMStatusBar() = default;

bool CMMStatusBar::SetIndicators(const std::vector<int>& ids, const std::vector<QString>* tooltips,
                                 const std::vector<QIcon>* icons)
{
    if ((tooltips && tooltips->size() != ids.size()) || (icons && icons->size() != ids.size()))
        return false;
    for (CStatusPaneWidget* pane : m_panes) {
        removeWidget(pane);
        delete pane;
    }
    m_panes.clear();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto* pane = new CStatusPaneWidget(this, ids[i]);
        m_panes.push_back(pane);
        addWidget(pane, 0);
        if (ids[i] == 0)
            continue;
        if (tooltips && !(*tooltips)[i].isEmpty())
            pane->setToolTip((*tooltips)[i]);
        if (icons && !(*icons)[i].isNull()) {
            pane->m_icon = (*icons)[i];
            pane->m_width += kSmallIconWidth;
        }
        pane->changed();
    }
    return true;
}

int CMMStatusBar::CommandToIndex(int id) const
{
    for (std::size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i]->m_id == id)
            return int(i);
    return -1;
}

int CMMStatusBar::GetItemID(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[std::size_t(index)]->m_id : 0;
}

void CMMStatusBar::SetPaneInfo(int index, int id, unsigned style, int width)
{
    if (index < 0 || index >= GetCount())
        return;
    CStatusPaneWidget* pane = m_panes[std::size_t(index)];
    pane->m_id = id;
    pane->m_style = style;
    pane->m_width = std::max(0, width);
    // A stretching pane takes the room the others leave.
    removeWidget(pane);
    insertWidget(index, pane, (style & SBPS_STRETCH) ? 1 : 0);
    pane->show();
    pane->changed();
}

void CMMStatusBar::GetPaneInfo(int index, int& id, unsigned& style, int& width) const
{
    if (index < 0 || index >= GetCount())
        return;
    const CStatusPaneWidget* pane = m_panes[std::size_t(index)];
    id = pane->m_id;
    style = pane->m_style;
    width = pane->m_width;
}

unsigned CMMStatusBar::GetPaneStyle(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[std::size_t(index)]->m_style : 0;
}

void CMMStatusBar::SetPaneStyle(int index, unsigned style)
{
    if (index < 0 || index >= GetCount())
        return;
    const bool stretchChanged = ((GetPaneStyle(index) ^ style) & SBPS_STRETCH) != 0;
    if (stretchChanged) {
        int id = 0, width = 0;
        unsigned old = 0;
        GetPaneInfo(index, id, old, width);
        SetPaneInfo(index, id, style, width);
        return;
    }
    m_panes[std::size_t(index)]->m_style = style;
    m_panes[std::size_t(index)]->changed();
}

QString CMMStatusBar::GetPaneText(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[std::size_t(index)]->m_text : QString();
}

void CMMStatusBar::SetPaneText(int index, const QString& text)
{
    if (index < 0 || index >= GetCount() || m_panes[std::size_t(index)]->m_text == text)
        return;
    m_panes[std::size_t(index)]->m_text = text;
    m_panes[std::size_t(index)]->changed();
}

QIcon CMMStatusBar::GetPaneIcon(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[std::size_t(index)]->m_icon : QIcon();
}

void CMMStatusBar::SetPaneIcon(int index, const QIcon& icon)
{
    if (index < 0 || index >= GetCount())
        return;
    m_panes[std::size_t(index)]->m_icon = icon;
    m_panes[std::size_t(index)]->changed();
}

QString CMMStatusBar::GetPaneTooltip(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[std::size_t(index)]->toolTip() : QString();
}

void CMMStatusBar::SetPaneTooltip(int index, const QString& text)
{
    if (index >= 0 && index < GetCount())
        m_panes[std::size_t(index)]->setToolTip(text);
}

int CMMStatusBar::TextWidth(const QString& text) const
{
    return QFontMetrics(font()).horizontalAdvance(text);
}

QWidget* CMMStatusBar::PaneWidget(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[std::size_t(index)] : nullptr;
}

void CMMStatusBar::UpdateCmdUI()
{
    for (int i = 0; i < GetCount(); ++i) {
        CMMStatusCmdUI cmdUI(this, i);
        if (m_update)
            m_update(cmdUI);
    }
}

void CMMStatusBar::OnPaneDoubleClick(int index)
{
    if (index >= 0 && index < GetCount() && m_command)
        m_command(GetItemID(index));
}

CMMStatusCmdUI::CMMStatusCmdUI(CMMStatusBar* bar, int index, int marker)
    : m_nID(bar->GetItemID(index)), m_nIndex(index), m_pMenu(marker), m_bar(bar)
{
}

void CMMStatusCmdUI::Enable(bool on)
{
    const unsigned style = m_bar->GetPaneStyle(m_nIndex);
    m_bar->SetPaneStyle(m_nIndex, on ? (style & ~unsigned(SBPS_DISABLED)) : (style | SBPS_DISABLED));
}

void CMMStatusCmdUI::SetCheck(int check)
{
    const unsigned style = m_bar->GetPaneStyle(m_nIndex);
    m_bar->SetPaneStyle(m_nIndex, check ? (style | SBPS_POPOUT) : (style & ~unsigned(SBPS_POPOUT)));
}

void CMMStatusCmdUI::SetText(const QString& text)
{
    m_bar->SetPaneText(m_nIndex, text);
    // The pane always fits its text and icon.
    int id = 0, width = 0;
    unsigned style = 0;
    m_bar->GetPaneInfo(m_nIndex, id, style, width);
    const int wanted = m_bar->TextWidth(text) + (m_bar->GetPaneIcon(m_nIndex).isNull() ? 0 : kSmallIconWidth);
    if (wanted != width)
        m_bar->SetPaneInfo(m_nIndex, id, style, wanted);
}

void CMMStatusCmdUI::SetTooltip(const QString& text)
{
    m_bar->SetPaneTooltip(m_nIndex, text);
}

void CMMStatusCmdUI::SetWidth(int width)
{
    int id = 0, old = 0;
    unsigned style = 0;
    m_bar->GetPaneInfo(m_nIndex, id, style, old);
    if (width != old)
        m_bar->SetPaneInfo(m_nIndex, id, style, width);
}

void CMMStatusCmdUI::SetIcon(const QIcon& icon)
{
    m_bar->SetPaneIcon(m_nIndex, icon);
    SetWidth(m_bar->TextWidth(m_bar->GetPaneText(m_nIndex)) + (icon.isNull() ? 0 : kSmallIconWidth));
}

} // namespace wendax
