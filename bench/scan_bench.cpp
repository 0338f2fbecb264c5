// A full scan of a generated card of 500 recordings, cold (nothing known: no
// thumbnails, no remembered identifiers or verdicts) and warm (the card seen
// by an earlier scan, files unchanged), against the bare cost of starting
// ffprobe once per recording on the same files. Peak memory of the process
// is reported with each.
#include "core/files/folders.h"
#include "core/scan/card_scanner.h"
#include "core/scan/video_tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace wendax;

namespace {

constexpr int kRecordings = 500;

const QString& card()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        QProcess p;
        p.start(GetProgramFolder() + QStringLiteral("/wendax-democard"),
                {QStringLiteral("--out"), dir.path(), QStringLiteral("--drives"), QStringLiteral("5"), QStringLiteral("--videos-per-drive"),
                 QStringLiteral("100"), QStringLiteral("--seconds"), QStringLiteral("2"), QStringLiteral("--size"), QStringLiteral("64x48"),
                 QStringLiteral("--fps"), QStringLiteral("1"), QStringLiteral("--emergency"), QStringLiteral("0"), QStringLiteral("--broken"),
                 QStringLiteral("0"), QStringLiteral("--quiet")});
        p.waitForFinished(600000);
        made = p.exitCode() == 0;
    }
    static const QString path = dir.path();
    return path;
}

QTemporaryDir& tempBase()
{
    static QTemporaryDir dir;
    return dir;
}

int scan(bool thumbnails)
{
    CXRKFileDetect scanner;
    scanner.AddDefaultExts();
    scanner.SetRootPath(card());
    scanner.SetSnapshotFolder(QStringLiteral("Images/"));
    scanner.SetMakeThumbnails(thumbnails);
    return scanner.ScanAll();
}

void forgetEverything()
{
    DeleteThumbnails();
    QFile::remove(GetTempFolder() + QStringLiteral("scan-cache"));
}

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void report(benchmark::State& state, int count)
{
    state.counters["recordings"] = count;
    state.counters["peak_rss_mb"] = peakRssMb();
    state.counters["per_recording_ms"] = benchmark::Counter(double(count) * 1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ScanCold(benchmark::State& state)
{
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        forgetEverything();
        state.ResumeTiming();
        count = scan(true);
    }
    report(state, count);
}
BENCHMARK(BM_ScanCold)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_ScanWarm(benchmark::State& state)
{
    forgetEverything();
    scan(true);
    int count = 0;
    for (auto _ : state)
        count = scan(true);
    report(state, count);
}
BENCHMARK(BM_ScanWarm)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The floor: one ffprobe start per recording, one after the other.
void BM_FfprobeEachRecording(benchmark::State& state)
{
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    QStringList files;
    for (const QString& name : QDir(card() + QStringLiteral("/REC")).entryList({QStringLiteral("*.MOV")}, QDir::Files))
        files << card() + QStringLiteral("/REC/") + name;
    for (auto _ : state) {
        for (const QString& f : files) {
            QProcess p;
            p.start(ffprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), f});
            p.waitForFinished(60000);
        }
    }
    report(state, int(files.size()));
}
BENCHMARK(BM_FfprobeEachRecording)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SetTempFolderBase(tempBase().path());
    if (card().isEmpty() || !QDir(card() + QStringLiteral("/REC")).exists()) {
        std::fprintf(stderr, "cannot generate the card (wendax-democard beside this program)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DeleteThumbnails();
    return 0;
}
