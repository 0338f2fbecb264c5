/*
 * Keeps the list of a recording's pictures and shows them either painted straight into the panel
 * or as native child windows stacked with the renderer's. SetNext and SetDrive come before Open,
 * which turns what they stored into the picture list, the main picture and the windows. Places
 * then works out at each call which pictures play and where they go. Paint and PlaceWindows both
 * start from it, so the two ways of showing share one geometry. Picture k is the engine's channel
 * k - 1, a shift to keep in mind wherever an index crosses over.
 */
#include "ui/panes/channel_pictures.h"

#include "engine/playback/playback_engine.h"
#include "engine/playback/video_variants.h"
#include "ui/panes/camera_names.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <utility>

namespace wendax {

namespace {

// A native window over the overlay renderer's that paints one channel's
// frame (black where there is none); clicks go through to the panel.
class CChannelWindow : public QWidget {
public:
    // The window stores no image: it calls `frame` at each paint, so a plain update() is enough to
    // show the newest one.
    CChannelWindow(QWidget* parent, std::function<QImage()> frame) : QWidget(parent), m_frame(std::move(frame))
    {
        setAttribute(Qt::WA_NativeWindow);
        // Without this attribute Qt would make the parent widgets native too, because this one is.
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        // Qt no longer clears the background, so paintEvent has to cover the whole rectangle
        // itself; the black fill does that.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        const QImage frame = m_frame();
        if (!frame.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(FittedRect(frame.size(), rect()), frame);
        }
    }

private:
    std::function<QImage()> m_frame;
};

// The label at the top of a picture's place, in the middle: cameras burn
// their clock into a corner, and the label must not hide it.
QRect labelRect(const QFontMetrics& metrics, const QRect& box, const QString& text)
{
    // The margin grows with the picture but stays within 2 to 8 pixels: a height of 200 gives 5,
    // 480 gives 12 cut to 8, and 40 gives 1 raised to 2.
    const int margin = std::clamp(box.height() / 40, 2, 8);
    const QSize size(metrics.horizontalAdvance(text) + 2 * metrics.averageCharWidth(), metrics.height() + 4);
    return QRect(QPoint(box.center().x() - size.width() / 2, box.top() + margin), size).intersected(box);
}

// The painter's pen, brush and hints are restored at the end, so the caller can go on with its
// own.
void paintLabel(QPainter& painter, const QRect& at, const QString& text)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 170));
    painter.drawRoundedRect(at, 3, 3);
    painter.setPen(QColor(255, 255, 255, 235));
    painter.drawText(at, Qt::AlignCenter, text);
    painter.restore();
}

// A native window over a picture's window that shows its label; clicks go
// through to the panel.
class CLabelWindow : public QWidget {
public:
    explicit CLabelWindow(QWidget* parent, QString text) : QWidget(parent), m_text(std::move(text))
    {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    const QString& Text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        paintLabel(painter, rect(), m_text);
    }

private:
    QString m_text;
};

} // namespace

CChannelPictures::CChannelPictures(QWidget* panel, CPlaybackEngine* engine, QWidget* videoWindow)
    : m_panel(panel), m_engine(engine), m_videoWindow(videoWindow)
{
}

void CChannelPictures::SetNext(EChannel own, std::vector<SXRKChannelItem> channels)
{
    // Only stored here: the pictures of the recording now open stay as they are until Open takes
    // these over.
    m_nextOwn = own;
    m_nextChannels = std::move(channels);
}

void CChannelPictures::SetDrive(const QString& driveId)
{
    // The same drive again keeps the chosen camera; only a change of drive forgets it.
    if (driveId == m_driveId)
        return;
    m_driveId = driveId;
    m_chosenMain.reset();
}

QString CChannelPictures::Name(int picture) const
{
    return picture >= 0 && picture < Count() ? ChannelName(m_kinds[std::size_t(picture)]) : QString();
}

QString CChannelPictures::Label(int picture) const
{
    return picture >= 0 && picture < Count() ? CameraLabel(m_kinds[std::size_t(picture)]) : QString();
}

// Rebuilds everything that belongs to one recording. The stored channels are taken out and the own
// camera is set back to Front, so they serve one Open only. The returned files are in the engine's
// channel order, one place behind the picture numbers, since picture 0 is not among them.
QStringList CChannelPictures::Open()
{
    QStringList channels;
    m_kinds = {m_nextOwn};
    for (const SXRKChannelItem& channel : std::exchange(m_nextChannels, {})) {
        channels << channel.szPath.str();
        m_kinds.push_back(channel.kind);
    }
    m_nextOwn = EChannel::Front;
    // The choice is looked up by camera, since its position can differ between recordings. With
    // Rear chosen, {Front, Rear} gives main 1; a recording with Front alone gives 0, but the
    // choice is kept for the next one that has Rear.
    const auto chosen = m_chosenMain ? std::find(m_kinds.begin(), m_kinds.end(), *m_chosenMain) : m_kinds.end();
    m_main = chosen == m_kinds.end() ? 0 : int(chosen - m_kinds.begin());
    m_drag = {};
    // The overlay renderer's window comes first; the channels' go over it,
    // and the labels over them.
    for (QWidget* w : std::exchange(m_windows, {}))
        delete w;
    // Old labels go before new windows are made. Among siblings the later created one lies on top,
    // so the creation order below is also the first stacking order.
    for (QWidget* w : std::exchange(m_labels, {}))
        delete w;
    if (m_videoWindow) {
        // The callback holds `this` and the picture number, and asks the engine at paint time; a
        // channel without a frame gives a null image, which the window paints black.
        for (int k = 1; k < Count(); ++k)
            m_windows.push_back(new CChannelWindow(m_panel, [this, k] {
                QImage frame;
                return m_engine && m_engine->ChannelFrame(k - 1, &frame, nullptr) ? frame : QImage();
            }));
        // A single picture needs no label. Labels are indexed by picture, from 0, while m_windows
        // starts at picture 1.
        for (int k = 0; Count() > 1 && k < Count(); ++k)
            m_labels.push_back(new CLabelWindow(m_panel, Label(k)));
    }
    return channels;
}

bool CChannelPictures::CycleLayout()
{
    if (Count() < 2)
        return false;
    m_layout = NextChannelLayout(m_layout);
    return true;
}

bool CChannelPictures::ShowAsMain(int picture)
{
    if (picture < 0 || picture >= Count() || picture == m_main)
        return false;
    m_main = picture;
    // The camera is remembered besides the index, so that Open can find it again in the drive's
    // next recording.
    m_chosenMain = m_kinds[std::size_t(picture)];
    return true;
}

bool CChannelPictures::ShowNextAsMain()
{
    // In the order of the recording's cameras, among those that play.
    for (int step = 1; step < Count(); ++step) {
        // The modulo wraps round to the start: with 3 pictures and main 1, picture 2 is tried
        // first, then 0. Picture 0 counts as playing without asking the engine.
        const int picture = (m_main + step) % Count();
        if (picture == 0 || m_engine->ChannelFrame(picture - 1, nullptr, nullptr))
            return ShowAsMain(picture);
    }
    return false;
}

void CChannelPictures::DragInsets(QPoint offset) { m_drag = offset; }

void CChannelPictures::DropInsets(const QRect& video, QPoint at)
{
    // The corner is kept for later layouts; the offset must go back to zero, or Places would shift
    // the insets away from their new corner.
    m_corner = NearestInsetCorner(video, at);
    m_drag = {};
}

std::vector<SPicturePlace> CChannelPictures::Places(const QRect& video) const
{
    // Only the channels that play have a place; a broken one leaves the
    // others as if it were not there.
    std::vector<int> playing{0};
    for (int k = 1; k < Count(); ++k)
        if (m_engine->ChannelFrame(k - 1, nullptr, nullptr))
            playing.push_back(k);
    // When the main camera does not play, picture 0 stands in for this call only. m_main is
    // unchanged, so the camera takes its place back once it plays.
    const int main = std::find(playing.begin(), playing.end(), m_main) != playing.end() ? m_main : 0;
    std::vector<int> others;
    for (const int p : playing)
        if (p != main)
            others.push_back(p);
    // The insets go in a corner of the main picture, not of black bars beside it.
    std::vector<SPicturePlace> places = PlaceChannelPictures(m_layout, video, main, others, m_corner, Shown({main, video}));
    // The drag moves the insets together; the loop starts at 1 because the main picture comes
    // first and stays put.
    if (m_layout == EChannelLayout::Inset)
        for (std::size_t i = 1; i < places.size(); ++i)
            places[i].box.translate(m_drag);
    return places;
}

QRect CChannelPictures::Shown(const SPicturePlace& place) const
{
    const SFrame shot = FrameOf(place.picture);
    return shot.have ? FittedRect(shot.frame.size(), place.box) : place.box;
}

CChannelPictures::SFrame CChannelPictures::FrameOf(int picture) const
{
    SFrame shot;
    shot.picture = picture;
    // Both calls fill in the image and its time; elsewhere ChannelFrame gets null for both, just
    // to ask whether the channel plays.
    shot.have = picture == 0 ? m_engine->FrameOnScreen(&shot.frame, &shot.seconds)
                             : m_engine->ChannelFrame(picture - 1, &shot.frame, &shot.seconds);
    return shot;
}

void CChannelPictures::Paint(QPainter& painter, const QRect& video) const
{
    const std::vector<SPicturePlace> places = Places(video);
    const bool insets = m_layout == EChannelLayout::Inset;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const SFrame shot = FrameOf(places[i].picture);
        const QRect box = places[i].box;
        if (i > 0 && insets)
            painter.fillRect(box, Qt::black); // the main picture does not show through
        if (shot.have)
            painter.drawImage(FittedRect(shot.frame.size(), box), shot.frame);
        if (i > 0 && insets) {
            painter.setPen(QColor(255, 255, 255, 200));
            // A one-pixel outline drawn by drawRect reaches one pixel past the width and height,
            // so the box is shrunk to keep the border inside it.
            painter.drawRect(box.adjusted(0, 0, -1, -1));
        }
    }
    if (Count() < 2)
        return;
    // A second pass, after all the pictures, so that no inset is painted over a label.
    for (const SPicturePlace& place : places) {
        const QString text = Label(place.picture);
        paintLabel(painter, labelRect(painter.fontMetrics(), Shown(place), text), text);
    }
}

void CChannelPictures::PlaceWindows(const QRect& video, bool open)
{
    if (!m_videoWindow || m_windows.empty())
        return;
    // With nothing open the list is empty, so no picture is marked as shown and the loops below
    // hide the channels' windows and the labels.
    const std::vector<SPicturePlace> places = open ? Places(video) : std::vector<SPicturePlace>();
    std::vector<bool> shown(m_windows.size() + 1, false);
    for (const SPicturePlace& place : places) {
        QWidget* w = place.picture == 0 ? m_videoWindow : m_windows[std::size_t(place.picture - 1)];
        shown[std::size_t(place.picture)] = true;
        // Geometry is set only when it changed, since this runs for new frames too. The renderer
        // gets its rectangle in its own window's coordinates, hence the origin 0,0.
        if (w->geometry() != place.box) {
            w->setGeometry(place.box);
            if (place.picture == 0)
                m_engine->SetVideoRect(QRect(QPoint(0, 0), place.box.size()));
        }
        w->raise(); // painting order: the insets over the main picture
        w->show();
    }
    for (std::size_t k = 0; k < m_windows.size(); ++k)
        if (!shown[k + 1])
            m_windows[k]->hide();
    // Picture 0 has no place when the main-only layout shows another camera, so its window has to
    // make way.
    if (!shown[0] && open)
        m_videoWindow->hide();
    // The labels over every picture that shows.
    for (const SPicturePlace& place : places) {
        if (std::size_t(place.picture) >= m_labels.size())
            continue;
        // The cast holds because Open puts nothing but CLabelWindow objects into m_labels.
        auto* label = static_cast<CLabelWindow*>(m_labels[std::size_t(place.picture)]);
        label->setGeometry(labelRect(label->fontMetrics(), Shown(place), label->Text()));
        label->raise();
        label->show();
    }
    for (std::size_t k = 0; k < m_labels.size(); ++k)
        if (!shown[k])
            m_labels[k]->hide();
}

void CChannelPictures::ShowNewFrames(const QRect& video, bool open)
{
    if (m_windows.empty())
        return;
    // Placing is repeated for new frames because a channel may have started or stopped, and a
    // label's position depends on the frame's size.
    PlaceWindows(video, open);
    for (QWidget* w : m_windows)
        w->update();
}

} // namespace wendax
