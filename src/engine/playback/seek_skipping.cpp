#include "engine/playback/seek_skipping.h"

#include <algorithm>
#include <iterator>

namespace wendax {

namespace {

// Whether one coded slice NAL unit (header at `nal`, `size` bytes) is a
// reference: 1 yes, 0 no, -1 not a coded slice.
//   H.264 header, one byte: forbidden_zero(1) nal_ref_idc(2) nal_unit_type(5);
//   slices are types 1 (non-IDR) and 5 (IDR).
//   HEVC header, two bytes: forbidden_zero(1) nal_unit_type(6) layer(6) tid(3);
//   coded slices are types 0-31, the even ones up to 14 (TRAIL_N, TSA_N,
//   STSA_N, RADL_N, RASL_N, RSV_VCL_N10/12/14) are non-reference.
int sliceIsReference(const uchar* nal, qsizetype size, ECodec codec)
{
    if (size < (codec == ECodec::H264 ? 1 : 2))
        return -1;
    if (codec == ECodec::H264) {
        const int type = nal[0] & 0x1f;
        if (type != 1 && type != 5)
            return -1;
        return (nal[0] >> 5) & 3 ? 1 : 0;
    }
    const int type = (nal[0] >> 1) & 0x3f;
    if (type > 31)
        return -1;
    return type <= 14 && type % 2 == 0 ? 0 : 1;
}

struct SWatch {
    ECodec codec;
    std::atomic<int> lengthSize{4}; // from the caps; 0 for start codes
    std::shared_ptr<CDecoderWatch> watch;
};

// The NAL length prefix's size from the decoder configuration record in the
// caps (avcC: byte 4, hvcC: byte 21), 0 for byte-stream input.
int lengthSizeOf(GstCaps* caps, ECodec codec)
{
    const GstStructure* s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    const gchar* format = s ? gst_structure_get_string(s, "stream-format") : nullptr;
    if (!format || g_str_equal(format, "byte-stream"))
        return 0;
    const GValue* data = gst_structure_get_value(s, "codec_data");
    GstBuffer* config = data && G_VALUE_HOLDS(data, GST_TYPE_BUFFER) ? gst_value_get_buffer(data) : nullptr;
    const gsize at = codec == ECodec::H264 ? 4 : 21;
    guint8 byte = 3;
    if (config && gst_buffer_get_size(config) > at)
        gst_buffer_extract(config, at, &byte, 1);
    return (byte & 3) + 1;
}

// Where a buffer is shown, in stream time, from its pad's segment.
struct SShown {
    EventPtr segmentEvent;
    const GstSegment* segment = nullptr; // inside segmentEvent
    GstClockTime end = 0;                       // buffer time: its time plus duration
    GstClockTime from = GST_CLOCK_TIME_NONE;    // stream times; none before 0
    GstClockTime until = GST_CLOCK_TIME_NONE;
};

// The stream time of `position`, also before the segment's start (where
// gst_segment_to_stream_time gives none); none when it would be negative.
GstClockTime streamTimeOf(const GstSegment* segment, GstClockTime position)
{
    guint64 time = 0;
    return gst_segment_to_stream_time_full(segment, GST_FORMAT_TIME, position, &time) == 1 ? time : GST_CLOCK_TIME_NONE;
}

// False without a forward time segment or a time of the buffer.
bool shownSpan(GstPad* pad, GstBuffer* buffer, SShown& shown)
{
    shown.segmentEvent = EventPtr(gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0));
    if (!shown.segmentEvent || !buffer || !GST_BUFFER_PTS_IS_VALID(buffer))
        return false;
    gst_event_parse_segment(shown.segmentEvent.get(), &shown.segment);
    if (shown.segment->format != GST_FORMAT_TIME || shown.segment->rate <= 0)
        return false;
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    shown.end = pts + (GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : kUnknownPictureDuration);
    shown.from = streamTimeOf(shown.segment, pts);
    shown.until = streamTimeOf(shown.segment, shown.end);
    return true;
}

GstPadProbeReturn onDecoderInput(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto* watch = static_cast<SWatch*>(data);
    if (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
            GstCaps* caps = nullptr;
            gst_event_parse_caps(event, &caps);
            watch->lengthSize = lengthSizeOf(caps, watch->codec);
        }
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    SShown shown;
    if (!buffer || !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT) || !shownSpan(pad, buffer, shown))
        return GST_PAD_PROBE_OK;
    const GstClockTime dropBefore = watch->watch->DropsBefore();
    const bool shownBefore = shown.end <= shown.segment->start ||
                             (GST_CLOCK_TIME_IS_VALID(dropBefore) && shown.until <= dropBefore);
    if (!shownBefore)
        return GST_PAD_PROBE_OK;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return GST_PAD_PROBE_OK;
    const bool unneeded = IsNonReferencePicture(
        QByteArray::fromRawData(reinterpret_cast<const char*>(map.data), qsizetype(map.size)), watch->codec,
        watch->lengthSize);
    gst_buffer_unmap(buffer, &map);
    return unneeded ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

// What the demuxer has read, where its pictures enter the decoder's chain.
GstPadProbeReturn onDemuxed(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    CDecoderWatch& watch = **static_cast<std::shared_ptr<CDecoderWatch>*>(data);
    if (info->type & GST_PAD_PROBE_TYPE_EVENT_FLUSH) {
        if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_FLUSH_STOP)
            watch.Flushed();
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    SShown shown;
    if (!shownSpan(pad, buffer, shown) || !GST_CLOCK_TIME_IS_VALID(shown.from))
        return GST_PAD_PROBE_OK;
    // Without a duration the picture is known to start there, no more.
    const GstClockTime until = GST_BUFFER_DURATION_IS_VALID(buffer) ? shown.until : shown.from + 1;
    watch.Saw(shown.from, until, !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT));
    return GST_PAD_PROBE_OK;
}

// Pictures decoded on the way to a later one are not shown: they need not
// be converted and drawn either.
GstPadProbeReturn onDecoderOutput(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    const auto& watch = *static_cast<const std::shared_ptr<CDecoderWatch>*>(data);
    const GstClockTime dropBefore = watch->DropsBefore();
    SShown shown;
    if (!GST_CLOCK_TIME_IS_VALID(dropBefore) || !shownSpan(pad, GST_PAD_PROBE_INFO_BUFFER(info), shown))
        return GST_PAD_PROBE_OK;
    return shown.until <= dropBefore ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

} // namespace

// Length-prefixed: [00 00 00 0c][41 9a ...] ...; start codes: 00 00 01 41 9a ...
bool IsNonReferencePicture(const QByteArray& accessUnit, ECodec codec, int lengthSize)
{
    const auto* data = reinterpret_cast<const uchar*>(accessUnit.constData());
    const qsizetype size = accessUnit.size();
    bool sawSlice = false;
    auto visit = [&](const uchar* nal, qsizetype nalSize) {
        const int reference = sliceIsReference(nal, nalSize, codec);
        sawSlice = sawSlice || reference >= 0;
        return reference != 1;
    };
    if (lengthSize > 0) {
        if (lengthSize > 4)
            return false;
        qsizetype i = 0;
        while (i < size) {
            if (size - i < lengthSize)
                return false;
            qsizetype length = 0;
            for (int b = 0; b < lengthSize; ++b)
                length = (length << 8) | data[i + b];
            i += lengthSize;
            if (length <= 0 || length > size - i || !visit(data + i, length))
                return false;
            i += length;
        }
        return sawSlice;
    }
    // Start codes: each NAL unit begins after 00 00 01.
    for (qsizetype i = 0; i + 3 <= size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        const qsizetype start = i + 3;
        qsizetype end = start;
        while (end + 3 <= size && !(data[end] == 0 && data[end + 1] == 0 && (data[end + 2] == 1 || data[end + 2] == 0)))
            ++end;
        if (end + 3 > size)
            end = size;
        if (!visit(data + start, end - start))
            return false;
        i = end - 1;
    }
    return sawSlice;
}

bool CDecoderWatch::NoKeyFrameAfter(GstClockTime from, GstClockTime to) const
{
    if (!GST_CLOCK_TIME_IS_VALID(from) || !GST_CLOCK_TIME_IS_VALID(to) || to <= from)
        return false;
    std::lock_guard lock(m_mutex);
    auto stretch = m_read.upper_bound(from);
    if (stretch == m_read.begin())
        return false;
    --stretch;
    if (stretch->second <= to)
        return false;
    const auto key = m_keyFrames.upper_bound(from);
    return key == m_keyFrames.end() || *key > to;
}

// Every picture after a key frame in decoding order is shown after the
// pictures decoded before that key frame: once a picture shown from `from`
// passed, so did every key frame shown before it (and none starts while it
// is shown). The stretch from the first key frame since the flush to the end
// of the latest picture is therefore read in full.
void CDecoderWatch::Saw(GstClockTime from, GstClockTime until, bool keyFrame)
{
    std::lock_guard lock(m_mutex);
    if (keyFrame) {
        m_keyFrames.insert(from);
        if (!GST_CLOCK_TIME_IS_VALID(m_runStart))
            m_runStart = from;
    }
    if (!GST_CLOCK_TIME_IS_VALID(m_runStart) || until <= m_runStart)
        return;
    // Merge [m_runStart, until) into the stretches read.
    GstClockTime start = m_runStart;
    GstClockTime end = until;
    auto it = m_read.upper_bound(start);
    if (it != m_read.begin() && std::prev(it)->second >= start)
        --it;
    while (it != m_read.end() && it->first <= end) {
        start = std::min(start, it->first);
        end = std::max(end, it->second);
        it = m_read.erase(it);
    }
    m_read.emplace(start, end);
}

void CDecoderWatch::Flushed()
{
    {
        std::lock_guard lock(m_mutex);
        m_runStart = GST_CLOCK_TIME_NONE;
    }
    m_dropBefore = GST_CLOCK_TIME_NONE;
}

std::shared_ptr<CDecoderWatch> SkipUnneededPicturesBefore(GstElement* first, GstElement* decoder, ECodec codec)
{
    PadRef entry(gst_element_get_static_pad(first, "sink"));
    PadRef input(gst_element_get_static_pad(decoder, "sink"));
    PadRef output(gst_element_get_static_pad(decoder, "src"));
    if (!entry || !input || !output)
        return {};
    auto shared = std::make_shared<CDecoderWatch>();
    const auto holder = [&shared] { return new std::shared_ptr<CDecoderWatch>(shared); };
    const GDestroyNotify release = [](gpointer w) { delete static_cast<std::shared_ptr<CDecoderWatch>*>(w); };
    gst_pad_add_probe(entry.get(), GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      &onDemuxed, holder(), release);
    gst_pad_add_probe(input.get(), GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      &onDecoderInput, new SWatch{codec, {4}, shared},
                      [](gpointer w) { delete static_cast<SWatch*>(w); });
    gst_pad_add_probe(output.get(), GST_PAD_PROBE_TYPE_BUFFER, &onDecoderOutput, holder(), release);
    return shared;
}

} // namespace wendax
