#include "ui/panes/recordings_list.h"

#include "core/scan/video_tools.h"
#include "ui/art/artwork.h"
#include "ui/panes/picture_cache.h"
#include "ui/panes/recording_delegate.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QTextDocument>
#include <QToolTip>
#include <utility>

namespace wendax {

CListBoxCH::CListBoxCH(QWidget* parent)
    : QListView(parent), m_rows(new CRecordingRows(this)), m_delegate(new CRecordingRowDelegate(this)),
      m_pictures(new CPictureCache(this))
{
    setModel(m_rows);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setMouseTracking(false); // rows never change while the mouse is over them
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, m_clrBack);
    setPalette(pal);
    // The selection, not the current row: focus alone makes a row current
    // without selecting it, and a click on that row must still count.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { onUserSelectionChanged(); });
    connect(m_pictures, &CPictureCache::ready, viewport(), qOverload<>(&QWidget::update));
}

CListBoxCH::~CListBoxCH() = default;

void CListBoxCH::AddEntry(SXRKFileExtItem* entry) { m_rows->AddEntry(entry); }

void CListBoxCH::ClearRows()
{
    m_pictures->Clear();
    m_thumbnailPaths.clear();
    m_pOpenedVideo = nullptr;
    m_rows->ClearRows();
}

SXRKFileExtItem* CListBoxCH::GetSelectedEntry() const { return EntryAt(GetCurSel()); }

int CListBoxCH::GetCurSel() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() && selectionModel()->isSelected(current) ? current.row() : -1;
}

void CListBoxCH::setCurrentRow(int row)
{
    const QModelIndex index = m_rows->index(row);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void CListBoxCH::SelectRow(int row)
{
    if (row < 0 || row >= GetCount())
        return;
    m_bProgrammatic = true;
    setCurrentRow(row);
    m_bProgrammatic = false;
    OnSelChange();
}

bool CListBoxCH::SelectEntry(SXRKFileExtItem* entry)
{
    const int row = FindRow(entry);
    if (row < 0)
        return false;
    SelectRow(row);
    return true;
}

void CListBoxCH::SelectNextOfKind(int step, int kind, bool wrap)
{
    const int direction = step > 0 ? 1 : (step < 0 ? -1 : 0);
    const int count = GetCount();
    if (direction == 0 || count == 0)
        return;
    const int start = GetCurSel();
    int i = start;
    for (;;) {
        i += direction;
        if (wrap && i >= 0)
            i %= count;
        if (i < 0 || i >= count || i == start)
            return;
        if (const SXRKFileExtItem* e = EntryAt(i); e && e->nType == kind) {
            SelectRow(i);
            return;
        }
    }
}

int CListBoxCH::RemoveVideos(const std::function<bool(const SXRKVideoExtItem&)>& gone)
{
    const bool programmatic = std::exchange(m_bProgrammatic, true);
    // The view would make the row under a removed selection the current
    // and selected one.
    selectionModel()->clear();
    const int removed = m_rows->RemoveVideos(gone);
    selectionModel()->clear();
    if (m_pOpenedVideo && gone(*m_pOpenedVideo))
        m_pOpenedVideo = nullptr;
    m_bProgrammatic = programmatic;
    return removed;
}

void CListBoxCH::SetBottomEdge(bool on)
{
    m_bBottomEdge = on;
    viewport()->update();
}

QString CListBoxCH::EmptyHint()
{
    return tr("No recordings here.\n\nPut in the camera's memory card, or choose a folder with the folder "
              "button above, or drop a folder here.");
}

void CListBoxCH::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (model()->rowCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, EmptyHint());
}

void CListBoxCH::updateGeometries()
{
    QListView::updateGeometries();
    verticalScrollBar()->setSingleStep(kEntryRowHeight);
}

void CListBoxCH::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    m_bPressOnSelected = event->button() == Qt::LeftButton && at.isValid() && selectionModel()->isSelected(at);
    QListView::mousePressEvent(event);
}

void CListBoxCH::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    const QModelIndex at = indexAt(event->position().toPoint());
    const bool again = m_bPressOnSelected && event->button() == Qt::LeftButton && at.isValid() &&
                       selectionModel()->isSelected(at);
    m_bPressOnSelected = false;
    if (again)
        onUserSelectionChanged(); // no change of selection announces it otherwise
}

void CListBoxCH::onUserSelectionChanged()
{
    if (m_bProgrammatic || m_bUserChangeQueued)
        return;
    // Handled once the click or key press is over: playing a row may run a
    // modal progress dialog and refill the list.
    m_bUserChangeQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_bUserChangeQueued = false;
        if (GetCurSel() < 0)
            return;
        emit selectionChangedByUser();
        OnSelChange();
    });
}

void CListBoxCH::OnSelChange()
{
    int cur = GetCurSel();
    SXRKFileExtItem* entry = EntryAt(cur);
    if (!entry || entry->nType != kEntryVideo)
        return;
    auto* video = static_cast<SXRKVideoExtItem*>(entry);
    m_bProgrammatic = true;
    // The snapshot rows of the opened video go, also when it is this one:
    // they are read again below.
    if (m_pOpenedVideo) {
        const int b = FindRow(m_pOpenedVideo);
        if (b >= 0) {
            int n = 0;
            for (const SXRKFileExtItem* e = EntryAt(b + 1); e && e->nType == kEntryImage
                 && static_cast<const SXRKImageExtItem*>(e)->pVideoItem == m_pOpenedVideo;
                 e = EntryAt(b + 1 + n))
                ++n;
            m_rows->RemoveRows(b + 1, n);
            if (cur > b)
                cur -= n;
        }
    }
    if (m_readSnapshots)
        m_readSnapshots(*video);
    for (std::size_t i = 0; i < video->vecImage.size(); ++i)
        m_rows->InsertEntry(cur + 1 + int(i), &video->vecImage[i]);
    m_pOpenedVideo = video;
    setCurrentRow(cur);
    m_bProgrammatic = false;
}

QModelIndex CListBoxCH::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex next = QListView::moveCursor(action, modifiers);
    if (!next.isValid() || EntryAt(next.row()))
        return next;
    // A spacer: go on in the direction of travel, else back.
    const bool backward = action == MoveUp || action == MovePageUp || action == MoveEnd
                          || action == MovePrevious || action == MoveLeft;
    for (const int direction : {backward ? -1 : 1, backward ? 1 : -1}) {
        for (int row = next.row() + direction; row >= 0 && row < GetCount(); row += direction)
            if (EntryAt(row))
                return m_rows->index(row);
    }
    return currentIndex();
}

bool CListBoxCH::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const SXRKFileExtItem* entry = EntryAt(indexAt(help->pos()).row());
        const QString text = entry && m_toolTip ? m_toolTip(*entry) : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            // File names are text, never markup.
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal), viewport(),
                               visualRect(indexAt(help->pos())));
        return true;
    }
    return QListView::viewportEvent(event);
}

QString CListBoxCH::ThumbnailPathOf(const SXRKVideoExtItem& video) const
{
    auto it = m_thumbnailPaths.find(&video);
    if (it == m_thumbnailPaths.end())
        it = m_thumbnailPaths.insert(&video, GetThumbnailPath(video.VideoPath()));
    return it.value();
}

QPixmap CListBoxCH::IconPicture(int id) const
{
    auto it = m_icons.find(id);
    if (it == m_icons.end())
        it = m_icons.insert(id, art::IconPixmap(id, 16, devicePixelRatioF()));
    return it.value();
}

} // namespace wendax
