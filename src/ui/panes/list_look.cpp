/*
 * Paints the selection and the bottom edge of list items with plain painter calls, keeping no
 * state.
 */
#include "ui/panes/list_look.h"

#include "ui/widgets/gradient_fill.h"

#include <QColor>
#include <QPainter>

namespace wendax {

namespace {
constexpr QRgb kSelOutline = qRgb(206, 220, 255);
constexpr QRgb kSelTop = qRgb(241, 241, 255);
constexpr QRgb kSelBottom = qRgb(206, 220, 255);
} // namespace

void PaintListSelection(QPainter& p, QRect& rect, const QColor& fill)
{
    p.setPen(QColor(kSelOutline));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than the rectangle's size, hence the -1.
    p.drawRect(rect.adjusted(0, 0, -1, -1));
    rect.adjust(1, 1, -1, -1);
    if (fill.isValid())
        p.fillRect(rect, fill);
    FillVerticalGradient(p, rect, kSelTop, kSelBottom);
}

void PaintSunkenBottomEdge(QPainter& p, const QRect& rect)
{
    // The shadow line above the light one.
    p.setPen(QColor(0xd4, 0xd4, 0xd4));
    // QRect::bottom() is the last row inside, so both lines stay within the item.
    p.drawLine(rect.left(), rect.bottom() - 1, rect.right(), rect.bottom() - 1);
    p.setPen(QColor(0xff, 0xff, 0xff));
    p.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
}

} // namespace wendax
