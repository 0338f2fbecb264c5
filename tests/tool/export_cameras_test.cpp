// wendax-tool export of a camera with several channels: the main camera
// alone, each camera in a file of its own, or all of them laid out in one
// picture. Every picture is told apart by its sky and read by the second
// the demo card draws into its cue strip (the second of its recording: the
// span of 4 to 8 s runs from second 4 of the first to second 1 of the
// second), on frames ffmpeg decodes.
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRect>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

namespace {

using wendax::test::ProcessResult;
using wendax::test::runProcess;
using wendax::test::runTool;

constexpr int kFrontHue = 216, kRearHue = 21, kInteriorHue = 276;

// Two recordings of 6 s by three cameras, MJPEG at 10 frames a second.
class ToolExportCameras : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_card = new QTemporaryDir;
        const ProcessResult made = runProcess(wendax::test::binDir() + QStringLiteral("/wendax-democard"),
            {QStringLiteral("--out"), s_card->path(), QStringLiteral("--drives"), QStringLiteral("1"), QStringLiteral("--videos-per-drive"),
             QStringLiteral("2"), QStringLiteral("--seconds"), QStringLiteral("6"), QStringLiteral("--size"), QStringLiteral("320x240"),
             QStringLiteral("--fps"), QStringLiteral("10"), QStringLiteral("--emergency"), QStringLiteral("0"), QStringLiteral("--broken"),
             QStringLiteral("0"), QStringLiteral("--channels"), QStringLiteral("front,rear,interior"), QStringLiteral("--quiet")});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete s_card;
        s_card = nullptr;
    }
    // The camera's files of the two recordings ("F", "R", "I").
    static QStringList files(const char* camera)
    {
        const QString rec = s_card->filePath(QStringLiteral("REC/"));
        return {rec + QStringLiteral("20261216_081500_0001%1.MOV").arg(QLatin1String(camera)),
                rec + QStringLiteral("20261216_081506_0002%1.MOV").arg(QLatin1String(camera))};
    }
    // export --from 4 --to 8 (two seconds of each recording) OUT, the front
    // files, `cameras` and `options`.
    ProcessResult exportClip(const QString& name, const QStringList& options, const QStringList& cameras)
    {
        return runTool(QStringList{QStringLiteral("export"), QStringLiteral("--from"), QStringLiteral("4"), QStringLiteral("--to"),
                                   QStringLiteral("8")}
                       + options + QStringList{out.filePath(name)} + files("F") + cameras);
    }

    QTemporaryDir out;
    static QTemporaryDir* s_card;
};

QTemporaryDir* ToolExportCameras::s_card = nullptr;

QJsonObject probe(const QString& file, const QString& entries)
{
    const ProcessResult r = runProcess(QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"), QStringLiteral("json"), QStringLiteral("-show_entries"),
         entries, file});
    return QJsonDocument::fromJson(r.out).object();
}

// A frame ffmpeg decoded, three bytes a pixel (the tests link no GUI library).
struct SFrame {
    int width = 0;
    int height = 0;
    QByteArray rgb;
    bool isNull() const { return rgb.isEmpty(); }
    QSize size() const { return {width, height}; }
    const uchar* at(int x, int y) const { return reinterpret_cast<const uchar*>(rgb.constData()) + (qsizetype(y) * width + x) * 3; }
    int grey(int x, int y) const { return (at(x, y)[0] * 11 + at(x, y)[1] * 16 + at(x, y)[2] * 5) / 32; }
    // The hue in degrees, as QColor::hsvHue gives it.
    int hue(int x, int y) const
    {
        const double r = at(x, y)[0], g = at(x, y)[1], b = at(x, y)[2];
        const double max = std::max({r, g, b}), min = std::min({r, g, b}), d = max - min;
        if (d <= 0)
            return -1;
        double h = max == r ? (g - b) / d : max == g ? 2 + (b - r) / d : 4 + (r - g) / d;
        h *= 60;
        return int(std::lround(h < 0 ? h + 360 : h));
    }
};

// The frame shown at `seconds` of a video, as ffmpeg decodes it.
SFrame frameAt(const QString& file, double seconds)
{
    const QJsonObject stream = probe(file, QStringLiteral("stream=width,height")).value(u"streams").toArray().at(0).toObject();
    SFrame frame{stream.value(u"width").toInt(), stream.value(u"height").toInt(), {}};
    const ProcessResult r = runProcess(QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file, QStringLiteral("-ss"), QString::number(seconds),
         QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
         QStringLiteral("rgb24"), QStringLiteral("-")});
    if (r.exitCode == 0 && frame.width > 0 && r.out.size() == qsizetype(frame.width) * frame.height * 3)
        frame.rgb = r.out;
    return frame;
}

// What a demo picture drawn into `box` of a frame shows: the hue of its sky
// and the second in its cue strip.
struct SSeen {
    int hue = -1;
    int second = -1;
};

SSeen seenIn(const SFrame& frame, const QRect& box)
{
    SSeen seen;
    if (frame.isNull())
        return seen;
    seen.hue = frame.hue(box.left() + box.width() * 3 / 4, box.top() + box.height() / 60 + 1);
    const int y = box.bottom() - std::max(4, box.height() / 12) / 2;
    seen.second = 0;
    for (int c = 0; c < 8; ++c)
        seen.second = seen.second << 1 | (frame.grey(box.left() + box.width() * (2 * c + 1) / 16, y) > 128);
    return seen;
}

double duration(const QString& file)
{
    return probe(file, QStringLiteral("format=duration")).value(u"format").toObject().value(u"duration").toString().toDouble();
}

} // namespace

// Each camera in a file of its own, every one of them the span across the
// recordings' boundary; the side files go with the recordings' own.
TEST_F(ToolExportCameras, EachCameraInAFileOfItsOwn)
{
    const ProcessResult r = exportClip(QStringLiteral("each.mov"), {QStringLiteral("--cameras"), QStringLiteral("each")},
                                       QStringList{QStringLiteral("--rear")} + files("R") + QStringList{QStringLiteral("--interior")} + files("I"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject written = QJsonDocument::fromJson(r.out).object();
    const QJsonObject cameras = written.value(u"cameras").toObject();
    EXPECT_EQ(written.value(u"video").toString(), out.filePath(QStringLiteral("each.mov")));
    EXPECT_EQ(cameras.value(u"rear").toString(), out.filePath(QStringLiteral("each_rear.mov")));
    EXPECT_EQ(cameras.value(u"interior").toString(), out.filePath(QStringLiteral("each_interior.mov")));
    const struct {
        QString file;
        int hue;
    } videos[] = {{written.value(u"video").toString(), kFrontHue},
                  {cameras.value(u"rear").toString(), kRearHue},
                  {cameras.value(u"interior").toString(), kInteriorHue}};
    for (const auto& v : videos) {
        SCOPED_TRACE(v.file.toStdString());
        EXPECT_NEAR(duration(v.file), 4.0, 0.15);
        const QRect whole(0, 0, 320, 240);
        for (const auto& [at, second] : {std::pair{0.05, 4}, {1.55, 5}, {2.55, 0}, {3.85, 1}}) {
            const SSeen seen = seenIn(frameAt(v.file, at), whole);
            EXPECT_NEAR(seen.hue, v.hue, 15) << at;
            EXPECT_EQ(seen.second, second) << at;
        }
    }
    EXPECT_TRUE(QFileInfo::exists(written.value(u"nmea").toString()));
    EXPECT_FALSE(QFileInfo::exists(out.filePath(QStringLiteral("each_rear.NMEA"))));
}

// One picture: the chosen main camera filling it, the others inset in its
// corner or beside it, all at the same second.
TEST_F(ToolExportCameras, LaidOutInOnePicture)
{
    const QStringList others = QStringList{QStringLiteral("--rear")} + files("R") + QStringList{QStringLiteral("--interior")} + files("I");
    ProcessResult r = exportClip(QStringLiteral("inset.mp4"), {QStringLiteral("--cameras"), QStringLiteral("inset"), QStringLiteral("--main"),
                                                               QStringLiteral("rear")}, others);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString inset = out.filePath(QStringLiteral("inset.mp4"));
    EXPECT_EQ(QJsonDocument::fromJson(r.out).object().value(u"video").toString(), inset) << "encoded anew: MP4 as asked";
    EXPECT_NEAR(duration(inset), 4.0, 0.15);
    const QRect main(0, 0, 320, 240), corner(240, 180, 80, 60), above(240, 120, 80, 60);
    for (const auto& [at, second] : {std::pair{0.05, 4}, {2.55, 0}, {3.85, 1}}) {
        SCOPED_TRACE(at);
        const SFrame frame = frameAt(inset, at);
        ASSERT_EQ(frame.size(), QSize(320, 240));
        EXPECT_NEAR(seenIn(frame, main).hue, kRearHue, 15);
        EXPECT_NEAR(seenIn(frame, corner).hue, kFrontHue, 15);
        EXPECT_NEAR(seenIn(frame, above).hue, kInteriorHue, 15);
        EXPECT_EQ(seenIn(frame, corner).second, second);
        EXPECT_EQ(seenIn(frame, above).second, second);
    }

    r = exportClip(QStringLiteral("side.mp4"), {QStringLiteral("--cameras"), QStringLiteral("side")}, QStringList{QStringLiteral("--rear")} + files("R"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString side = out.filePath(QStringLiteral("side.mp4"));
    for (const auto& [at, second] : {std::pair{0.05, 4}, {2.55, 0}, {3.85, 1}}) {
        SCOPED_TRACE(at);
        const SFrame frame = frameAt(side, at);
        ASSERT_EQ(frame.size(), QSize(640, 240));
        const SSeen left = seenIn(frame, QRect(0, 0, 320, 240)), right = seenIn(frame, QRect(320, 0, 320, 240));
        EXPECT_NEAR(left.hue, kFrontHue, 15);
        EXPECT_NEAR(right.hue, kRearHue, 15);
        EXPECT_EQ(left.second, second);
        EXPECT_EQ(right.second, second);
    }
}

// The main camera alone is a copy of its files, like the recordings' own;
// each of them is opened once (the export's trace tells each open), the
// recordings' own not at all.
TEST_F(ToolExportCameras, TheMainCameraAlone)
{
    QProcessEnvironment env = wendax::test::privateSettingsEnvironment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("wendax.engine.export.debug=true"));
    const ProcessResult r = runProcess(wendax::test::binDir() + QStringLiteral("/wendax-tool"),
        QStringList{QStringLiteral("export"), QStringLiteral("--from"), QStringLiteral("4"), QStringLiteral("--to"), QStringLiteral("8"),
                    QStringLiteral("--main"), QStringLiteral("rear"), out.filePath(QStringLiteral("rear.mov"))}
            + files("F") + QStringList{QStringLiteral("--rear")} + files("R"),
        60000, env);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const QString& file : files("R"))
        EXPECT_EQ(r.err.count("clip export opens " + QFile::encodeName(file) + '\n'), 1) << file.toStdString();
    for (const QString& file : files("F"))
        EXPECT_EQ(r.err.count("clip export opens " + QFile::encodeName(file) + '\n'), 0) << file.toStdString();
    const QString clip = out.filePath(QStringLiteral("rear.mov"));
    const QJsonArray streams = probe(clip, QStringLiteral("stream=codec_name")).value(u"streams").toArray();
    EXPECT_EQ(streams.at(0).toObject().value(u"codec_name").toString(), QStringLiteral("mjpeg")) << "copied as recorded";
    for (const auto& [at, second] : {std::pair{0.05, 4}, {3.85, 1}}) {
        const SSeen seen = seenIn(frameAt(clip, at), QRect(0, 0, 320, 240));
        EXPECT_NEAR(seen.hue, kRearHue, 15) << at;
        EXPECT_EQ(seen.second, second) << at;
    }
}

TEST_F(ToolExportCameras, ChoicesThatDoNotReadAndMissingFiles)
{
    const struct {
        const char* name;
        QStringList options;
        QStringList cameras;
    } usage[] = {
        {"an unknown choice", {QStringLiteral("--cameras"), QStringLiteral("all")}, {}},
        {"a main camera not given", {QStringLiteral("--main"), QStringLiteral("interior")}, QStringList{QStringLiteral("--rear")} + files("R")},
        {"one file short", {QStringLiteral("--cameras"), QStringLiteral("each")}, {QStringLiteral("--rear"), files("R").first()}},
    };
    for (const auto& c : usage) {
        const ProcessResult r = exportClip(QStringLiteral("clip.mov"), c.options, c.cameras);
        EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err.toStdString();
    }
    // A camera's file that is not there: refused before anything is written.
    const ProcessResult r = exportClip(QStringLiteral("clip.mov"), {QStringLiteral("--cameras"), QStringLiteral("each")},
                                       {QStringLiteral("--rear"), files("R").first(), out.filePath(QStringLiteral("gone.MOV"))});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("rear")) << r.err.toStdString();
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}
