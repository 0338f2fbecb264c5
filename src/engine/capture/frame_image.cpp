#include "engine/capture/frame_image.h"

#include <gst/video/video.h>

#include <cstring>
#include <memory>

namespace wendax {

namespace {

void putLe16(QByteArray& b, quint16 v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

void putLe32(QByteArray& b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// A sample's mapped picture, kept while a QImage shows it.
struct SMappedFrame {
    SamplePtr sample;
    GstVideoFrame frame{};
};

void releaseMappedFrame(void* info)
{
    auto* mapped = static_cast<SMappedFrame*>(info);
    gst_video_frame_unmap(&mapped->frame);
    delete mapped;
}

} // namespace

QImage ImageFromSample(GstSample* sample)
{
    if (!sample)
        return {};
    GstCaps* caps = gst_sample_get_caps(sample);
    GstVideoInfo info;
    if (!caps || !gst_video_info_from_caps(&info, caps))
        return {};
    SamplePtr kept;
    if (GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_BGRx) {
        const CapsRef want(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT,
                                               GST_VIDEO_INFO_WIDTH(&info), "height", G_TYPE_INT,
                                               GST_VIDEO_INFO_HEIGHT(&info), nullptr));
        GError* rawError = nullptr;
        kept.reset(gst_video_convert_sample(sample, want.get(), 5 * GST_SECOND, &rawError));
        const ErrorPtr error(rawError);
        if (!kept || !gst_video_info_from_caps(&info, gst_sample_get_caps(kept.get())))
            return {};
    } else {
        kept.reset(gst_sample_ref(sample));
    }
    GstBuffer* buffer = gst_sample_get_buffer(kept.get());
    auto mapped = std::make_unique<SMappedFrame>();
    if (!buffer || !gst_video_frame_map(&mapped->frame, &info, buffer, GST_MAP_READ))
        return {};
    mapped->sample = std::move(kept);
    const GstVideoFrame& frame = mapped->frame;
    // The picture stays in the sample's buffer (copying each frame of 1080p
    // at 30 fps moves 250 MB a second): read-only, so that a writer gets its
    // own copy, and given back when the last QImage sharing it goes.
    const auto* data = static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    QImage image(data, GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                 GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32, &releaseMappedFrame, mapped.get());
    if (image.isNull()) { // Qt refused the layout and did not take the frame
        gst_video_frame_unmap(&mapped->frame);
        return {};
    }
    mapped.release();
    return image;
}

std::optional<double> SampleStreamSeconds(GstSample* sample)
{
    GstBuffer* buffer = sample ? gst_sample_get_buffer(sample) : nullptr;
    if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer))
        return std::nullopt;
    GstClockTime t = GST_BUFFER_PTS(buffer);
    if (const GstSegment* segment = gst_sample_get_segment(sample); segment && segment->format == GST_FORMAT_TIME) {
        guint64 stream = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, t);
        // A frame that starts before the segment and ends in it is shown
        // (a sink that stepped to a time inside it starts its segment there).
        const bool overlapsStart = t < segment->start && GST_BUFFER_DURATION_IS_VALID(buffer) &&
                                   t + GST_BUFFER_DURATION(buffer) > segment->start;
        if (stream == GST_CLOCK_TIME_NONE &&
            !(overlapsStart && gst_segment_to_stream_time_full(segment, GST_FORMAT_TIME, t, &stream) == 1))
            return std::nullopt; // outside the segment: a frame about to be clipped
        t = stream;
    }
    return double(t) / GST_SECOND;
}

QByteArray PackedDibFromImage(const QImage& source)
{
    if (source.isNull())
        return {};
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    const quint32 rowBytes = quint32(w) * 4;
    QByteArray dib;
    dib.reserve(40 + int(rowBytes) * h);
    putLe32(dib, 40);       // header size
    putLe32(dib, quint32(w));
    putLe32(dib, quint32(h)); // positive: rows bottom-up
    putLe16(dib, 1);        // planes
    putLe16(dib, 32);       // bits per pixel
    putLe32(dib, 0);        // uncompressed
    putLe32(dib, rowBytes * quint32(h));
    putLe32(dib, 0);        // resolution: not given
    putLe32(dib, 0);
    putLe32(dib, 0);        // colours used
    putLe32(dib, 0);        // colours important
    for (int y = h - 1; y >= 0; --y)
        dib.append(reinterpret_cast<const char*>(image.constScanLine(y)), int(rowBytes));
    return dib;
}

void CShownFrame::Take(SamplePtr sample)
{
    if (!sample)
        return;
    QImage image = ImageFromSample(sample.get());
    const std::optional<double> seconds = SampleStreamSeconds(sample.get());
    sample.reset();
    if (image.isNull())
        return;
    std::function<void()> notify;
    {
        std::lock_guard lock(m_mutex);
        m_image = std::move(image);
        m_seconds = seconds;
        notify = m_onFrame;
    }
    if (notify)
        notify();
}

bool CShownFrame::Get(QImage* image, double* seconds) const
{
    std::lock_guard lock(m_mutex);
    if (m_image.isNull() || !m_seconds)
        return false;
    if (image)
        *image = m_image;
    if (seconds)
        *seconds = *m_seconds;
    return true;
}

QImage CShownFrame::Image() const
{
    std::lock_guard lock(m_mutex);
    return m_image;
}

void CShownFrame::Clear()
{
    std::lock_guard lock(m_mutex);
    m_image = QImage();
    m_seconds.reset();
}

void CShownFrame::SetCallback(std::function<void()> callback)
{
    std::lock_guard lock(m_mutex);
    m_onFrame = std::move(callback);
}

} // namespace wendax
