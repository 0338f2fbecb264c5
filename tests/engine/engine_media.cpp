#include "engine_media.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace wendax::test {

bool RunProgram(const QString& program, const QStringList& args, QByteArray* out, int timeoutMs)
{
    QProcess p;
    p.setProcessEnvironment(privateSettingsEnvironment());
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return false;
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

namespace {

QStringList testPicture()
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=320x240:rate=25:duration=4")};
}

QStringList testSound()
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:sample_rate=48000:duration=4")};
}

bool encode(const QString& out, const QStringList& codecs, bool sound)
{
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-y")};
    args << testPicture();
    if (sound)
        args << testSound();
    args << codecs << out;
    return RunProgram(QStringLiteral("ffmpeg"), args);
}

// The files' places in `folder`.
SEngineMedia mediaIn(const QString& folder)
{
    SEngineMedia m;
    m.folder = folder;
    const QDir d(folder);
    m.h264AacMov = d.filePath(QStringLiteral("20150101_120000.MOV"));
    m.h264AacMp4 = d.filePath(QStringLiteral("h264_aac.mp4"));
    m.mjpegPcmMov = d.filePath(QStringLiteral("mjpeg_pcm.mov"));
    m.h264AacTs = d.filePath(QStringLiteral("h264_aac.ts"));
    m.mpeg4Ac3Avi = d.filePath(QStringLiteral("mpeg4_ac3.avi"));
    m.h264Mp4NoSound = d.filePath(QStringLiteral("nosound.mp4"));
    m.notMedia = d.filePath(QStringLiteral("broken.mov"));
    return m;
}

bool fill(const QString& folder)
{
    const SEngineMedia m = mediaIn(folder);
    const QStringList h264{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                           QStringLiteral("yuv420p"), QStringLiteral("-g"), QStringLiteral("25"),
                           QStringLiteral("-crf"), QStringLiteral("12")};
    const QStringList aac{QStringLiteral("-c:a"), QStringLiteral("aac")};
    QFile f(m.notMedia);
    return encode(m.h264AacMov, h264 + aac, true) && encode(m.h264AacMp4, h264 + aac, true)
        && encode(m.mjpegPcmMov,
                  {QStringLiteral("-c:v"), QStringLiteral("mjpeg"), QStringLiteral("-q:v"), QStringLiteral("2"),
                   QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")},
                  true)
        && encode(m.h264AacTs, h264 + aac, true)
        && encode(m.mpeg4Ac3Avi,
                  {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("2"),
                   QStringLiteral("-c:a"), QStringLiteral("ac3")},
                  true)
        && encode(m.h264Mp4NoSound, h264, false) && f.open(QIODevice::WriteOnly) && f.write(QByteArray(4096, 'x')) == 4096;
}

} // namespace

const SEngineMedia& EngineMedia()
{
    // Made once per build tree: CTest runs every test in a process of its own.
    static const SEngineMedia media = mediaIn(buildTreeFolder(QStringLiteral("engine-media-1"), fill));
    return media;
}

void MakeCountedVideo(const QString& path, const QStringList& args, int seconds)
{
    // Limited-range luma: 16 is black; steps of 8 (frames) and 20 (seconds)
    // stay apart through the encoder and the conversion to RGB.
    const QString picture = QStringLiteral("nullsrc=size=320x240:rate=%1:duration=%2,"
                                           "geq=lum='if(lt(X,W/2),16+8*mod(N,%1),16+20*trunc(N/%1))':cb=128:cr=128")
                                .arg(kCountedFps)
                                .arg(seconds);
    QStringList all{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                    QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), picture,
                    QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds),
                    QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                    QStringLiteral("-g"), QString::number(kCountedFps), QStringLiteral("-sc_threshold"), QStringLiteral("0"),
                    QStringLiteral("-crf"), QStringLiteral("10"), QStringLiteral("-c:a"), QStringLiteral("aac")};
    all << args << path;
    ASSERT_TRUE(RunProgram(QStringLiteral("ffmpeg"), all)) << path.toStdString();
}

int CountedFrame(const QImage& picture)
{
    if (picture.isNull())
        return -1;
    // Below the middle: a clip's overlay draws into the upper half.
    const int y = picture.height() * 3 / 4;
    const auto level = [&](int x, int step) {
        return int(std::lround(qGray(picture.pixel(x, y)) * 219.0 / 255.0 / step));
    };
    const int frame = level(picture.width() / 4, 8);
    const int second = level(picture.width() * 3 / 4, 20);
    return frame < kCountedFps ? second * kCountedFps + frame : -1;
}

int DrawnSecond(const QImage& picture)
{
    const int y = picture.height() - std::max(4, picture.height() / 12) / 2;
    int second = 0;
    for (int c = 0; c < 8; ++c)
        second = second * 2 + (qGray(picture.pixel(picture.width() * (2 * c + 1) / 16, y)) > 128 ? 1 : 0);
    return second;
}

QImage FfmpegFrame(const QString& video, double seconds)
{
    QByteArray png;
    const QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                           QStringLiteral("-i"), video, QStringLiteral("-ss"), QString::number(seconds, 'f', 3),
                           QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                           QStringLiteral("image2pipe"), QStringLiteral("-vcodec"), QStringLiteral("png"),
                           QStringLiteral("-")};
    if (!RunProgram(QStringLiteral("ffmpeg"), args, &png))
        return {};
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

double MeanAbsDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col]))
                + std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    return sum / (3.0 * x.width() * x.height());
}

} // namespace wendax::test
