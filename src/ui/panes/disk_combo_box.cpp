/*
 * Shows disks in a combo box, each with its icon and path, in the open list and in the closed
 * field alike. AddDisk stores a pointer to the disk in the item's data, and the delegate, DiskAt
 * and FindDisk work from that pointer. One static function, PaintItem, draws both the list rows
 * and the field, so a change there alters both.
 */
#include "ui/panes/disk_combo_box.h"

#include "core/scan/disk_list.h"
#include "ui/art/artwork.h"
#include "ui/panes/list_look.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace wendax {

namespace {
constexpr int kDiskRole = Qt::UserRole + 1;
} // namespace

QSize CDiskItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {100, kDiskItemHeight};
}

void CDiskItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* disk = static_cast<const SXRKDiskItem*>(index.data(kDiskRole).value<void*>());
    // An item without a stored disk is left unpainted.
    if (!disk)
        return;
    PaintItem(*painter, option.rect, *disk, option.state & QStyle::State_Selected, painter->device()->devicePixelRatioF());
}

void CDiskItemDelegate::PaintItem(QPainter& p, QRect rect, const SXRKDiskItem& disk, bool selected, qreal dpr)
{
    p.save();
    if (selected)
        PaintListSelection(p, rect, QColor());
    else
        p.fillRect(rect, Qt::white);
    PaintSunkenBottomEdge(p, rect);

    p.drawPixmap(rect.topLeft() + QPoint(2, 2), art::IconPixmap(disk.nIcon, 32, dpr));
    // The text starts right of the icon and a little down: in a row at 0,0 it begins at 44,9.
    const QRect text = QRect(QPoint(rect.left() + 40, rect.top()), rect.bottomRight()).adjusted(2, 2, -2, -2).translated(2, 7);
    p.setClipRect(rect); // long paths are cut at the right edge
    p.setPen(Qt::black);
    p.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, disk.szPath.str());
    p.restore();
}

CDiskComboBox::CDiskComboBox(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new CDiskItemDelegate(this));
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
}

void CDiskComboBox::AddDisk(SXRKDiskItem* disk)
{
    addItem(disk->szPath.str());
    // The new item is the last one, hence count() - 1. The box keeps the pointer and no copy, so
    // the disk must live as long as its item.
    setItemData(count() - 1, QVariant::fromValue(static_cast<void*>(disk)), kDiskRole);
}

SXRKDiskItem* CDiskComboBox::DiskAt(int index) const
{
    return index < 0 || index >= count() ? nullptr : static_cast<SXRKDiskItem*>(itemData(index, kDiskRole).value<void*>());
}

int CDiskComboBox::FindDisk(const SXRKDiskItem* disk) const
{
    // Compares addresses, not paths: another object for the same path is not found and gives -1.
    for (int i = 0; i < count(); ++i)
        if (DiskAt(i) == disk)
            return i;
    return -1;
}

void CDiskComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Text and icon are emptied because PaintItem draws them below; the style supplies just the
    // frame and the arrow.
    option.currentText.clear();
    option.currentIcon = QIcon();
    p.drawComplexControl(QStyle::CC_ComboBox, option);
    const SXRKDiskItem* disk = SelectedDisk();
    // With no disk selected the empty control is all that shows.
    if (!disk)
        return;
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Keyboard focus is shown by painting the field like a selected row.
    CDiskItemDelegate::PaintItem(p, field, *disk, hasFocus(), devicePixelRatioF());
}

} // namespace wendax
