/*
 * Sends video files through CProbeWorker and checks the verdict and the thumbnail that come back.
 * The fixture first points the program lookup and the temporary folder at test locations, which
 * has to happen before a worker is made. Each test then produces its inputs with the demo card
 * tool, with ffmpeg or by hand, and passes them to Probe one after the other. Two helpers read a
 * written picture back, one for its size and one for its colour. The last test replaces the worker
 * program with a script that speaks the same pipe protocol, to control when it dies or stalls.
 */
#include "core/files/folders.h"
#include "core/scan/probe_worker.h"
#include "core/scan/video_tools.h"

#include "core/mp4_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QSize>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

using namespace wendax;

namespace {

class ProbeWorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramFolderOverride(test::binDir());
        SetTempFolderBase(m_temp.path());
    }
    // Runs even when a test stops at a failed ASSERT, so the timeout that one test changes cannot
    // reach the next one. The temporary folder base is reset while m_temp still exists, because
    // the member is destroyed only after this.
    void TearDown() override
    {
        SetExternalToolTimeout(0);
        SetProgramFolderOverride({});
        SetTempFolderBase({});
    }
    QTemporaryDir m_temp;
};

// The size of a JPEG's picture, from its start-of-frame segment.
QSize jpegSize(const QByteArray& jpeg)
{
    // Starts behind the two-byte start-of-image marker. The bound keeps reads up to i + 8 inside
    // the data, the last byte of the width.
    for (qsizetype i = 2; i + 9 < jpeg.size();) {
        // Every segment begins with 0xFF. Anything else means the walk lost its place, and the
        // invalid size returned then never equals the expected 80 by 60.
        if (uchar(jpeg[i]) != 0xFF)
            return {};
        const uchar marker = uchar(jpeg[i + 1]);
        const int length = uchar(jpeg[i + 2]) << 8 | uchar(jpeg[i + 3]);
        // The height is stored before the width, the reverse of QSize's order: bytes 00 3C 00 50
        // from i + 5 on give 80 wide and 60 high.
        if (marker >= 0xC0 && marker <= 0xC3)
            return {uchar(jpeg[i + 7]) << 8 | uchar(jpeg[i + 8]), uchar(jpeg[i + 5]) << 8 | uchar(jpeg[i + 6])};
        // The stored length counts its own two bytes but not the two marker bytes. A first segment
        // of length 16 therefore moves i from 2 to 20.
        i += 2 + length;
    }
    return {};
}

} // namespace

// The worker must mark exactly the files cmd.sh marks: the demo card (with
// its cut-off recording), the real-world containers and files that are no
// video at all.
TEST_F(ProbeWorkerTest, GivesTheVerdictOfTheCheckerScript)
{
    const QString card = m_temp.filePath(QStringLiteral("card"));
    const test::ProcessResult made = test::runProcess(test::binDir() + QStringLiteral("/wendax-democard"),
        {QStringLiteral("--out"), card, QStringLiteral("--drives"), QStringLiteral("2"), QStringLiteral("--videos-per-drive"), QStringLiteral("2"),
         QStringLiteral("--seconds"), QStringLiteral("2"), QStringLiteral("--size"), QStringLiteral("64x48"), QStringLiteral("--fps"), QStringLiteral("1"),
         QStringLiteral("--broken"), QStringLiteral("2"), QStringLiteral("--quiet")});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    QStringList files;
    for (const QString& folder : {QStringLiteral("REC"), QStringLiteral("EMC")})
        for (const QString& name : QDir(card + u'/' + folder).entryList({QStringLiteral("*.MOV")}, QDir::Files))
            files << card + u'/' + folder + u'/' + name;
    for (const QString& name : QDir(test::realDataDir()).entryList({QStringLiteral("*.mp4"), QStringLiteral("*.MP4")}, QDir::Files))
        files << test::realDataDir() + u'/' + name;
    // A recording whose index was overwritten with random bytes: the
    // demuxer opens it without a complaint, but it holds no video.
    const QString scrambled = m_temp.filePath(QStringLiteral("scrambled.MOV"));
    // Works on a copy, so the same recording is probed both whole and scrambled.
    ASSERT_TRUE(QFile::copy(files.first(), scrambled));
    ASSERT_TRUE(test::scrambleMoovBody(scrambled, 1));
    files << scrambled;
    files << test::writeFile(m_temp.path(), QStringLiteral("empty.mov"), {})
          << test::writeFile(m_temp.path(), QStringLiteral("text.mov"), "not a video at all\n")
          << test::writeFile(m_temp.path(), QStringLiteral("Invalid -i.mov"), QByteArray(4000, '\x01'));
    // A missing folder lists as empty without an error. Four files are made by hand, so at least
    // six must have come from the card and the real data.
    ASSERT_GE(files.size(), 10);

    // One worker handles all files, so a broken file that upset it would also show in the verdicts
    // of those after it.
    CProbeWorker worker(CProbeWorker::ProgramPath());
    ASSERT_FALSE(CProbeWorker::ProgramPath().isEmpty());
    int broken = 0;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const CProbeWorker::SResult r = worker.Probe(file, {});
        EXPECT_EQ(r.check, CheckVideo(file));
        // Agreement alone is not enough: two checkers that both gave no answer would agree as
        // well.
        EXPECT_NE(r.check, EVideoCheck::NoAnswer);
        broken += r.check == EVideoCheck::Broken || r.check == EVideoCheck::NoVideo;
    }
    EXPECT_EQ(worker.Probe(scrambled, {}).check, EVideoCheck::NoVideo);
    EXPECT_GE(broken, 6) << "the card's cut-off recordings, the scrambled one and the three non-videos";
    // A worker that calls everything broken would pass the lower bound, but not this one.
    EXPECT_LT(broken, files.size());
}

TEST_F(ProbeWorkerTest, WritesAnEightyBySixtyFirstFrame)
{
    const QString card = m_temp.filePath(QStringLiteral("card"));
    ASSERT_EQ(test::runProcess(test::binDir() + QStringLiteral("/wendax-democard"),
                               {QStringLiteral("--out"), card, QStringLiteral("--drives"), QStringLiteral("1"), QStringLiteral("--videos-per-drive"),
                                QStringLiteral("1"), QStringLiteral("--seconds"), QStringLiteral("2"), QStringLiteral("--emergency"), QStringLiteral("0"),
                                QStringLiteral("--broken"), QStringLiteral("1"), QStringLiteral("--quiet")})
                  .exitCode,
              0);
    // Sorting by name matters: the test relies on videos[0] being the whole recording and
    // videos[1] the cut-off one.
    const QStringList videos = QDir(card + QStringLiteral("/REC")).entryList({QStringLiteral("*.MOV")}, QDir::Files, QDir::Name);
    ASSERT_EQ(videos.size(), 2);
    CProbeWorker worker(CProbeWorker::ProgramPath());
    const QString picture = m_temp.filePath(QStringLiteral("t.jpg"));
    const CProbeWorker::SResult good = worker.Probe(card + QStringLiteral("/REC/") + videos[0], picture);
    EXPECT_EQ(good.check, EVideoCheck::Fine);
    ASSERT_TRUE(good.thumbnailWritten);
    QFile f(picture);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(jpegSize(f.readAll()), QSize(80, 60));

    const QString none = m_temp.filePath(QStringLiteral("none.jpg"));
    const CProbeWorker::SResult cut = worker.Probe(card + QStringLiteral("/REC/") + videos[1], none); // the cut-off one
    EXPECT_EQ(cut.check, EVideoCheck::Broken);
    // The flag and the disk are checked separately, so a leftover picture would fail even if the
    // worker reported none.
    EXPECT_FALSE(cut.thumbnailWritten);
    EXPECT_FALSE(QFile::exists(none));
}

using Rgb = std::array<int, 3>;

// The colour in the middle of a JPEG, as ffmpeg decodes it.
Rgb middleColour(const QString& jpeg)
{
    // The crop filter takes the centre by default. The 2 by 2 area arrives as 12 raw bytes, and
    // the first three are one pixel.
    const test::ProcessResult rgb = test::runProcess(QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), jpeg, QStringLiteral("-vf"), QStringLiteral("crop=2:2"),
         QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-")});
    // A failed decode yields a colour no picture can have: its distance from pure blue is 255 +
    // 255 + 510 = 1020, far above the allowed 60.
    if (rgb.exitCode != 0 || rgb.out.size() < 3)
        return {-255, -255, -255};
    return {uchar(rgb.out[0]), uchar(rgb.out[1]), uchar(rgb.out[2])};
}

// The thumbnail is the picture the camera stored in the container where
// there is one (a small JPEG; the video is not decoded), else the first
// frame: here a blue 4K HEVC one and a green H.264 one with a red picture
// stored beside it.
TEST_F(ProbeWorkerTest, TheThumbnailIsTheCamerasOwnPictureElseTheFirstFrame)
{
    const QString cover = m_temp.filePath(QStringLiteral("cover.jpg"));
    const QString plain = m_temp.filePath(QStringLiteral("hevc.mp4"));
    const QString covered = m_temp.filePath(QStringLiteral("covered.mp4"));
    // Each prepend goes to the front, so the command begins with "-v error -y". The -y lets ffmpeg
    // overwrite without asking.
    const auto ffmpeg = [](QStringList args) {
        args.prepend(QStringLiteral("-y"));
        args.prepend(QStringLiteral("error"));
        args.prepend(QStringLiteral("-v"));
        return test::runProcess(QStringLiteral("ffmpeg"), args).exitCode == 0;
    };
    ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=red:s=160x120"),
                        QStringLiteral("-frames:v"), QStringLiteral("1"), cover}));
    ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=blue:s=3840x2160:d=0.2"),
                        QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                        QStringLiteral("-x265-params"), QStringLiteral("log-level=error"), plain}));
    // Both inputs are mapped: the green video becomes stream 0 and is encoded, while the red JPEG
    // is copied unchanged as stream 1 and marked as an attached picture.
    ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=green:s=640x480:d=0.2"),
                        QStringLiteral("-i"), cover, QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map"), QStringLiteral("1"),
                        QStringLiteral("-c:v:0"), QStringLiteral("libx264"), QStringLiteral("-c:v:1"), QStringLiteral("copy"),
                        QStringLiteral("-disposition:v:1"), QStringLiteral("attached_pic"), covered}));
    CProbeWorker worker(CProbeWorker::ProgramPath());
    const struct {
        QString video;
        Rgb colour;
    } cases[] = {{plain, {0, 0, 255}}, {covered, {255, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.video.toStdString());
        // Both rounds write to the same path. A blue picture left from the first round would be
        // 510 away from the red expected in the second.
        const QString picture = m_temp.filePath(QStringLiteral("t.jpg"));
        const CProbeWorker::SResult r = worker.Probe(c.video, picture);
        EXPECT_EQ(r.check, EVideoCheck::Fine);
        ASSERT_TRUE(r.thumbnailWritten);
        QFile f(picture);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(jpegSize(f.readAll()), QSize(80, 60));
        const Rgb seen = middleColour(picture);
        // The differences of the three channels are added up. The margin of 60 absorbs the losses
        // of colour conversion and JPEG, yet the green frame (0, 128, 0) in place of the red
        // picture would be 383 off.
        EXPECT_LT(std::abs(seen[0] - c.colour[0]) + std::abs(seen[1] - c.colour[1]) + std::abs(seen[2] - c.colour[2]), 60)
            << seen[0] << ' ' << seen[1] << ' ' << seen[2];
    }
}

// A stand-in worker that crashes on one file and hangs on another: each costs
// only its own file, which counts as not broken, and the next file gets a
// fresh worker.
TEST_F(ProbeWorkerTest, ACrashOrAHangCostsOneFileAndTheWorkerStartsAgain)
{
    // A request is two strings, the video and the picture path, each after a four-byte
    // little-endian length; the reply is two letters, the first being the verdict. The script
    // looks only at the name, so the /card paths need not exist. It must flush, or the short reply
    // would stay in its buffer. A short read of the length means the pipe was closed, and the
    // script ends.
    const QString fake = test::writeFile(m_temp.path(), QStringLiteral("fake-probe"), R"(#!/usr/bin/env python3
import os, struct, sys, time
inp, out = sys.stdin.buffer, sys.stdout.buffer
while True:
    head = inp.read(4)
    if len(head) < 4:
        sys.exit(0)
    video = inp.read(struct.unpack('<I', head)[0])
    inp.read(struct.unpack('<I', inp.read(4))[0])
    if b'crash' in video:
        os._exit(139)
    if b'hang' in video:
        time.sleep(3600)
    out.write(b'BN' if b'bad' in video else b'FN')
    out.flush()
)");
    // The script is started as a program through its first line, so it needs the execute
    // permission before the first Probe.
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetExternalToolTimeout(8000); // generous: python starts slowly on a busy machine
    CProbeWorker worker(fake);
    EXPECT_EQ(worker.Probe(QStringLiteral("/card/bad.mov"), {}).check, EVideoCheck::Broken);
    EXPECT_EQ(worker.Probe(QStringLiteral("/card/crash.mov"), {}).check, EVideoCheck::Fine);
    EXPECT_FALSE(worker.IsRunning());
    // Expects Broken on purpose: Fine is also what a lost worker yields, so only Broken proves
    // that a fresh one really answered.
    EXPECT_EQ(worker.Probe(QStringLiteral("/card/bad2.mov"), {}).check, EVideoCheck::Broken);
    EXPECT_EQ(worker.Probe(QStringLiteral("/card/hang.mov"), {}).check, EVideoCheck::Fine);
    EXPECT_FALSE(worker.IsRunning()) << "the hanging worker was stopped";
    EXPECT_EQ(worker.Probe(QStringLiteral("/card/good.mov"), {}).check, EVideoCheck::Fine);
    // Fine for good.mov could also come from a lost worker; that the process still runs shows it
    // replied.
    EXPECT_TRUE(worker.IsRunning());

    // A program that cannot be started is told apart from one that dies on a file: NoAnswer here,
    // Fine there.
    CProbeWorker missing(m_temp.filePath(QStringLiteral("no-such-program")));
    EXPECT_EQ(missing.Probe(QStringLiteral("/card/good.mov"), {}).check, EVideoCheck::NoAnswer);
}
