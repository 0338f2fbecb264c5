#include "ui/widgets/gdip_button.h"

#include "ui/art/artwork.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace wendax {

namespace {

CGdipButton::Picture fixedPicture(const QImage& image)
{
    return [image](qreal) { return image; };
}

// Keeps hue out and pulls the grey toward the middle so the glyph reads as
// inactive on both the dark bar and the light panes.
QRgb greyPixel(QRgb px)
{
    const int a = qAlpha(px);
    if (a == 0)
        return px;
    // Premultiplied input: un-premultiply the grey, then premultiply again.
    const int grey = qGray(qUnpremultiply(px));
    const int soft = 96 + grey * 80 / 255;
    const int alpha = a * 3 / 5;
    return qPremultiply(qRgba(soft, soft, soft, alpha));
}

QRgb brightPixel(QRgb px)
{
    const int a = qAlpha(px);
    if (a == 0)
        return px;
    const QRgb c = qUnpremultiply(px);
    auto up = [](int v) { return std::min(255, v + (255 - v) / 4 + 12); };
    return qPremultiply(qRgba(up(qRed(c)), up(qGreen(c)), up(qBlue(c)), a));
}

QImage mapPixels(const QImage& image, QRgb (*fn)(QRgb))
{
    if (image.isNull())
        return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = fn(line[x]);
    }
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

} // namespace

QImage GreyedImage(const QImage& image) { return mapPixels(image, greyPixel); }
QImage BrightenedImage(const QImage& image) { return mapPixels(image, brightPixel); }

CGdipButton::CGdipButton(const QString& text, int id, QWidget* parent)
    : QAbstractButton(parent), m_id(id)
{
    setText(text);
    setAccessibleName(text);
    // Reached by Tab only: a click leaves the focus where it was, so the
    // window-wide keys (Space for Play) are not eaten by whichever button was
    // clicked last. The button that Tab reached shows a ring.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

void CGdipButton::LoadStdImage(Picture picture)
{
    m_std = std::move(picture);
    updateGeometry();
    update();
}

void CGdipButton::LoadAltImage(Picture picture)
{
    m_alt = std::move(picture);
    update();
}

void CGdipButton::LoadStdImage(const QImage& image) { LoadStdImage(fixedPicture(image)); }
void CGdipButton::LoadAltImage(const QImage& image) { LoadAltImage(fixedPicture(image)); }

void CGdipButton::EnableButton(bool enable)
{
    if (m_disabledLook == !enable)
        return;
    m_disabledLook = !enable;
    update();
}

void CGdipButton::SetImage(int state)
{
    state = std::clamp(state, int(kStdImage), int(kDisabledImage));
    if (m_state == state)
        return;
    m_state = state;
    update();
}

QImage CGdipButton::baseImage(qreal dpr) const
{
    if (m_state == kAltImage && m_alt)
        return m_alt(dpr);
    return m_std ? m_std(dpr) : QImage();
}

QImage CGdipButton::CurrentImage(qreal dpr) const
{
    QImage image = baseImage(dpr);
    if (image.isNull())
        return image;
    if (m_disabledLook || m_state == kDisabledImage)
        return GreyedImage(image);
    if (m_hover && !isDown())
        return BrightenedImage(image);
    return image;
}

QSize CGdipButton::sizeHint() const
{
    const QImage image = m_std ? m_std(1.0) : QImage();
    return image.isNull() ? QSize(16, 16) : image.deviceIndependentSize().toSize();
}

void CGdipButton::paintEvent(QPaintEvent*)
{
    const QImage image = CurrentImage(devicePixelRatioF());
    if (image.isNull() || width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF logical = image.deviceIndependentSize();
    // Whole logical pixels keep the glyph's edges on the pixel grid.
    QPointF at(std::floor((width() - logical.width()) / 2.0), std::floor((height() - logical.height()) / 2.0));
    if (isDown())
        at += QPointF(1, 1);
    painter.drawImage(QRectF(at, logical), image);
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgba(art::kAccent).lighter(140), 1.5));
        painter.setBrush(Qt::NoBrush);
        const qreal radius = std::min(width(), height()) / 4.0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
    }
}

void CGdipButton::keyPressEvent(QKeyEvent* event)
{
    // Space presses it as on any button; Return and Enter too.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CGdipButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CGdipButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace wendax
