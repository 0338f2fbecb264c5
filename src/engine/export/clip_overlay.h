#pragma once
// The pictures an exported clip carries on every frame: the fix's date and
// time, the speed, the coordinates (top left) and a short G-sensor trace
// (top right), sized from the frame's height so that they read the same at
// 720p and at 4K. The picture's bottom edge is left clear: cameras burn
// their own stamp there.
#include <QImage>
#include <QPoint>
#include <QSize>
#include <cstddef>
#include <vector>

namespace wendax {

class CGPSInfo;

struct SOverlayPart {
    QImage image; // ARGB32 premultiplied
    QPoint at;    // top left corner in the frame
};

// Seconds of G-sensor samples the trace shows, ending at the current one.
inline constexpr int kOverlayTraceSeconds = 20;

// The overlay for record `record` of `telemetry` on a frame of `frame` pixels.
std::vector<SOverlayPart> DrawClipOverlay(const CGPSInfo& telemetry, std::size_t record, bool speedInMph, QSize frame);

} // namespace wendax
