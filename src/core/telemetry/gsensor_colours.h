#pragma once
// The colours of the three G-sensor axes wherever a trace of them is drawn:
// the telemetry strip's graph and the overlay of an exported clip show X, Y
// and Z alike, so that one reads the other.
#include <QRgb>

namespace wendax {

inline constexpr QRgb kGSensorAxisColours[3] = {
    qRgb(255, 0, 0), // X
    qRgb(0, 0, 255), // Y
    qRgb(0, 128, 0), // Z
};

} // namespace wendax
