// Clip export beside ffmpeg on the same recordings in the same run: three
// consecutive 1-minute 1080p H.264 + AAC recordings (a camera's drive).
//  - stream copy of the whole 3 minutes: ours vs ffmpeg's concat demuxer
//    with -c copy, and vs the same followed by an fsync of its file (ours
//    flushes the file to the disk before renaming it into place; goal: at
//    most 1.0x that), three runs after a warm-up of each, the three taking
//    turns in each run, the first of a run alternating;
//  - overlay export of a minute across the first boundary: ours (x264,
//    veryfast, quality 23, overlay drawn in) vs ffmpeg libx264 at the same
//    preset and quality with a drawtext overlay (goal: at most 1.0x).
// Wall-clock times; the last benchmark reports the ratios (ours / ffmpeg).
#include "engine/export/clip_export.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace wendax;

namespace {

std::unique_ptr<QTemporaryDir> g_dir;
QStringList g_videos;
QString g_list; // the concat demuxer's list
double g_copyOurs = 0, g_copyPeer = 0, g_copyPeerSynced = 0, g_overlayOurs = 0, g_overlayPeer = 0;
constexpr double kOverlayFrom = 30, kOverlayTo = 90;

bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(3600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool makeRecordings()
{
    g_dir = std::make_unique<QTemporaryDir>();
    const QString whole = g_dir->filePath(QStringLiteral("whole.mp4"));
    // One encode of three minutes cut at whole minutes (key frame every second).
    if (!run(QStringLiteral("ffmpeg"),
             {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
              QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=180"),
              QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=180"),
              QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
              QStringLiteral("-b:v"), QStringLiteral("12M"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-g"),
              QStringLiteral("30"), QStringLiteral("-c:a"), QStringLiteral("aac"), whole}))
        return false;
    if (!run(QStringLiteral("ffmpeg"),
             {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
              QStringLiteral("-i"), whole, QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("segment"),
              QStringLiteral("-segment_time"), QStringLiteral("60"), QStringLiteral("-reset_timestamps"), QStringLiteral("1"),
              g_dir->filePath(QStringLiteral("REC_%04d.MOV"))}))
        return false;
    QFile::remove(whole);
    QByteArray list;
    for (const QString& name : QDir(g_dir->path()).entryList({QStringLiteral("REC_*.MOV")}, QDir::Files, QDir::Name)) {
        g_videos << g_dir->filePath(name);
        list += "file '" + QFile::encodeName(g_dir->filePath(name)) + "'\n";
    }
    g_list = g_dir->filePath(QStringLiteral("list.txt"));
    QFile f(g_list);
    return g_videos.size() == 3 && f.open(QIODevice::WriteOnly) && f.write(list) == list.size();
}

template <typename Fn>
double timed(Fn fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One export of ours; its seconds, or -1 with the reason on stderr.
double ourExportOnce(bool overlay)
{
    const QString out = g_dir->filePath(QStringLiteral("ours.mp4"));
    for (const QString& f : {out, g_dir->filePath(QStringLiteral("ours.NMEA")), g_dir->filePath(QStringLiteral("ours.gpx"))})
        QFile::remove(f);
    SClipRequest request;
    request.videos = g_videos;
    request.from = overlay ? kOverlayFrom : 0;
    request.to = overlay ? kOverlayTo : 180;
    request.overlay = overlay;
    request.target = out;
    const std::atomic<bool> never{false};
    SClipResult result;
    const double t = timed([&] { result = ExportClip(request, never); });
    if (!result.ok()) {
        std::fprintf(stderr, "our export failed: %s\n", qPrintable(result.error.UserText()));
        return -1;
    }
    return t;
}

// One export of ffmpeg's; `synced`: its file is then flushed to the disk,
// as ours is before it is renamed into place (the like-for-like figure for
// the copy). Its seconds, or -1 when it failed.
double peerExportOnce(bool overlay, bool synced)
{
    const QString out = g_dir->filePath(QStringLiteral("peer.mp4"));
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y")};
    if (overlay)
        args << QStringLiteral("-ss") << QString::number(kOverlayFrom) << QStringLiteral("-t") << QString::number(kOverlayTo - kOverlayFrom);
    args << QStringLiteral("-f") << QStringLiteral("concat") << QStringLiteral("-safe") << QStringLiteral("0") << QStringLiteral("-i") << g_list;
    if (overlay) {
        args << QStringLiteral("-vf")
             << QStringLiteral("drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf:fontsize=48:fontcolor=white:"
                               "box=1:boxcolor=black@0.6:x=24:y=24:text='%{pts\\:hms}  42 km/h  48.11730 N 11.51667 E'")
             << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("veryfast")
             << QStringLiteral("-crf") << QStringLiteral("23") << QStringLiteral("-c:a") << QStringLiteral("aac");
    } else {
        args << QStringLiteral("-c") << QStringLiteral("copy");
    }
    args << out;
    bool ok = false;
    const double t = timed([&] { ok = run(QStringLiteral("ffmpeg"), args) && (!synced || run(QStringLiteral("sync"), {out})); });
    return ok ? t : -1;
}

// `seconds` gets the mean over the iterations.
template <typename Once>
void meanOf(benchmark::State& state, double& seconds, Once once)
{
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const double t = once();
        if (t < 0) {
            state.SkipWithError("the export failed");
            return;
        }
        state.SetIterationTime(t);
        total += t;
        seconds = total / ++runs;
    }
}

// The copy: each iteration is one run of ours, ffmpeg and ffmpeg + fsync
// in turn (ours first in every other run), after one unmeasured run of
// each (the first export of a process loads GStreamer's plugins, the first
// ffmpeg start its libraries). Its time is ours; each run prints its ratios.
void BM_CopyExport(benchmark::State& state)
{
    ourExportOnce(false);
    peerExportOnce(false, true);
    int runs = 0;
    double ours = 0, peer = 0, synced = 0;
    for (auto _ : state) {
        double o = 0, p = 0, f = 0;
        if (runs % 2 == 0) {
            o = ourExportOnce(false);
            p = peerExportOnce(false, false);
            f = peerExportOnce(false, true);
        } else {
            f = peerExportOnce(false, true);
            p = peerExportOnce(false, false);
            o = ourExportOnce(false);
        }
        if (o < 0 || p < 0 || f < 0) {
            state.SkipWithError("an export failed");
            return;
        }
        state.SetIterationTime(o);
        ++runs;
        std::printf("copy 3 min, run %d: ours %.2f s, ffmpeg %.2f s (ratio %.2f), ffmpeg + fsync %.2f s (ratio %.2f)\n", runs, o, p,
                    o / p, f, o / f);
        ours += o;
        peer += p;
        synced += f;
    }
    g_copyOurs = ours / runs;
    g_copyPeer = peer / runs;
    g_copyPeerSynced = synced / runs;
}

void BM_OverlayExport_Ours(benchmark::State& state) { meanOf(state, g_overlayOurs, [] { return ourExportOnce(true); }); }
void BM_OverlayExport_Ffmpeg(benchmark::State& state) { meanOf(state, g_overlayPeer, [] { return peerExportOnce(true, false); }); }

void BM_Ratios(benchmark::State& state)
{
    for (auto _ : state) {
    }
    state.counters["copy_ours_over_ffmpeg"] = g_copyPeer > 0 ? g_copyOurs / g_copyPeer : 0;
    state.counters["overlay_ours_over_ffmpeg"] = g_overlayPeer > 0 ? g_overlayOurs / g_overlayPeer : 0;
    state.counters["copy_ours_over_ffmpeg_fsync"] = g_copyPeerSynced > 0 ? g_copyOurs / g_copyPeerSynced : 0;
    std::printf("copy 3 min, mean of the runs: ours %.2f s (with its fsync), ffmpeg %.2f s (ratio %.2f), ffmpeg + fsync %.2f s "
                "(ratio %.2f; goal <= 1.0)\n",
                g_copyOurs, g_copyPeer, g_copyPeer > 0 ? g_copyOurs / g_copyPeer : 0, g_copyPeerSynced,
                g_copyPeerSynced > 0 ? g_copyOurs / g_copyPeerSynced : 0);
    std::printf("overlay 1 min: ours %.2f s, ffmpeg %.2f s, ratio %.2f (goal <= 1.0)\n", g_overlayOurs, g_overlayPeer,
                g_overlayPeer > 0 ? g_overlayOurs / g_overlayPeer : 0);
}

} // namespace

// The copy three times over, each run in turn with its peers; the encodes
// once each, peer first (minutes each on a shared machine).
BENCHMARK(BM_CopyExport)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlayExport_Ffmpeg)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlayExport_Ours)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratios)->Iterations(1);

int main(int argc, char** argv)
{
    // The overlay draws text: fonts need a graphical application, off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (!makeRecordings()) {
        std::fprintf(stderr, "ffmpeg could not make the recordings\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
