// Time to the first frame after an open, and CPU time for playing a 1080p
// H.264 recording of 30 s at normal rate, each measured for the engine and
// for gst-launch-1.0 playbin on the same file in the same run. The last
// benchmark reports the ratios (engine / peer; below 1 is better).
#include "engine/playback/video_variants.h"
#include "measure.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace wendax;
using wendax::bench::cpuSeconds;

namespace {

std::unique_ptr<QTemporaryDir> g_dir;
QString g_video;
double g_engineFirstFrame = 0, g_peerFirstFrame = 0, g_engineCpu = 0, g_peerCpu = 0;

bool makeVideo()
{
    g_dir = std::make_unique<QTemporaryDir>();
    g_video = QDir(g_dir->path()).filePath(QStringLiteral("drive_1080p.mp4"));
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
             QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=30"), QStringLiteral("-f"),
             QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=30"),
             QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-g"), QStringLiteral("30"),
             QStringLiteral("-c:a"), QStringLiteral("aac"), g_video});
    return p.waitForFinished(600000) && p.exitCode() == 0;
}

QString uri() { return QString::fromUtf8(QUrl::fromLocalFile(g_video).toEncoded()); }

bool runPeer(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("gst-launch-1.0"), args);
    return p.waitForFinished(120000) && p.exitCode() == 0;
}

void BM_FirstFrame_Engine(benchmark::State& state)
{
    for (auto _ : state) {
        cVideo9 v;
        v.SetSoundDevice(false);
        if (!v.OpenManual(g_video, 0, QRect(0, 0, 1920, 1080)) || v.CurrentFrame().isNull())
            state.SkipWithError("the engine did not open the file");
    }
}

void BM_FirstFrame_Peer(benchmark::State& state)
{
    // Video only, so that the one-buffer sink ends the run at the first frame.
    const QStringList args{QStringLiteral("-q"), QStringLiteral("playbin"), QStringLiteral("uri=") + uri(),
                           QStringLiteral("flags=1"),
                           QStringLiteral("video-sink=videoconvert ! video/x-raw,format=BGRx ! fakesink num-buffers=1")};
    for (auto _ : state)
        if (!runPeer(args))
            state.SkipWithError("gst-launch-1.0 failed");
}

void BM_Play30s_Engine(benchmark::State& state)
{
    for (auto _ : state) {
        const double cpu0 = cpuSeconds(RUSAGE_SELF);
        // Asleep until the pipeline posts its end (or an error): looking at
        // the position meanwhile would add to the processor time measured.
        std::mutex mutex;
        std::condition_variable told;
        bool posted = false;
        cVideo9 v;
        v.SetSoundDevice(false);
        v.SetBusNotify([&] {
            {
                const std::lock_guard lock(mutex);
                posted = true;
            }
            told.notify_one();
        });
        if (!v.OpenManual(g_video, 0, QRect(0, 0, 1920, 1080))) {
            state.SkipWithError("the engine did not open the file");
            break;
        }
        v.Play();
        while (!v.IsAtEnd() && !v.HasFailed()) {
            std::unique_lock lock(mutex);
            if (!told.wait_for(lock, std::chrono::seconds(120), [&] { return posted; }))
                break;
            posted = false;
            lock.unlock();
            v.DrainBus();
        }
        if (!v.IsAtEnd())
            state.SkipWithError("the engine did not play to the end");
        v.Close();
        g_engineCpu = cpuSeconds(RUSAGE_SELF) - cpu0;
        state.counters["cpu_s"] = g_engineCpu;
    }
}

void BM_Play30s_Peer(benchmark::State& state)
{
    const QStringList args{
        QStringLiteral("-q"), QStringLiteral("playbin"), QStringLiteral("uri=") + uri(),
        QStringLiteral("video-sink=videoconvert ! video/x-raw,format=BGRx ! fakesink sync=true"),
        QStringLiteral("audio-sink=fakesink sync=true")};
    for (auto _ : state) {
        const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
        if (!runPeer(args))
            state.SkipWithError("gst-launch-1.0 failed");
        g_peerCpu = cpuSeconds(RUSAGE_CHILDREN) - cpu0;
        state.counters["cpu_s"] = g_peerCpu;
    }
}

void BM_Ratios(benchmark::State& state)
{
    for (auto _ : state) {
    }
    state.counters["first_frame_engine_over_peer"] = g_peerFirstFrame > 0 ? g_engineFirstFrame / g_peerFirstFrame : 0;
    state.counters["cpu_engine_over_peer"] = g_peerCpu > 0 ? g_engineCpu / g_peerCpu : 0;
}

// Wall time per iteration of a first-frame benchmark, kept for the ratio.
template <void (*Bench)(benchmark::State&), double* Slot>
void timed(benchmark::State& state)
{
    const auto start = std::chrono::steady_clock::now();
    Bench(state);
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0)
        *Slot = total / double(state.iterations());
}

} // namespace

BENCHMARK(timed<BM_FirstFrame_Engine, &g_engineFirstFrame>)->Name("FirstFrame/engine")->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(timed<BM_FirstFrame_Peer, &g_peerFirstFrame>)->Name("FirstFrame/gst-launch")->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Play30s_Engine)->Name("Play30s1080p/engine")->UseRealTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Play30s_Peer)->Name("Play30s1080p/gst-launch")->UseRealTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Ratios)->Name("Ratios")->Iterations(1);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!makeVideo()) {
        fprintf(stderr, "ffmpeg could not make the 1080p recording\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
