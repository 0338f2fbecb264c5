#pragma once
// Faster exact seeks: a decoder starts at the key frame before the target and
// decodes every picture on the way, although none of them is shown. Pictures
// that no other picture refers to (most B-frames) need not be decoded at all,
// as long as they lie well before the target. This drops them before the
// decoder, for H.264 and HEVC, from the NAL unit headers of each picture,
// and keeps track of where the key frames lie, so that a seek forward from a
// still picture can decode on from it (video_engine_decode_on.cpp).

#include "engine/gst_support.h"

#include <QByteArray>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace wendax {

enum class ECodec { H264, Hevc };

// True when every coded slice of the access unit is one no other picture
// refers to (H.264: nal_ref_idc 0; HEVC: a sub-layer non-reference type).
// `lengthSize` is the size of the NAL length prefix (1 to 4), 0 for start
// codes. An access unit without a slice, or that cannot be read, is false.
bool IsNonReferencePicture(const QByteArray& accessUnit, ECodec codec, int lengthSize);

// How long a picture whose buffer carries no duration is taken to be shown:
// long, so that no picture that may hold the target is dropped (a parking
// time-lapse shows one picture a second).
inline constexpr GstClockTime kUnknownPictureDuration = GST_SECOND;

// What a decoder's input has shown of the recording, and the time before
// which the decoder drops what it would show. All times are stream times.
// Safe from any thread.
class CDecoderWatch {
public:
    // True when every picture shown from `from` to `to` has passed the
    // decoder's input and none in (from, to] is a key frame: decoding on
    // from the picture at `from` reaches `to` sooner than a seek, which
    // starts at the key frame before `from` or at it.
    bool NoKeyFrameAfter(GstClockTime from, GstClockTime to) const;
    // Until the next flush, the pictures shown only before `until` are not
    // decoded where nothing refers to them and never leave the decoder.
    void DropBefore(GstClockTime until) { m_dropBefore = until; }
    GstClockTime DropsBefore() const { return m_dropBefore; }

    // From the probes: a picture at the input, shown from `from` until
    // `until`; a flush.
    void Saw(GstClockTime from, GstClockTime until, bool keyFrame);
    void Flushed();

private:
    mutable std::mutex m_mutex;
    // Stretches of stream time whose every picture passed (from the first
    // one's start to the end of the last one), merged; and the key frames
    // among them. Both hold across flushes: they describe the file.
    std::map<GstClockTime, GstClockTime> m_read;
    std::set<GstClockTime> m_keyFrames;
    GstClockTime m_runStart = GST_CLOCK_TIME_NONE; // the first key frame since the last flush
    std::atomic<GstClockTime> m_dropBefore{GST_CLOCK_TIME_NONE};
};

// Watches the input of `decoder` (h264/h265 in "avc"/"hvc1"/"hev1" or byte-
// stream form, whole access units) and drops the non-reference pictures that
// are shown only before the segment's start (their time plus duration ends
// there): nothing refers to them and the seek's target does not show them.
// The same goes for the watch's DropBefore time, where the decoder's output
// also drops the pictures shown before it. The watch learns the key frames
// at the input of `first`, the element of the decoder's chain the demuxer
// feeds (its queue), so that it knows as far as the demuxer has read.
std::shared_ptr<CDecoderWatch> SkipUnneededPicturesBefore(GstElement* first, GstElement* decoder, ECodec codec);

} // namespace wendax
