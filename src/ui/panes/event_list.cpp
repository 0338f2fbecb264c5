/*
 * Fills a three-column tree with one drive's events and turns the user's choices into main frame
 * messages. ShowDrive rebuilds the rows in the order of the segment's event vector, so a row
 * number is also the event's index there, and that number is what the messages carry. When a drive
 * gives no rows, ShowDrive stores the reason in m_emptyText and paintEvent draws it. Clicks,
 * activation and the menu's play entry all end in choose.
 */
#include "ui/panes/event_list.h"

#include "core/scan/recording_records.h"
#include "ui/frame/hub_messages.h"
#include "ui/panes/event_texts.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>

#include <algorithm>

namespace wendax {

namespace {

// A round dot of the kind's colour, the rows' icon.
QIcon kindIcon(EEventKind kind, qreal dpr)
{
    const int size = 12;
    QPixmap dot(QSize(size, size) * dpr);
    dot.setDevicePixelRatio(dpr);
    dot.fill(Qt::transparent);
    QPainter p(&dot);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(28, 31, 36), 1));
    p.setBrush(EventKindColour(kind));
    // The 1-wide outline is centred on the circle's edge: a circle of 9 placed at 1.5 spans 1 to
    // 11 with it, so nothing is cut off in the picture of 12.
    p.drawEllipse(QRectF(1.5, 1.5, size - 3, size - 3));
    return QIcon(dot);
}

} // namespace

CEventList::CEventList(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(3);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHeaderLabels({tr("Event"), tr("Time"), tr("Value")});
    header()->setStretchLastSection(true);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    // A click or Enter chooses; rows selected by the program play nothing.
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { choose(item); });
    connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { choose(item); });
}

void CEventList::ShowDrive(const SXRKSegmentExtItem* segment, const QString& title, int current)
{
    clear();
    m_emptyText.clear();
    setHeaderLabels({title.isEmpty() ? tr("Event") : tr("Event (%1)").arg(title), tr("Time"), tr("Value")});
    // Without a segment m_emptyText stays empty too, so the pane shows neither rows nor a reason.
    if (!segment)
        return;
    const qreal dpr = devicePixelRatioF();
    const ESpeedUnit unit = RenderSettings().SpeedUnit;
    for (const SDriveEvent& e : segment->vecEvents) {
        auto* item = new QTreeWidgetItem(this, {EventKindText(e.kind), EventTimeText(e), EventValueText(e, unit)});
        item->setIcon(0, kindIcon(e.kind, dpr));
        item->setToolTip(0, EventSummary(e, unit));
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (segment->vecEvents.empty()) {
        // The empty vector alone does not say why: eEvents separates a drive searched without
        // result from one that has no telemetry or has not been read yet.
        switch (segment->eEvents) {
        case EDriveEvents::NoTelemetry: m_emptyText = tr("This drive has no telemetry, so no events."); break;
        case EDriveEvents::Found: m_emptyText = tr("No events in this drive."); break;
        case EDriveEvents::Unknown: m_emptyText = tr("The drive's events are found when its telemetry is read."); break;
        }
    }
    // An index outside the rows, such as -1, leaves no row chosen.
    if (current >= 0 && current < topLevelItemCount()) {
        setCurrentItem(topLevelItem(current));
        scrollToItem(topLevelItem(current));
    }
    viewport()->update();
}

int CEventList::WantedHeight(int limit) const
{
    // sizeHintForRow gives -1 for an empty list; the font's height then stands in for a row.
    const int row = std::max(sizeHintForRow(0), fontMetrics().height() + 4);
    // Held between 2 and 8 rows: an empty list keeps room for its message, and 20 events get 8
    // rows and scroll.
    const int rows = std::max(2, std::min(topLevelItemCount(), 8));
    return std::min(limit, header()->sizeHint().height() + rows * row + 2 * frameWidth() + 2);
}

void CEventList::paintEvent(QPaintEvent* event)
{
    QTreeWidget::paintEvent(event);
    if (topLevelItemCount() > 0 || m_emptyText.isEmpty())
        return;
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::PlaceholderText));
    p.drawText(viewport()->rect().adjusted(6, 4, -6, -4), Qt::AlignCenter | Qt::TextWordWrap, m_emptyText);
}

void CEventList::contextMenuEvent(QContextMenuEvent* event)
{
    QTreeWidgetItem* item = itemAt(viewport()->mapFromGlobal(event->globalPos()));
    if (!item)
        return;
    const int row = indexOfTopLevelItem(item);
    QMenu menu(this);
    menu.addAction(tr("Play from just before it"), this, [this, item] { choose(item); });
    menu.addAction(tr("Export this event..."), this, [row] { SendToMainFrame(UM_EXPORT_EVENT, row); });
    menu.exec(event->globalPos());
}

void CEventList::choose(QTreeWidgetItem* item)
{
    // indexOfTopLevelItem gives -1 for an item that is not a top row, and nothing is sent then.
    if (const int row = indexOfTopLevelItem(item); row >= 0)
        SendToMainFrame(UM_PLAY_EVENT, row);
}

} // namespace wendax
