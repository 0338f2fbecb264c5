#pragma once
// Frames between GStreamer, QImage and the packed bitmap the snapshot's BMP
// file carries.

#include <QByteArray>
#include <QImage>

#include "engine/gst_support.h"

#include <functional>
#include <mutex>
#include <optional>

namespace wendax {

// A sample's picture as a QImage (Format_RGB32) that shares the sample's
// buffer and keeps it until the last copy of the image is gone (a write
// detaches); the sample is converted when it is not already BGRx. Null
// image on failure.
QImage ImageFromSample(GstSample* sample);

// The time of a sample's frame in the stream, in seconds: its time stamp
// through the sample's segment, the same whatever the rate or the last seek.
// The recording's own time counts from its first frame's stream time (see
// recording_timeline.h). Nothing without a time stamp.
std::optional<double> SampleStreamSeconds(GstSample* sample);

// The packed bitmap (40-byte info header, no colour table, 32-bit pixels,
// bottom-up rows) of an image; empty for a null image.
QByteArray PackedDibFromImage(const QImage& image);

// The frame a sink shows, handed from its streaming thread to readers on
// any thread, with a call after each new frame.
class CShownFrame {
public:
    // Keeps the sample's picture and time (a sample that does not convert
    // changes nothing), then calls the callback, outside the lock.
    void Take(SamplePtr sample);
    // False before the first frame (or one without a time).
    bool Get(QImage* image, double* seconds) const;
    QImage Image() const;
    void Clear();
    void SetCallback(std::function<void()> callback);

private:
    mutable std::mutex m_mutex;
    QImage m_image;
    std::optional<double> m_seconds;
    std::function<void()> m_onFrame;
};

} // namespace wendax
