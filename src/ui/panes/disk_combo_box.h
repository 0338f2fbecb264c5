#pragma once
// CDiskComboBox: the drop-down list of recording sources at the top of the
// play list. Each item is 38 pixels high and shows the source's icon and its
// folder, cut at the right edge; the selected item has the lists' pale blue
// selection. The closed box shows the current item drawn the same way.
// Items carry pointers to sources owned by the view's source list.

#include <QComboBox>
#include <QStyledItemDelegate>

namespace wendax {

struct SXRKDiskItem;

inline constexpr int kDiskItemHeight = 38;

class CDiskItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // One item in `rect`: white, or with the selection look when `selected`.
    static void PaintItem(QPainter& p, QRect rect, const SXRKDiskItem& disk, bool selected, qreal dpr);
};

class CDiskComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CDiskComboBox(QWidget* parent = nullptr);

    void AddDisk(SXRKDiskItem* disk);
    SXRKDiskItem* DiskAt(int index) const;
    SXRKDiskItem* SelectedDisk() const { return DiskAt(currentIndex()); }
    // Index of the item that carries `disk`, or -1.
    int FindDisk(const SXRKDiskItem* disk) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace wendax
