#pragma once
// A number of seconds typed by a user (a command-line argument): a place in a
// recording, so 0 or more and small enough for a pipeline's clock, which
// counts nanoseconds in a signed 64-bit value (about 292 years).

#include <QString>

namespace wendax {

// The largest number of seconds a position can be.
inline constexpr double kMaxSeconds = 9223372036.0;

// True and `seconds` set when `text` is a decimal number from 0 to
// kMaxSeconds ("3", "3.25", "1e3"); false for anything else ("", "soon",
// "-1", "nan", "inf", "1e300"), and `seconds` is left as it was.
bool ParseSeconds(const QString& text, double& seconds);

} // namespace wendax
