#pragma once
// Frames between GStreamer, QImage and the packed bitmap the snapshot's BMP
// file carries.

#include <QByteArray>
#include <QImage>

#include "engine/gst_support.h"

#include <optional>

namespace wendax {

// A deep copy of a sample as a QImage (Format_RGB32); the sample is
// converted when it is not already BGRx. Null image on failure.
QImage ImageFromSample(GstSample* sample);

// The time of a sample's frame in the stream, in seconds: its time stamp
// through the sample's segment, so that it counts from the start of the
// recording whatever the rate or the last seek. Nothing without a time stamp.
std::optional<double> SampleStreamSeconds(GstSample* sample);

// The packed bitmap (40-byte info header, no colour table, 32-bit pixels,
// bottom-up rows) of an image; empty for a null image.
QByteArray PackedDibFromImage(const QImage& image);

} // namespace wendax
