#include "ui/art/list_art.h"

#include "ui/art/artwork.h"
#include "ui/art/canvas.h"

#include <QPainter>
#include <QPainterPath>

namespace wendax::art {
namespace {

QPen stroke(QRgb colour, qreal width) { return RoundPen(QColor::fromRgba(colour), width); }

// An open folder with an arrow pointing into it.
void paintOpenFolder(QPainter& p, qreal s)
{
    const qreal u = s / 32.0;
    QPainterPath back;
    back.moveTo(4 * u, 9 * u);
    back.lineTo(12 * u, 9 * u);
    back.lineTo(14.5 * u, 11.5 * u);
    back.lineTo(27 * u, 11.5 * u);
    back.lineTo(27 * u, 26 * u);
    back.lineTo(4 * u, 26 * u);
    back.closeSubpath();
    p.setPen(stroke(kInk, 1.5 * u));
    p.setBrush(QColor(0xf2, 0xc9, 0x4c));
    p.drawPath(back);
    QPainterPath front;
    front.moveTo(4 * u, 26 * u);
    front.lineTo(8 * u, 15.5 * u);
    front.lineTo(30 * u, 15.5 * u);
    front.lineTo(27 * u, 26 * u);
    front.closeSubpath();
    p.setBrush(QColor(0xf8, 0xdc, 0x7a));
    p.drawPath(front);
    p.setPen(stroke(kAccent, 2.2 * u));
    p.drawLine(QPointF(18 * u, 2.5 * u), QPointF(18 * u, 11 * u));
    p.drawLine(QPointF(14.5 * u, 7.5 * u), QPointF(18 * u, 11 * u));
    p.drawLine(QPointF(21.5 * u, 7.5 * u), QPointF(18 * u, 11 * u));
}

// Two arrows chasing each other (wrap around), or one arrow into a bar (stop).
void paintPlayMode(QPainter& p, qreal s, bool cycle)
{
    const qreal u = s / 32.0;
    p.setPen(stroke(kInk, 2.2 * u));
    p.setBrush(Qt::NoBrush);
    if (cycle) {
        const QRectF ring(7 * u, 7 * u, 18 * u, 18 * u);
        p.drawArc(ring, 20 * 16, 140 * 16);
        p.drawArc(ring, 200 * 16, 140 * 16);
        p.setPen(stroke(kAccent, 2.2 * u));
        p.drawLine(QPointF(24.5 * u, 12 * u), QPointF(26 * u, 17 * u));
        p.drawLine(QPointF(26 * u, 17 * u), QPointF(21.5 * u, 15 * u));
        p.drawLine(QPointF(7.5 * u, 20 * u), QPointF(6 * u, 15 * u));
        p.drawLine(QPointF(6 * u, 15 * u), QPointF(10.5 * u, 17 * u));
    } else {
        p.drawLine(QPointF(5 * u, 16 * u), QPointF(22 * u, 16 * u));
        p.drawLine(QPointF(16 * u, 10 * u), QPointF(22 * u, 16 * u));
        p.drawLine(QPointF(16 * u, 22 * u), QPointF(22 * u, 16 * u));
        p.setPen(stroke(kAccent, 2.6 * u));
        p.drawLine(QPointF(27 * u, 8 * u), QPointF(27 * u, 24 * u));
    }
}

} // namespace

QImage ListPicture(int id, int size, qreal dpr)
{
    if (id != kPngOpenFolder && id != kPngPlayModeCycle && id != kPngPlayModeOnce)
        return {};
    QImage img = Canvas(QSize(size, size), dpr);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    switch (id) {
    case kPngOpenFolder:
        paintOpenFolder(p, size);
        break;
    case kPngPlayModeCycle:
        paintPlayMode(p, size, true);
        break;
    case kPngPlayModeOnce:
        paintPlayMode(p, size, false);
        break;
    default:
        break;
    }
    return img;
}

} // namespace wendax::art
