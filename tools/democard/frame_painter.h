#pragma once
// Draws the picture of one video frame: a road scene that moves with the
// car, the camera's clock and the speed in large seven-segment digits, and a
// cue strip along the bottom edge that a test can decode from a decoded frame.
//
// Cue strip: the bottom max(4, height / 12) rows are cut into 8 equal cells;
// cell c is white when bit (7 - c) of (second of the recording mod 256) is
// set, black otherwise. Above it a yellow bar grows with the frame's position
// inside its second. The channels of one recording share the clock and the
// cue strip; their scenes differ (the sky's colour tells them apart).

#include <QDateTime>
#include <QImage>

namespace wendax::democard {

struct FrameInfo {
    QDateTime time;    // camera clock of the frame's second
    bool speedKnown = false;
    int speedKmh = 0;  // as the player will show it
    int second = 0;    // second of the recording
    int frame = 0;     // frame inside that second
    int fps = 1;
    double distance = 0; // metres since the drive started (moves the road)
    double course = 0;   // degrees (moves the skyline)
    double turnRate = 0; // degrees per second (bends the road)
    bool emergency = false;
    int channel = 0;     // 0 front, 1 rear (looking back: evening sky, mirrored), 2 interior (violet sky)
};

// Height of the cue strip for a picture of the given height.
int cueStripHeight(int height);

class FramePainter {
public:
    FramePainter(int width, int height);
    // Paints the frame and returns it as JPEG bytes of the given quality.
    QByteArray jpeg(const FrameInfo& info, int quality);
    const QImage& image() const { return m_image; }
    void paint(const FrameInfo& info);

private:
    QImage m_image;
};

} // namespace wendax::democard
