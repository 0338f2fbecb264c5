#pragma once
// Faster exact seeks: a decoder starts at the key frame before the target and
// decodes every picture on the way, although none of them is shown. Pictures
// that no other picture refers to (most B-frames) need not be decoded at all,
// as long as they lie well before the target. This drops them before the
// decoder, for H.264 and HEVC, from the NAL unit headers of each picture.

#include "engine/gst_support.h"

#include <QByteArray>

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

// Watches the input of `decoder` (h264/h265 in "avc"/"hvc1"/"hev1" or byte-
// stream form, whole access units) and drops the non-reference pictures that
// are shown only before the segment's start (their time plus duration ends
// there): nothing refers to them and the seek's target does not show them.
void SkipUnneededPicturesBefore(GstElement* decoder, ECodec codec);

} // namespace wendax
