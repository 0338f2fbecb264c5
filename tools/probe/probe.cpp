#include "probe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace wendax::probe {

namespace {

// What the libraries logged at error level while a probe ran: the text
// ffprobe -v error would have printed.
std::mutex g_logMutex;
std::string g_log;
bool g_capturing = false;

void captureLog(void* context, int level, const char* format, va_list args)
{
    if (level > AV_LOG_ERROR)
        return;
    char line[2048];
    int printPrefix = 1;
    va_list copy;
    va_copy(copy, args);
    av_log_format_line2(context, level, format, copy, line, sizeof line, &printPrefix);
    va_end(copy);
    const std::lock_guard lock(g_logMutex);
    if (g_capturing)
        g_log += line;
}

void startCapture()
{
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_ERROR);
        av_log_set_callback(&captureLog);
    });
    const std::lock_guard lock(g_logMutex);
    g_log.clear();
    g_capturing = true;
}

std::string endCapture()
{
    const std::lock_guard lock(g_logMutex);
    g_capturing = false;
    return std::move(g_log);
}

// ffprobe's report of a failed step: "<name>: <error text>".
void logError(const std::string& source, int error)
{
    char text[256];
    if (av_strerror(error, text, sizeof text) < 0)
        std::snprintf(text, sizeof text, "%s", std::strerror(AVUNERROR(error)));
    av_log(nullptr, AV_LOG_ERROR, "%s: %s\n", source.c_str(), text);
}

struct SFormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct SCodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct SFrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct SPacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SScaleFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, SFormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, SCodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, SFrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, SPacketFree>;

// A decoder of the stream for its thumbnail alone, apart from the one the
// verdict opened as ffprobe does: the picture is split across every core
// (slices, or the rows of an HEVC picture), which takes a 4K key frame in
// half the time or less; frame threads would first read and decode several
// pictures.
CodecPtr thumbnailDecoder(const AVStream& stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    CodecPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream.codecpar) < 0)
        return nullptr;
    decoder->pkt_timebase = stream.time_base;
    decoder->thread_count = 0; // one per core
    decoder->thread_type = FF_THREAD_SLICE;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return nullptr;
    return decoder;
}

// The picture the camera stored with the recording (a small JPEG, shown as
// an attached picture), decoded; null when there is none.
FramePtr cameraPicture(const AVFormatContext& format)
{
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const AVStream& stream = *format.streams[i];
        if (!(stream.disposition & AV_DISPOSITION_ATTACHED_PIC) || stream.attached_pic.size <= 0)
            continue;
        const CodecPtr decoder = thumbnailDecoder(stream);
        FramePtr frame(av_frame_alloc());
        if (!decoder || !frame || avcodec_send_packet(decoder.get(), &stream.attached_pic) < 0)
            continue;
        avcodec_send_packet(decoder.get(), nullptr);
        if (avcodec_receive_frame(decoder.get(), frame.get()) == 0)
            return frame;
    }
    return nullptr;
}

// The first picture of the video stream, decoded.
FramePtr firstFrame(AVFormatContext* format, int stream, AVCodecContext* decoder)
{
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame)
        return nullptr;
    constexpr int kMaxPackets = 4096; // a file whose first picture never decodes
    for (int n = 0; n < kMaxPackets; ++n) {
        const int read = av_read_frame(format, packet.get());
        if (read < 0)
            break;
        if (packet->stream_index == stream) {
            const int sent = avcodec_send_packet(decoder, packet.get());
            av_packet_unref(packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN))
                continue;
            if (avcodec_receive_frame(decoder, frame.get()) == 0)
                return frame;
        } else {
            av_packet_unref(packet.get());
        }
    }
    avcodec_send_packet(decoder, nullptr); // drain what the decoder still holds
    if (avcodec_receive_frame(decoder, frame.get()) == 0)
        return frame;
    return nullptr;
}

// The picture scaled to width x height, as a JPEG in `path`.
bool writeJpeg(const AVFrame& picture, const std::string& path, int width, int height)
{
    if (picture.width <= 0 || picture.height <= 0)
        return false;
    const std::unique_ptr<SwsContext, SScaleFree> scale(
        sws_getContext(picture.width, picture.height, AVPixelFormat(picture.format), width, height,
                       AV_PIX_FMT_YUVJ420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
    FramePtr scaled(av_frame_alloc());
    if (!scale || !scaled)
        return false;
    scaled->format = AV_PIX_FMT_YUVJ420P;
    scaled->width = width;
    scaled->height = height;
    if (av_frame_get_buffer(scaled.get(), 0) < 0
        || sws_scale(scale.get(), picture.data, picture.linesize, 0, picture.height, scaled->data, scaled->linesize) <= 0)
        return false;

    const AVCodec* jpeg = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    CodecPtr encoder(jpeg ? avcodec_alloc_context3(jpeg) : nullptr);
    if (!encoder)
        return false;
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
    encoder->time_base = AVRational{1, 25};
    encoder->flags |= AV_CODEC_FLAG_QSCALE;
    encoder->global_quality = FF_QP2LAMBDA * 3;
    scaled->quality = encoder->global_quality;
    PacketPtr packet(av_packet_alloc());
    if (!packet || avcodec_open2(encoder.get(), jpeg, nullptr) < 0 || avcodec_send_frame(encoder.get(), scaled.get()) < 0
        || avcodec_send_frame(encoder.get(), nullptr) < 0 || avcodec_receive_packet(encoder.get(), packet.get()) < 0)
        return false;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool ok = std::fwrite(packet->data, 1, std::size_t(packet->size), out) == std::size_t(packet->size);
    return std::fclose(out) == 0 && ok;
}

// Whether the opened file lists a video stream (a cover picture is none).
bool hasVideo(const AVFormatContext& format)
{
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const AVStream* stream = format.streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return true;
    }
    return false;
}

} // namespace

EVerdict ProbeFile(const std::string& path, const std::string& thumbnail, int width, int height, bool* thumbnailWritten)
{
    *thumbnailWritten = false;
    // "file:" keeps a name that looks like an option or a protocol a plain file.
    const std::string source = "file:" + path;
    startCapture();

    // The steps of ffprobe's open_input_file, with its options.
    AVFormatContext* opened = nullptr;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "scan_all_pmts", "1", AV_DICT_DONT_OVERWRITE);
    int error = avformat_open_input(&opened, source.c_str(), nullptr, &options);
    av_dict_free(&options);
    FormatPtr format(opened);
    std::vector<CodecPtr> decoders;
    bool gaveUp = false; // ffprobe ends here without listing anything
    if (error < 0) {
        logError(source, error);
    } else if ((error = avformat_find_stream_info(format.get(), nullptr)) < 0) {
        logError(source, error);
    } else {
        decoders.resize(format->nb_streams);
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVStream* stream = format->streams[i];
            if (stream->codecpar->codec_id == AV_CODEC_ID_PROBE)
                continue;
            const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
            if (!codec)
                continue;
            CodecPtr decoder(avcodec_alloc_context3(codec));
            gaveUp = !decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0;
            if (gaveUp)
                break;
            decoder->pkt_timebase = stream->time_base;
            gaveUp = avcodec_open2(decoder.get(), codec, nullptr) < 0;
            if (gaveUp)
                break; // ffprobe gives up here, after a warning only
            decoders[i] = std::move(decoder);
        }
    }
    std::string log = endCapture();

    // The file's name is cut out of the messages (cmd.sh does the same), so
    // a name holding the word cannot mark the file by itself.
    for (std::size_t at = log.find(source); at != std::string::npos; at = log.find(source, at))
        log.replace(at, source.size(), "<video>");
    if (log.find("Invalid") != std::string::npos)
        return EVerdict::Broken;
    // A recording is something to watch: a container that opens but lists no
    // video (its index, moov, overwritten with other data) is damaged too,
    // though the demuxer has nothing to complain about. cmd.sh says the same.
    // (Where ffprobe gives up it lists nothing, and cmd.sh cannot tell.)
    if (error < 0 || gaveUp)
        return EVerdict::Fine;
    if (!hasVideo(*format))
        return EVerdict::NoVideo;

    // The picture is the camera's own where it stored one, else the first
    // frame (what the decoders logged from here on is no longer the verdict's).
    if (!thumbnail.empty()) {
        FramePtr frame = cameraPicture(*format);
        const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (!frame && stream >= 0 && decoders[std::size_t(stream)]) {
            if (const CodecPtr decoder = thumbnailDecoder(*format->streams[stream]))
                frame = firstFrame(format.get(), stream, decoder.get());
        }
        if (frame)
            *thumbnailWritten = writeJpeg(*frame, thumbnail, width, height);
    }
    return EVerdict::Fine;
}

} // namespace wendax::probe
