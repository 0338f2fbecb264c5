// A cold scan with thumbnails of a card as cameras fill it, one card per
// codec: twelve 1-minute 1080p H.264 recordings and three 1-minute 4K HEVC
// ones, with sound, made with ffmpeg. Beside it the peers a user would run
// on each recording: ffprobe (what is in it) and ffmpegthumbnailer (its
// picture). Three runs, ours and the peers in turn (the first of a run
// alternates), each figure per recording.
#include "core/files/folders.h"
#include "core/scan/card_scanner.h"
#include "core/scan/video_tools.h"
#include "measure.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace wendax;
using wendax::bench::median;

namespace {

constexpr int kRuns = 3;

struct SCard {
    const char* name;
    QString root;
    QStringList recordings;
};

bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(1800000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// `count` one-minute recordings in ROOT/REC, named as a camera names them:
// ten seconds encoded once and repeated (the scan reads the whole file for
// its identifier, so the length counts; the encoding need not be done six times).
bool makeCard(SCard& card, const QString& size, const QStringList& codec, int count, const QString& work)
{
    const QString piece = work + QStringLiteral("/%1-piece.mp4").arg(QString::fromLatin1(card.name));
    QStringList encode{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                       QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("testsrc2=size=%1:rate=30:duration=10").arg(size), QStringLiteral("-f"), QStringLiteral("lavfi"),
                       QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=10")};
    encode << codec << QStringLiteral("-g") << QStringLiteral("30") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
           << QStringLiteral("-c:a") << QStringLiteral("aac") << piece;
    if (!run(QStringLiteral("ffmpeg"), encode) || !QDir().mkpath(card.root + QStringLiteral("/REC")))
        return false;
    for (int i = 0; i < count; ++i) {
        const QString path = card.root + QStringLiteral("/REC/20261216_08%100_%2.MOV")
                                             .arg(i, 2, 10, QLatin1Char('0'))
                                             .arg(i + 1, 4, 10, QLatin1Char('0'));
        if (!run(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                            QStringLiteral("-y"), QStringLiteral("-stream_loop"), QStringLiteral("5"), QStringLiteral("-i"),
                                            piece, QStringLiteral("-c"), QStringLiteral("copy"), path}))
            return false;
        card.recordings << path;
    }
    QFile::remove(piece);
    return true;
}

// Milliseconds per recording of a scan that knows nothing yet.
double ourColdScan(const SCard& card)
{
    DeleteThumbnails();
    QFile::remove(GetTempFolder() + QStringLiteral("scan-cache"));
    CXRKFileDetect scanner;
    scanner.AddDefaultExts();
    scanner.SetRootPath(card.root);
    scanner.SetMakeThumbnails(true);
    QElapsedTimer clock;
    clock.start();
    const int found = scanner.ScanAll();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (found != card.recordings.size())
        std::fprintf(stderr, "%s: the scan found %d of %lld recordings\n", card.name, found, qlonglong(card.recordings.size()));
    return ms / double(card.recordings.size());
}

// Milliseconds per recording of each peer, one recording after the other.
struct SPeer {
    double probe = 0;
    double thumbnail = 0;
};
SPeer peers(const SCard& card, const QString& work)
{
    const QString thumbnail = work + QStringLiteral("/peer-thumbnail.jpg");
    SPeer total;
    for (const QString& file : card.recordings) {
        QElapsedTimer clock;
        clock.start();
        run(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file});
        total.probe += double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        // The size of our thumbnails (80 x 60).
        if (!run(QStringLiteral("ffmpegthumbnailer"), {QStringLiteral("-i"), file, QStringLiteral("-o"), thumbnail, QStringLiteral("-s"),
                                                       QStringLiteral("80")}))
            std::fprintf(stderr, "ffmpegthumbnailer failed on %s\n", qPrintable(file));
        total.thumbnail += double(clock.nsecsElapsed()) / 1e6;
    }
    const auto n = double(card.recordings.size());
    return {total.probe / n, total.thumbnail / n};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const char* program : {"ffmpeg", "ffprobe", "ffmpegthumbnailer"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            std::fprintf(stderr, "%s is not installed (scripts/bench.sh installs it)\n", program);
            return 1;
        }
    }
    QTemporaryDir work;
    SetTempFolderBase(work.path());
    std::vector<SCard> cards{{"1080p H.264", work.filePath(QStringLiteral("h264")), {}},
                             {"4K HEVC", work.filePath(QStringLiteral("hevc")), {}}};
    if (!makeCard(cards[0], QStringLiteral("1920x1080"), {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                                                          QStringLiteral("veryfast")}, 12, work.path())
        || !makeCard(cards[1], QStringLiteral("3840x2160"),
                     {QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                      QStringLiteral("-x265-params"), QStringLiteral("log-level=error")},
                     3, work.path())) {
        std::fprintf(stderr, "ffmpeg could not make the recordings\n");
        return 1;
    }
    for (const SCard& card : cards) {
        std::vector<double> ratios;
        for (int r = 0; r < kRuns; ++r) {
            double ours = 0;
            SPeer peer;
            if (r % 2 == 0) {
                ours = ourColdScan(card);
                peer = peers(card, work.path());
            } else {
                peer = peers(card, work.path());
                ours = ourColdScan(card);
            }
            const double theirs = peer.probe + peer.thumbnail;
            ratios.push_back(ours / theirs);
            std::printf("%s, run %d: cold scan with thumbnails %.0f ms per recording; ffprobe %.0f ms + ffmpegthumbnailer %.0f ms = %.0f ms; "
                        "ratio %.2f\n",
                        card.name, r + 1, ours, peer.probe, peer.thumbnail, theirs, ours / theirs);
        }
        std::printf("%s: ratio median of %d runs %.2f (goal <= 0.15)\n", card.name, kRuns, median(ratios));
    }
    DeleteThumbnails();
    return 0;
}
