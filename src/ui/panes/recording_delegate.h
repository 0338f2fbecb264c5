#pragma once
// Paints one row of the recordings list: the background or the selection
// (outline, fill, pale blue gradient), the bottom edge, and the row's
// content: for a video its thumbnail, emergency mark, type icon, channel
// count (a camera with several channels), name, time and distance, and on
// a drive's first row the number of its events; for a snapshot its reduced
// picture, the application icon and the play-position label.

#include <QImage>
#include <QStyledItemDelegate>

namespace wendax {

class CListBoxCH;
struct SXRKImageExtItem;
struct SXRKVideoExtItem;

// The emergency badge with its colours multiplied by its alpha (integer
// arithmetic, c * a / 255), ready to be blended; null when there is none.
QImage PremultipliedEmergencyMark(const QImage& mark);

// Where a video row with several camera channels shows their number: the
// bottom-left corner of its picture (the row's picture starts at `pictureLeft`).
QRect ChannelBadgeRect(int pictureLeft, int top);

// Where a drive's first row shows how many events the drive has: the top
// right corner of the row.
QRect EventBadgeRect(const QRect& row);

class CRecordingRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CRecordingRowDelegate(CListBoxCH* list);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintBackground(QPainter& p, QRect& rect, bool selected, bool video) const;
    void paintVideo(QPainter& p, const QRect& row, int c, SXRKVideoExtItem& video) const;
    void paintSnapshot(QPainter& p, const QRect& row, int c, const SXRKImageExtItem& snapshot) const;
    void paintEventBadge(QPainter& p, const QRect& row, const SXRKVideoExtItem& video) const;

    CListBoxCH* m_list;
};

} // namespace wendax
