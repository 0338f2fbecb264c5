#pragma once
// The vertical gradient that paints every pane's background and the lists'
// selection: one-pixel bands with 16.16 fixed-point steps per channel, so the
// colours match the program's pictures to the last bit.

#include <QColor>
#include <QRect>
#include <QWidget>
#include <vector>

class QPainter;

namespace wendax {

// Colours of the `height` bands from `top` to `bottom` (alpha ignored). Band i
// gets s + floor(i * d / 65536) per channel with d = ((e - s) * 65536) / height
// truncated toward zero, so the last band stops about one step short of the
// end colour. Empty for a height of 0 or less.
std::vector<QRgb> GradientBands(int height, QRgb top, QRgb bottom);

// Fills `rect` band by band; a rectangle of height 0 or less is left alone.
void FillVerticalGradient(QPainter& painter, const QRect& rect, QRgb top, QRgb bottom);

// A pane that shows nothing but the panes' grey gradient (238 to 172): the
// place of a pane that has no content of its own yet.
class CGradientPane : public QWidget {
    Q_OBJECT
public:
    explicit CGradientPane(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace wendax
