#pragma once
// The telemetry strip's instruments, drawn by code at their pixel sizes and
// crisp at any device pixel ratio: the speedometer dials (km/h and mph) with
// their needle at each step of 5, the compass dial with its acceleration grid, the compass
// rings turned in 30-degree steps, and the G-sensor graph frame. Where the
// panes would treat a key colour as transparent, these pictures are simply
// transparent (alpha), so the pane's gradient shows through.

#include <QImage>
#include <QPixmap>
#include <QSize>

namespace wendax::art {

// Resource numbers of the instruments, as the info view refers to them.
enum InstrumentId : int {
    kBmpSpeedDialFirst = 200,  // needle at 0 km/h; 200 + k has it at 5k km/h
    kBmpSpeedDialLast = 248,   // needle at 240 km/h
    kBmpSpeedDialMphFirst = 250, // needle at 0 mph; 250 + k has it at 5k mph
    kBmpSpeedDialMphLast = 280,  // needle at 150 mph
    kBmpCompassDial = 300,     // dial with the acceleration grid
    kBmpCompassRingFirst = 301, // N at the top
    kBmpCompassRingLast = 312, // 301 + k is turned k x 30 degrees clockwise
    kBmpGraphFrame = 313,      // the G-sensor graph's frame, scale and title
};

inline constexpr QSize kSpeedDialSize{120, 120};
inline constexpr QSize kCompassSize{130, 130};
inline constexpr QSize kGraphFrameSize{781, 112};
// The narrowest graph frame: the scale and axis values and a plot of 120.
inline constexpr int kMinGraphFrameWidth = 179 + 7 + 120;

// Logical size of an instrument picture; an empty size for other numbers.
QSize InstrumentSize(int id);

// The instrument with that number at the device pixel ratio (its device
// pixel ratio set), with alpha; a null image for other numbers.
QImage InstrumentImage(int id, qreal dpr = 1.0);
// The graph frame (313) made narrower: the plot gives up the width, the
// scale, title and values keep theirs (kMinGraphFrameWidth at least).
QImage GraphFrameImage(int width, qreal dpr = 1.0);

} // namespace wendax::art
