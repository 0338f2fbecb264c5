#include "ui/panes/recording_delegate.h"

#include "core/files/file_name.h"
#include "core/scan/recording_records.h"
#include "ui/art/artwork.h"
#include "ui/frame/error_report.h"
#include "ui/panes/camera_names.h"
#include "ui/panes/event_texts.h"
#include "ui/panes/list_look.h"
#include "ui/panes/picture_cache.h"
#include "ui/panes/recording_rows.h"
#include "ui/panes/recordings_list.h"

#include <QPainter>
#include <QPolygonF>
#include <QTimer>

namespace wendax {

namespace {

constexpr int kIconBox = 40;
constexpr int kBadgeSize = 16;

void drawTextLine(QPainter& p, const QRect& box, const QString& text)
{
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

// Text area of a row: right of the 40-pixel icon box, shrunk by 2 and 10.
QRect textArea(const QRect& row) { return QRect(QPoint(row.left() + kIconBox, row.top()), row.bottomRight()).adjusted(2, 10, -2, -10); }

// The type icon sits as a badge in the bottom-right corner of the row's
// 80 x 60 picture: at 32 pixels where the icon box would put it, it would
// cover the distance line and run past the row.
QRect typeBadge(int pictureLeft, int top)
{
    return QRect(pictureLeft + kListPictureWidth - kBadgeSize - 4, top + 2 + kListPictureHeight - kBadgeSize - 2,
                 kBadgeSize, kBadgeSize);
}

} // namespace

QRect ChannelBadgeRect(int pictureLeft, int top)
{
    return QRect(pictureLeft + 4, top + 2 + kListPictureHeight - kBadgeSize - 2, kBadgeSize, kBadgeSize);
}

QImage PremultipliedEmergencyMark(const QImage& mark)
{
    if (mark.isNull())
        return {};
    QImage out = mark.convertToFormat(QImage::Format_ARGB32);
    if (out.depth() == 32) {
        for (int y = 0; y < out.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x) {
                const QRgb c = line[x];
                const int a = qAlpha(c);
                line[x] = qRgba(qRed(c) * a / 255, qGreen(c) * a / 255, qBlue(c) * a / 255, a);
            }
        }
    }
    // The data is premultiplied now: say so, so it is blended as such.
    QImage premultiplied(out.constBits(), out.width(), out.height(), out.bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
    premultiplied = premultiplied.copy();
    premultiplied.setDevicePixelRatio(mark.devicePixelRatio());
    return premultiplied;
}

CRecordingRowDelegate::CRecordingRowDelegate(CListBoxCH* list) : QStyledItemDelegate(list), m_list(list) {}

QSize CRecordingRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    return index.data(Qt::SizeHintRole).toSize();
}

void CRecordingRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* entry = static_cast<SXRKFileExtItem*>(index.data(CRecordingRows::kEntryRole).value<void*>());
    if (!entry || (entry->nType != kEntryVideo && entry->nType != kEntryImage))
        return;
    QPainter& p = *painter;
    p.save();
    p.setFont(option.font);
    const int c = RowIndent(*entry);
    const bool selected = option.state & QStyle::State_Selected;
    const bool video = entry->nType == kEntryVideo;
    QRect rect = option.rect;
    paintBackground(p, rect, selected, video);
    if (m_list->BottomEdge())
        PaintSunkenBottomEdge(p, selected && !video ? rect : option.rect);
    if (video)
        paintVideo(p, option.rect, c, *static_cast<SXRKVideoExtItem*>(entry));
    else
        paintSnapshot(p, option.rect, c, *static_cast<SXRKImageExtItem*>(entry));
    p.restore();
}

void CRecordingRowDelegate::paintBackground(QPainter& p, QRect& rect, bool selected, bool video) const
{
    if (!selected) {
        p.fillRect(rect, m_list->BackColor());
        return;
    }
    PaintListSelection(p, rect, video ? m_list->SelFillColor() : QColor());
}

void CRecordingRowDelegate::paintVideo(QPainter& p, const QRect& row, int c, SXRKVideoExtItem& video) const
{
    const int left = row.left(), top = row.top();
    if (const QImage* thumb = m_list->Pictures().Thumbnail(m_list->ThumbnailPathOf(video)))
        p.drawImage(QRect(left + c - 16, top + 2, kListPictureWidth, kListPictureHeight), *thumb);

    if (video.bEmergency) {
        const QImage mark = PremultipliedEmergencyMark(art::EmergencyMark(p.device()->devicePixelRatioF()));
        if (mark.isNull()) {
            // Reported once the paint is over; the rest of this row is not drawn.
            QTimer::singleShot(0, m_list, [] {
                ReportError(SError::Because(CListBoxCH::tr("Can't find thumbnail image.")).In(EErrorArea::Program, {}));
            });
            return;
        }
        p.drawImage(QPoint(left + c + 2, top + 2), mark);
    }

    const int icon = video.pExtItem ? video.pExtItem->nIcon : kIconOtherVideoFile;
    p.drawPixmap(typeBadge(left + c - 16, top), m_list->IconPicture(icon));

    if (!video.vecChannels.empty()) {
        // The number of cameras, white on the type icon's blue.
        const QRect badge = ChannelBadgeRect(left + c - 16, top);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 80, 170));
        p.drawRoundedRect(badge, 3, 3);
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(kBadgeSize - 4);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, QString::number(video.vecChannels.size() + 1));
        p.restore();
    }

    paintEventBadge(p, row, video);

    const QRect text = textArea(row);
    drawTextLine(p, text.translated(c + 42, -10).adjusted(0, 0, -40, 0), DisplayFileName(video.szName.str()));
    drawTextLine(p, text.translated(40, 5).adjusted(0, 0, -40, 0), RowTimeText(video.ftLastWrite));
    if (const auto distance = RowDistanceText(video.fDistance, RenderSettings().SpeedUnit))
        drawTextLine(p, text.translated(40, 25).adjusted(0, 0, -40, 0), *distance);
}

QRect EventBadgeRect(const QRect& row)
{
    return QRect(row.right() - 38, row.top() + 4, 34, 14);
}

void CRecordingRowDelegate::paintEventBadge(QPainter& p, const QRect& row, const SXRKVideoExtItem& video) const
{
    // On the drive's first row: how many events it has, on the colour of
    // the one that matters most, so the eye finds the drive with the hard stop.
    const SXRKSegmentExtItem* drive = video.pSegment;
    if (!drive || drive->vecVideo.empty() || drive->vecVideo.front() != &video || drive->vecEvents.empty())
        return;
    const QRect badge = EventBadgeRect(row);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(28, 31, 36), 1));
    p.setBrush(EventKindColour(MostNotableEvent(drive->vecEvents)));
    // A warning triangle and the count beside it.
    const QRectF t(badge.left() + 1.5, badge.top() + 1.5, badge.height() - 3, badge.height() - 3);
    p.drawPolygon(QPolygonF{QPointF(t.center().x(), t.top()), t.bottomRight(), t.bottomLeft()});
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(badge.height() - 3);
    p.setFont(font);
    p.setPen(QColor(28, 31, 36));
    p.drawText(badge.adjusted(badge.height() + 1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QString::number(drive->vecEvents.size()));
    p.restore();
}

void CRecordingRowDelegate::paintSnapshot(QPainter& p, const QRect& row, int c, const SXRKImageExtItem& snapshot) const
{
    const int left = row.left(), top = row.top();
    if (const QImage* picture = m_list->Pictures().Snapshot(snapshot.szPath.str()); picture && !picture->isNull())
        p.drawImage(QRect(left + c + 2, top + 2, kListPictureWidth, kListPictureHeight), *picture);
    p.drawPixmap(typeBadge(left + c + 2, top), m_list->IconPicture(art::kIconAppSmall));
    drawTextLine(p, textArea(row).translated(c + 42, -10), DisplayFileName(SnapshotRowLabel(snapshot)));
}

} // namespace wendax
