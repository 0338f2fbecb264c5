#include "ui/widgets/bit_slider.h"

#include "ui/art/control_bar_art.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <limits>

namespace wendax {

namespace {

// The fill behind the volume slider's channel (0x0E0D06 in BGR order).
constexpr QRgb kVolumeFill = qRgb(0x06, 0x0D, 0x0E);
// How much of the groove beyond the volume's thumb shows.
constexpr qreal kVolumeUnlitOpacity = 0.25;
constexpr QRgb kBandGrey = qRgb(0x80, 0x80, 0x80);

} // namespace

QString SliderTimeTip(int seconds)
{
    return QString::asprintf("%d:%02d", seconds / 60, seconds % 60);
}

// ---- CBitItem ----

bool CBitItem::Create(int id, int frameWidth, int frameHeight, qreal dpr)
{
    return Create(art::ControlBarPicture(id, dpr), frameWidth, frameHeight);
}

bool CBitItem::Create(const QImage& image, int frameWidth, int frameHeight)
{
    *this = CBitItem();
    const QSize logical = image.deviceIndependentSize().toSize();
    if (image.isNull() || logical.width() <= 0 || logical.height() <= 0)
        return false;
    m_image = image;
    m_width = logical.width();
    m_height = logical.height();
    m_frameWidth = frameWidth > 0 ? frameWidth : m_width;
    m_frameHeight = frameHeight > 0 ? frameHeight : m_height;
    m_vertical = m_height > m_width;
    m_frameCount = m_vertical ? m_height / m_frameHeight : m_width / m_frameWidth;
    return true;
}

QRect CBitItem::FrameRect(int frame) const
{
    return m_vertical ? QRect(0, frame * m_frameHeight, m_frameWidth, m_frameHeight)
                      : QRect(frame * m_frameWidth, 0, m_frameWidth, m_frameHeight);
}

QRect CBitItem::TargetRect(int x, int y, int w, int h, bool stretch, bool centreX, bool centreY) const
{
    const int availW = w > 0 ? w : m_frameWidth;
    const int availH = h > 0 ? h : m_frameHeight;
    QRect target(x + m_origin.x(), y + m_origin.y(), stretch ? availW : m_frameWidth, stretch ? availH : m_frameHeight);
    if (centreX && availW >= m_frameWidth) {
        target.moveLeft(target.left() + (availW - m_frameWidth + 1) / 2);
        target.setWidth(m_frameWidth);
    }
    if (centreY && availH >= m_frameHeight) {
        target.moveTop(target.top() + (availH - m_frameHeight + 1) / 2);
        target.setHeight(m_frameHeight);
    }
    return target;
}

void CBitItem::Draw(QPainter& painter, int x, int y, int w, int h, int frame, bool stretch, QRgb key, bool centreX,
                    bool centreY) const
{
    if (m_image.isNull())
        return;
    const QRect target = TargetRect(x, y, w, h, stretch, centreX, centreY);
    const qreal dpr = m_image.devicePixelRatio();
    const QRect logical = FrameRect(frame);
    const QRect source(qRound(logical.x() * dpr), qRound(logical.y() * dpr), qRound(logical.width() * dpr),
                       qRound(logical.height() * dpr));
    QImage piece = m_image.copy(source);
    if (key != 0)
        piece = art::KeyedOut(piece, key);
    piece.setDevicePixelRatio(dpr);
    painter.drawImage(target, piece);
}

// ---- CBitWnd ----

CBitWnd::CBitWnd(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

bool CBitWnd::Create(int id, int frameWidth, int frameHeight, qreal dpr)
{
    if (!m_item.Create(id, frameWidth, frameHeight, dpr))
        return false;
    resize(m_item.FrameWidth(), m_item.FrameHeight());
    return true;
}

void CBitWnd::forward(QMouseEvent* event)
{
    QWidget* target = parentWidget();
    if (!m_forward || !target) {
        event->ignore();
        return;
    }
    const QPointF at = mapToParent(event->position());
    QMouseEvent copy(event->type(), at, event->globalPosition(), event->button(), event->buttons(),
                     event->modifiers());
    QApplication::sendEvent(target, &copy);
    event->accept();
}

void CBitWnd::mousePressEvent(QMouseEvent* event) { forward(event); }
void CBitWnd::mouseMoveEvent(QMouseEvent* event) { forward(event); }
void CBitWnd::mouseReleaseEvent(QMouseEvent* event) { forward(event); }

// ---- CBitSlider ----

CBitSlider::CBitSlider(int id, int kind, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), m_id(id), m_kind(kind), m_spanFrom(std::numeric_limits<double>::quiet_NaN()),
      m_spanTo(std::numeric_limits<double>::quiet_NaN())
{
    // The slider never takes the focus from the panel: its keys are the
    // window's (Space, arrows).
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setRange(0, 0);
    hide(); // the parent's first layout shows it
}

void CBitSlider::ResetBitmaps()
{
    delete m_thumbWnd;
    m_thumbWnd = nullptr;
    setToolTip({});
    m_channel.reset();
    m_thumb.reset();
}

void CBitSlider::SetThumbBitmap(int id, int width, int height)
{
    if (m_thumbWnd)
        return;
    m_thumbWnd = new CBitWnd(this);
    m_thumbWnd->Create(id, width, height, devicePixelRatioF());
    m_thumbWnd->SetForward(true);
    m_thumbWnd->setToolTip(toolTip());
    m_thumbWnd->show();
    placeThumbWindow();
}

void CBitSlider::SetChannelBitmaps(int channelId, int thumbId, int length, int thickness)
{
    const qreal dpr = devicePixelRatioF();
    m_channel = std::make_unique<CBitItem>();
    m_channel->Create(channelId, 0, 0, dpr);
    m_thumb = std::make_unique<CBitItem>();
    m_thumb->Create(thumbId, 0, 0, dpr);
    resize(length > 0 ? length : m_channel->Width(), thickness > 0 ? thickness : m_channel->Height());
    update();
}

void CBitSlider::SetSpanMarks(double from, double to)
{
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    if (same(from, m_spanFrom) && same(to, m_spanTo))
        return;
    m_spanFrom = from;
    m_spanTo = to;
    update();
}

void CBitSlider::SetPointMarks(std::vector<SPointMark> marks)
{
    m_points = std::move(marks);
    update();
}

int CBitSlider::PointMarkAt(int x) const
{
    constexpr int kReach = 4;
    int best = -1;
    int bestDistance = kReach + 1;
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        const int distance = std::abs(XForValue(m_points[i].value) - x);
        if (distance < bestDistance) {
            best = int(i);
            bestDistance = distance;
        }
    }
    return best;
}

void CBitSlider::paintPointMarks(QPainter& painter) const
{
    // Ticks over the whole height with a dark edge, so each kind's colour
    // reads on the grey band, the played part and under the thumb alike.
    for (const SPointMark& mark : m_points) {
        const int x = XForValue(mark.value);
        painter.fillRect(QRect(x - 2, 0, 5, height()), QColor(28, 31, 36));
        painter.fillRect(QRect(x - 1, 0, 3, height()), mark.colour);
    }
}

int CBitSlider::XForValue(double v) const
{
    const int thumbW = m_thumbWnd ? m_thumbWnd->width() : (m_thumb ? m_thumb->Width() : 0);
    const double span = std::max(0, width() - thumbW);
    const double range = std::max(1, maximum() - minimum());
    return int(std::lround(thumbW / 2.0 + std::clamp((v - minimum()) / range, 0.0, 1.0) * span));
}

void CBitSlider::paintSpanMarks(QPainter& painter) const
{
    if (std::isnan(m_spanFrom) && std::isnan(m_spanTo))
        return;
    const int channel = m_channel && !m_channel->IsNull() ? m_channel->Height() + 1 : height();
    const int left = std::isinf(m_spanFrom) || std::isnan(m_spanFrom) ? 0 : XForValue(m_spanFrom);
    const int right = std::isinf(m_spanTo) || std::isnan(m_spanTo) ? width() : XForValue(m_spanTo);
    // Amber, apart from the played part's accent blue under it.
    const QColor accent(255, 176, 32);
    if (!std::isnan(m_spanFrom) && !std::isnan(m_spanTo)) {
        QColor band = accent;
        band.setAlpha(150);
        painter.fillRect(QRect(left, 0, std::max(1, right - left), channel), band);
    }
    // The ticks stand out above and below the channel, so a mark under the thumb still shows.
    for (const double v : {m_spanFrom, m_spanTo}) {
        if (std::isnan(v) || std::isinf(v))
            continue;
        painter.fillRect(QRect(XForValue(v) - 1, 0, 3, height()), accent);
    }
}

int CBitSlider::positionAt(int x) const
{
    if (width() <= 0)
        return value();
    // Integer arithmetic as the control always did: x * maximum / width.
    return int(qint64(x) * maximum() / width());
}

QRect CBitSlider::ThumbRect() const
{
    const int thumbW = m_thumbWnd ? m_thumbWnd->width() : (m_thumb ? m_thumb->Width() : 0);
    const int thumbH = m_thumbWnd ? m_thumbWnd->height() : (m_thumb ? m_thumb->Height() : 0);
    const int span = std::max(0, width() - thumbW);
    const int left = QStyle::sliderPositionFromValue(minimum(), maximum(), value(), span);
    const int centre = left + (thumbW >> 1);
    return QRect(centre - (thumbW >> 1), 0, thumbW, thumbH);
}

void CBitSlider::placeThumbWindow()
{
    if (m_thumbWnd)
        m_thumbWnd->move(ThumbRect().topLeft());
}

void CBitSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setValue(positionAt(int(event->position().x())));
    m_dragging = true;
    setSliderDown(true);
    placeThumbWindow();
    update();
    event->accept();
}

void CBitSlider::mouseMoveEvent(QMouseEvent* event)
{
    const int x = int(event->position().x());
    if (m_dragging)
        setValue(positionAt(x));
    QString tip;
    if (m_kind == kPosition) {
        tip = SliderTimeTip(positionAt(x));
        if (const int mark = PointMarkAt(x); mark >= 0)
            tip = m_points[std::size_t(mark)].tip + u'\n' + tip;
    } else if (m_kind == kPlain)
        tip = QString::asprintf("%d%%", value());
    if (!tip.isNull()) {
        setToolTip(tip);
        if (m_thumbWnd)
            m_thumbWnd->setToolTip(tip);
        if (underMouse() || (m_thumbWnd && m_thumbWnd->underMouse()) || m_dragging)
            QToolTip::showText(event->globalPosition().toPoint(), tip, this);
    }
    placeThumbWindow();
    update();
    event->accept();
}

void CBitSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_dragging) {
        event->ignore();
        return;
    }
    m_dragging = false;
    setSliderDown(false);
    if (m_kind == kPosition)
        emit Notify(kBitSliderPositionReleased);
    else if (m_kind == kVolume)
        emit Notify(kBitSliderVolumeReleased);
    update();
    event->accept();
}

void CBitSlider::wheelEvent(QWheelEvent* event)
{
    // The wheel belongs to the panel (volume over the picture); a slider that
    // moved without telling its parent would disagree with the engine.
    event->ignore();
}

void CBitSlider::resizeEvent(QResizeEvent* event)
{
    QSlider::resizeEvent(event);
    placeThumbWindow();
}

void CBitSlider::paintEvent(QPaintEvent*)
{
    placeThumbWindow();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect thumb = ThumbRect();
    if (m_channel && !m_channel->IsNull()) {
        if (m_kind == kVolume) {
            // The groove is lit up to the thumb: the level shows at a glance,
            // the rest of the groove stays faint.
            painter.fillRect(rect(), QColor(kVolumeFill));
            painter.setOpacity(kVolumeUnlitOpacity);
            m_channel->Draw(painter, 0, 0, width(), height(), 0, true, 0, true, true);
            painter.setOpacity(1.0);
            painter.save();
            painter.setClipRect(QRect(0, 0, thumb.center().x() + 1, height()));
            m_channel->Draw(painter, 0, 0, width(), height(), 0, true, 0, true, true);
            painter.restore();
        } else {
            painter.fillRect(QRect(0, 0, width(), m_channel->Height() + 1), QColor(kBandGrey));
            if (thumb.left() > 0)
                m_channel->Draw(painter, 0, 0, thumb.left(), height(), 0, true);
        }
    }
    paintSpanMarks(painter);
    paintPointMarks(painter);
    if (m_thumb && !m_thumb->IsNull())
        m_thumb->Draw(painter, thumb.left(), thumb.top(), thumb.width(), thumb.height(), 0, false,
                      m_kind == kVolume ? art::kKeyWhite : art::kKeyLime);
}

} // namespace wendax
