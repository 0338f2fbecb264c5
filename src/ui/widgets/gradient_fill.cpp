#include "ui/widgets/gradient_fill.h"

#include "ui/art/artwork.h"

#include <QPainter>

namespace wendax {

std::vector<QRgb> GradientBands(int height, QRgb top, QRgb bottom)
{
    std::vector<QRgb> bands;
    if (height <= 0)
        return bands;
    bands.reserve(std::size_t(height));
    const int s[3] = {qRed(top), qGreen(top), qBlue(top)};
    const int e[3] = {qRed(bottom), qGreen(bottom), qBlue(bottom)};
    int d[3];
    int a[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c)
        d[c] = ((e[c] - s[c]) * 65536) / height; // C++ division truncates toward zero
    for (int i = 0; i < height; ++i) {
        int v[3];
        for (int c = 0; c < 3; ++c) {
            v[c] = (s[c] + (a[c] >> 16)) & 0xff; // arithmetic shift: floor for negative steps
            a[c] += d[c];
        }
        bands.push_back(qRgb(v[0], v[1], v[2]));
    }
    return bands;
}

void FillVerticalGradient(QPainter& painter, const QRect& rect, QRgb top, QRgb bottom)
{
    const std::vector<QRgb> bands = GradientBands(rect.height(), top, bottom);
    for (std::size_t i = 0; i < bands.size(); ++i)
        painter.fillRect(QRect(rect.left(), rect.top() + int(i), rect.width(), 1), QColor(bands[i]));
}

CGradientPane::CGradientPane(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CGradientPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    FillVerticalGradient(painter, rect(), art::kPaneTop, art::kPaneBottom);
}

} // namespace wendax
