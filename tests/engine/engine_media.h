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

// Writes a recording of `seconds` at 25 frames a second, 320x240, each
// frame showing its own number: the left half's grey is its number within
// its second, the right half's the second. H.264 with B-frames and a key
// frame at each whole second, AAC sound; the container follows the name's
// suffix, `args` go before the name. Fails the test when ffmpeg cannot.
void MakeCountedVideo(const QString& path, const QStringList& args = {}, int seconds = 10);
inline constexpr int kCountedFps = 25;
// The number of the frame a picture of such a recording shows (from 0);
// -1 for a picture of something else.
int CountedFrame(const QImage& picture);

// The second the demo card's strip along the bottom of a picture gives:
// eight cells, white = 1, most significant first.
int DrawnSecond(const QImage& picture);

// The frame ffmpeg decodes from `video` at `seconds`, as RGB32.
QImage FfmpegFrame(const QString& video, double seconds);

// Mean absolute difference of the colour channels of two images of one size
// (255 when the sizes differ).
double MeanAbsDifference(const QImage& a, const QImage& b);

// Runs a program with arguments and private settings folders (as every child
// of the tests gets); true when it exits with 0. `out` gets stdout.
bool RunProgram(const QString& program, const QStringList& args, QByteArray* out = nullptr, int timeoutMs = 60000);

} // namespace wendax::test
