/*
 * Compares recordings by the GStreamer caps of their streams and names their codecs for the user.
 * ClipJoinProblem holds each recording against the first and wraps the reason formatDifference
 * gives in a sentence with both file names. CodecsOutsideMp4 asks the pad templates of the two
 * muxers instead. An empty string or list means nothing stands in the way.
 */
#include "engine/export/clip_formats.h"

#include "engine/export/clip_export_support.h"

#include <QFileInfo>
#include <string_view>
#include <utility>

namespace wendax {

namespace {

// What tells two recordings' video or sound apart for a muxer that writes
// one description of each track: the codec, the picture size, the sound's
// rate and channels, and the codec's own headers (H.264 and HEVC parameter
// sets). Empty when they are the same.
QString formatDifference(GstCaps* a, GstCaps* b)
{
    // Two null caps count as the same; null against a stream is a difference.
    if (!a || !b || gst_caps_is_empty(a) || gst_caps_is_empty(b))
        return a == b ? QString() : ClipExport::tr("one has no such stream");
    const GstStructure* sa = gst_caps_get_structure(a, 0);
    const GstStructure* sb = gst_caps_get_structure(b, 0);
    const QString na = ClipCodecName(a);
    const QString nb = ClipCodecName(b);
    if (na != nb)
        return ClipExport::tr("%1 against %2").arg(na, nb);
    // A field the caps lack leaves its 0, so sound passes the size check as 0x0 on both sides, and
    // video without a rate passes the next one.
    int wa = 0, ha = 0, wb = 0, hb = 0;
    gst_structure_get_int(sa, "width", &wa);
    gst_structure_get_int(sa, "height", &ha);
    gst_structure_get_int(sb, "width", &wb);
    gst_structure_get_int(sb, "height", &hb);
    if (wa != wb || ha != hb)
        return ClipExport::tr("%1x%2 against %3x%4").arg(wa).arg(ha).arg(wb).arg(hb);
    // The rate is told before the channels: 48000 against 44100 returns "48000 Hz against 44100
    // Hz" and the channels are not looked at.
    for (const char* field : {"rate", "channels"}) {
        int va = 0, vb = 0;
        gst_structure_get_int(sa, field, &va);
        gst_structure_get_int(sb, field, &vb);
        if (va != vb)
            return field == std::string_view("rate") ? ClipExport::tr("%1 Hz against %2 Hz").arg(va).arg(vb)
                                                     : ClipExport::tr("%1 against %2 sound channels").arg(va).arg(vb);
    }
    const GValue* ca = gst_structure_get_value(sa, "codec_data");
    const GValue* cb = gst_structure_get_value(sb, "codec_data");
    // Headers on one side only are a difference, on neither side none. The first test also ensures
    // cb is set whenever ca is compared with it.
    if ((ca == nullptr) != (cb == nullptr) || (ca && gst_value_compare(ca, cb) != GST_VALUE_EQUAL))
        return ClipExport::tr("%1 with other encoder settings").arg(na);
    return {};
}

} // namespace

bool CapsAre(GstCaps* caps, const char* mediaType)
{
    return caps && gst_caps_get_size(caps) > 0
           && g_str_equal(gst_structure_get_name(gst_caps_get_structure(caps, 0)), mediaType);
}

QString ClipCodecName(GstCaps* caps)
{
    // Needs caps with at least one structure; unlike CapsAre, nothing is checked here.
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    const char* name = gst_structure_get_name(s);
    int version = 0;
    gst_structure_get_int(s, "mpegversion", &version);
    static const std::pair<const char*, const char*> names[] = {
        {"video/x-h264", "H.264"}, {"video/x-h265", "HEVC"}, {"image/jpeg", "MJPEG"}, {"audio/x-raw", "PCM"}, {"audio/x-ac3", "AC-3"}};
    for (const auto& [media, shownName] : names) {
        if (g_str_equal(name, media))
            return QString::fromLatin1(shownName);
    }
    if (g_str_equal(name, "video/mpeg"))
        return QStringLiteral("MPEG-%1 video").arg(version);
    // Only version 1 is MP3; any other, or none given (0), is named AAC.
    if (g_str_equal(name, "audio/mpeg"))
        return version == 1 ? QStringLiteral("MP3") : QStringLiteral("AAC");
    return QString::fromUtf8(name);
}

bool OnlyQuickTimeCarries(const char* kind, GstCaps* caps)
{
    // False also for a stream that neither muxer takes, so an empty list from CodecsOutsideMp4
    // does not prove that MP4 carries everything.
    return PadTemplateTakes("qtmux", kind, caps) && !PadTemplateTakes("mp4mux", kind, caps);
}

QStringList CodecsOutsideMp4(GstCaps* video, GstCaps* audio)
{
    QStringList codecs;
    if (video && OnlyQuickTimeCarries("video", video))
        codecs << ClipCodecName(video);
    if (audio && OnlyQuickTimeCarries("audio", audio))
        codecs << ClipCodecName(audio);
    return codecs;
}

QString ClipJoinProblem(const std::vector<SClipFormat>& formats)
{
    // Starts at the second recording, so a list of none or one has no problem. The first mismatch
    // ends the search.
    for (std::size_t i = 1; i < formats.size(); ++i) {
        const SClipFormat& first = formats.front();
        const SClipFormat& format = formats[i];
        QString difference = formatDifference(first.video.get(), format.video.get());
        // Sound is compared only when the video agrees and both recordings have some.
        if (difference.isEmpty() && first.audio && format.audio)
            difference = formatDifference(first.audio.get(), format.audio.get());
        if (!difference.isEmpty())
            return ClipExport::tr("%1 and %2 cannot be joined into one clip: %3. A clip joins recordings of one format; export them one by one")
                .arg(QFileInfo(first.path).fileName(), QFileInfo(format.path).fileName(), difference);
    }
    return {};
}

} // namespace wendax
