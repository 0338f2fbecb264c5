#pragma once
// Recordings for the engine tests, made once per build tree with the real
// ffmpeg: each container and codec a camera writes.

#include <QImage>
#include <QString>
#include <QStringList>

namespace wendax::test {

struct SEngineMedia {
    QString folder;
    QString h264AacMov;  // H.264 + AAC in MOV (4 s, 320x240, 25 fps testsrc)
    QString h264AacMp4;  // the same in MP4
    QString mjpegPcmMov; // MJPEG + 16-bit PCM in MOV
    QString h264AacTs;   // H.264 + AAC in MPEG-TS
    QString mpeg4Ac3Avi; // MPEG-4 Visual + AC-3 in AVI
    QString h264Mp4NoSound;
    QString notMedia;    // bytes that no demuxer takes
};

// Generated on first use; the test fails when ffmpeg cannot make the files.
const SEngineMedia& EngineMedia();

// The frame ffmpeg decodes from `video` at `seconds`, as RGB32.
QImage FfmpegFrame(const QString& video, double seconds);

// Mean absolute difference of the colour channels of two images of one size
// (255 when the sizes differ).
double MeanAbsDifference(const QImage& a, const QImage& b);

// Runs a program with arguments and private settings folders (as every child
// of the tests gets); true when it exits with 0. `out` gets stdout.
bool RunProgram(const QString& program, const QStringList& args, QByteArray* out = nullptr, int timeoutMs = 60000);

} // namespace wendax::test
