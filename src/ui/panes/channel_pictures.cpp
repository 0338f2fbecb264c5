#include "ui/panes/channel_pictures.h"

#include "core/scan/channel_pairing.h"
#include "engine/playback/playback_engine.h"
#include "engine/playback/video_variants.h"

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
    CChannelWindow(QWidget* parent, std::function<QImage()> frame) : QWidget(parent), m_frame(std::move(frame))
    {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_DontCreateNativeAncestors);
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

} // namespace

CChannelPictures::CChannelPictures(QWidget* panel, CPlaybackEngine* engine, QWidget* videoWindow)
    : m_panel(panel), m_engine(engine), m_videoWindow(videoWindow)
{
}

void CChannelPictures::SetNext(EChannel own, std::vector<SXRKChannelItem> channels)
{
    m_nextOwn = own;
    m_nextChannels = std::move(channels);
}

QStringList CChannelPictures::Open()
{
    QStringList channels;
    m_names = QStringList{ChannelName(m_nextOwn)};
    for (const SXRKChannelItem& channel : std::exchange(m_nextChannels, {})) {
        channels << channel.szPath.str();
        m_names << ChannelName(channel.kind);
    }
    m_nextOwn = EChannel::Front;
    m_main = 0;
    // The overlay renderer's window comes first; the channels' go over it.
    for (QWidget* w : std::exchange(m_windows, {}))
        delete w;
    if (m_videoWindow) {
        for (int k = 1; k < m_names.size(); ++k)
            m_windows.push_back(new CChannelWindow(m_panel, [this, k] {
                QImage frame;
                return m_engine && m_engine->ChannelFrame(k - 1, &frame, nullptr) ? frame : QImage();
            }));
    }
    return channels;
}

bool CChannelPictures::CycleLayout()
{
    if (m_names.size() < 2)
        return false;
    m_layout = NextChannelLayout(m_layout);
    return true;
}

bool CChannelPictures::ShowAsMain(int picture)
{
    if (picture < 0 || picture >= m_names.size() || picture == m_main)
        return false;
    m_main = picture;
    return true;
}

std::vector<SPicturePlace> CChannelPictures::Places(const QRect& video) const
{
    // Only the channels that play have a place; a broken one leaves the
    // others as if it were not there.
    std::vector<int> playing{0};
    for (int k = 1; k < m_names.size(); ++k)
        if (m_engine->ChannelFrame(k - 1, nullptr, nullptr))
            playing.push_back(k);
    const int main = std::find(playing.begin(), playing.end(), m_main) != playing.end() ? m_main : 0;
    std::vector<int> others;
    for (const int p : playing)
        if (p != main)
            others.push_back(p);
    return PlaceChannelPictures(m_layout, video, main, others);
}

CChannelPictures::SFrame CChannelPictures::FrameOf(int picture) const
{
    SFrame shot;
    shot.picture = picture;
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
            painter.drawRect(box.adjusted(0, 0, -1, -1));
        }
    }
}

void CChannelPictures::PlaceWindows(const QRect& video, bool open)
{
    if (!m_videoWindow || m_windows.empty())
        return;
    const std::vector<SPicturePlace> places = open ? Places(video) : std::vector<SPicturePlace>();
    std::vector<bool> shown(m_windows.size() + 1, false);
    for (const SPicturePlace& place : places) {
        QWidget* w = place.picture == 0 ? m_videoWindow : m_windows[std::size_t(place.picture - 1)];
        shown[std::size_t(place.picture)] = true;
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
    if (!shown[0] && open)
        m_videoWindow->hide();
}

void CChannelPictures::ShowNewFrames(const QRect& video, bool open)
{
    if (m_windows.empty())
        return;
    PlaceWindows(video, open);
    for (QWidget* w : m_windows)
        w->update();
}

} // namespace wendax
