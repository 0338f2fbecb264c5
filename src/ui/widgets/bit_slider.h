#pragma once
// A slider whose channel and thumb are pictures: it jumps to the clicked
// point, follows the mouse while the button is held, shows the time (or the
// percentage) under the mouse as its tooltip and tells its parent once when
// the button is released.
//
// CBitItem is a picture cut into equal frames; CBitWnd a small child window
// over the thumb that hands its mouse input to the slider; CBitSlider the
// slider that paints channel and thumb.

#include <QImage>
#include <QColor>
#include <QSlider>
#include <QWidget>

#include <memory>
#include <vector>

namespace wendax {

// Notifications a slider sends its parent when the button is released.
inline constexpr int kBitSliderPositionReleased = 5393; // 0x1511, position slider
inline constexpr int kBitSliderVolumeReleased = 5394;   // 0x1512, volume slider

class CBitItem {
public:
    // Picture `id` of the control bar's art at `dpr`, cut into frames of
    // frameWidth x frameHeight logical pixels (0: the picture's own size).
    // False (and no picture) when the picture is empty.
    bool Create(int id, int frameWidth = 0, int frameHeight = 0, qreal dpr = 1.0);
    bool Create(const QImage& image, int frameWidth = 0, int frameHeight = 0);

    bool IsNull() const { return m_image.isNull(); }
    int Width() const { return m_width; }   // logical size of the whole picture
    int Height() const { return m_height; }
    int FrameWidth() const { return m_frameWidth; }
    int FrameHeight() const { return m_frameHeight; }
    int FrameCount() const { return m_frameCount; }
    bool IsVertical() const { return m_vertical; }
    void SetOrigin(QPoint origin) { m_origin = origin; }

    // Where frame `frame` lies in the picture (logical pixels).
    QRect FrameRect(int frame) const;

    // Draws frame `frame` at (x, y) + origin in a box of w x h (0: the
    // frame's size). Stretched: the frame fills the box. Otherwise the frame
    // is copied with `key` transparent (pass 0 for none). Centring on an axis
    // puts the frame at (available - size + 1) / 2 when it fits, unstretched
    // on that axis.
    void Draw(QPainter& painter, int x, int y, int w = 0, int h = 0, int frame = 0, bool stretch = false,
              QRgb key = 0, bool centreX = false, bool centreY = false) const;

    // Where Draw would put the frame (logical pixels).
    QRect TargetRect(int x, int y, int w, int h, bool stretch, bool centreX, bool centreY) const;

private:
    QImage m_image;
    int m_width = 0;
    int m_height = 0;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    int m_frameCount = 0;
    bool m_vertical = false;
    QPoint m_origin;
};

// The window over the slider's thumb. It paints nothing (the slider's thumb
// shows through it); with Forward set, its mouse input goes to the parent as
// if it had happened there.
class CBitWnd : public QWidget {
    Q_OBJECT
public:
    explicit CBitWnd(QWidget* parent);
    bool Create(int id, int frameWidth, int frameHeight, qreal dpr);
    void SetForward(bool forward) { m_forward = forward; }
    const CBitItem& Item() const { return m_item; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent*) override {}

private:
    void forward(QMouseEvent* event);

    CBitItem m_item;
    bool m_forward = false;
};

class CBitSlider : public QSlider {
    Q_OBJECT
public:
    enum Kind : int { kPlain = 0, kPosition = 1, kVolume = 2 };

    CBitSlider(int id, int kind, QWidget* parent);

    int Id() const { return m_id; }
    int Kind() const { return m_kind; }
    bool IsDragging() const { return m_dragging; }

    void ResetBitmaps();
    void SetThumbBitmap(int id, int width, int height);
    // Resizes the control to length x thickness (0: the channel's size),
    // keeping its position.
    void SetChannelBitmaps(int channelId, int thumbId, int length, int thickness);

    // The standard trackbar operations, by their names in the panel's code.
    void SetRange(int minimum, int maximum) { setRange(minimum, maximum); }
    void SetPos(int position) { setValue(position); }
    int GetPos() const { return value(); }
    void SetPageSize(int size) { setPageStep(size); }

    // Where the thumb window sits: centred on the thumb's place for the
    // current position, at the top.
    QRect ThumbRect() const;
    CBitWnd* ThumbWindow() const { return m_thumbWnd; }

    // A marked span drawn over the channel, in slider units: a band from
    // `from` to `to` with a tick at each end. -inf / +inf: the span runs on
    // past that edge (no tick there); NaN for both: no span.
    void SetSpanMarks(double from, double to);
    double SpanFrom() const { return m_spanFrom; }
    double SpanTo() const { return m_spanTo; }
    // Marks at points of the channel (a drive's events), in slider units: a
    // coloured tick standing over the channel; the mouse over one puts its
    // text before the time in the tooltip.
    struct SPointMark {
        double value = 0;
        QColor colour;
        QString tip;
    };
    void SetPointMarks(std::vector<SPointMark> marks);
    const std::vector<SPointMark>& PointMarks() const { return m_points; }
    // The mark nearest x within a few pixels, or -1.
    int PointMarkAt(int x) const;
    // Where slider value `v` lies along the channel (the thumb's centre there).
    int XForValue(double v) const;

signals:
    // kBitSliderPositionReleased or kBitSliderVolumeReleased, once per
    // release; the receiver reads the position itself.
    void Notify(int message);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int positionAt(int x) const;
    void placeThumbWindow();
    void paintSpanMarks(QPainter& painter) const;
    void paintPointMarks(QPainter& painter) const;

    int m_id;
    int m_kind;
    bool m_dragging = false;
    CBitWnd* m_thumbWnd = nullptr;
    std::unique_ptr<CBitItem> m_channel;
    std::unique_ptr<CBitItem> m_thumb;
    double m_spanFrom;
    double m_spanTo;
    std::vector<SPointMark> m_points;
};

// "%d:%02d", minutes and seconds of a position in whole seconds.
QString SliderTimeTip(int seconds);

} // namespace wendax
