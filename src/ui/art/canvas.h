#pragma once
// What every picture of this folder starts from: a transparent image that is
// painted in logical pixels and lands on device pixels, and the round-ended
// pen of the flat glyphs.

#include <QColor>
#include <QImage>
#include <QPen>

namespace wendax::art {

inline QImage Canvas(QSize logical, qreal dpr)
{
    QImage img(qRound(logical.width() * dpr), qRound(logical.height() * dpr), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    img.setDevicePixelRatio(dpr);
    return img;
}

inline QPen RoundPen(QColor colour, qreal width)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

} // namespace wendax::art
