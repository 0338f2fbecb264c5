// Core hot paths: NMEA side-file loading (against gpsbabel reading the same
// file) and finding the events in what it loaded, the recording identifier,
// and the container telemetry walk.
#include "core/events/drive_events.h"
#include "core/files/recording_id.h"
#include "core/telemetry/gps_info.h"

#include "measure.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>

using namespace wendax;

namespace {

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

QByteArray withChecksum(const QByteArray& body)
{
    unsigned char sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    return '$' + body + '*' + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') + "\r\n";
}

// A side file of `seconds` seconds as a camera writes it: one $GPRMC and five
// $GSENSOR sentences per second, CR LF line ends.
QString nmeaFile(int seconds)
{
    const QString path = workDir().filePath(QStringLiteral("drive-%1.NMEA").arg(seconds));
    if (QFile::exists(path))
        return path;
    QByteArray text;
    text.reserve(seconds * 220);
    double lat = 3113.0, lon = 12128.0;
    for (int s = 0; s < seconds; ++s) {
        const int h = (8 + s / 3600) % 24, m = (s / 60) % 60, sec = s % 60;
        lat += 0.0021 * std::sin(s / 300.0);
        lon += 0.0025;
        char body[160];
        std::snprintf(body, sizeof body, "GPRMC,%02d%02d%02d.000,A,%09.4f,N,%010.4f,E,%05.1f,%05.1f,161226,,,A", h, m, sec,
                      lat, lon, 30.0 + 10 * std::sin(s / 50.0), std::fmod(s * 0.7, 360.0));
        text += withChecksum(body);
        for (int k = 0; k < 5; ++k) {
            std::snprintf(body, sizeof body, "GSENSOR,%d,%d,%d", (s * 7 + k) % 200 - 100, (s * 3 + k) % 120 - 60, 980 + k);
            text += withChecksum(body);
        }
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

void BM_LoadNmeaFile(benchmark::State& state)
{
    const QString path = nmeaFile(int(state.range(0)));
    CGPSInfo info;
    for (auto _ : state) {
        info.LoadNmeaFile(path);
        benchmark::DoNotOptimize(info.GetGPSCount());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * QFileInfo(path).size());
    state.counters["records"] = double(info.GetGPSCount());
}
BENCHMARK(BM_LoadNmeaFile)->Arg(36000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Finding the events of the drive the side file holds, beside loading it:
// share_of_load is the detection's time over the load's (goal: 5 % at most).
void BM_FindDriveEvents(benchmark::State& state)
{
    const QString path = nmeaFile(int(state.range(0)));
    CGPSInfo info;
    std::vector<double> loads;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        info.LoadNmeaFile(path);
        loads.push_back(double(t.nsecsElapsed()) / 1e9);
    }
    const SDriveRecording drive[] = {{&info, false}};
    std::size_t events = 0;
    QElapsedTimer total;
    total.start();
    for (auto _ : state) {
        events = FindDriveEvents(drive, {}).size();
        benchmark::DoNotOptimize(events);
    }
    const double each = double(total.nsecsElapsed()) / 1e9 / double(state.iterations());
    state.counters["events"] = double(events);
    state.counters["load_ms"] = bench::median(loads) * 1e3;
    state.counters["share_of_load"] = each / bench::median(loads);
}
BENCHMARK(BM_FindDriveEvents)->Arg(36000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: gpsbabel reading the same side file, writing GPX to nowhere.
void BM_GpsbabelNmea(benchmark::State& state)
{
    const QString gpsbabel = QStandardPaths::findExecutable(QStringLiteral("gpsbabel"));
    if (gpsbabel.isEmpty()) {
        state.SkipWithError("gpsbabel is not installed");
        return;
    }
    const QString path = nmeaFile(int(state.range(0)));
    for (auto _ : state) {
        QProcess p;
        p.start(gpsbabel, {QStringLiteral("-i"), QStringLiteral("nmea"), QStringLiteral("-f"), path, QStringLiteral("-o"),
                           QStringLiteral("gpx"), QStringLiteral("-F"), QStringLiteral("/dev/null")});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError("gpsbabel failed");
            return;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * QFileInfo(path).size());
}
BENCHMARK(BM_GpsbabelNmea)->Arg(36000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_RecordingId(benchmark::State& state)
{
    const QString path = workDir().filePath(QStringLiteral("video.bin"));
    if (!QFile::exists(path)) {
        // Video-like bytes without 0x1A (which would end the text) and with some CR LF pairs.
        QByteArray data(64 << 20, '\0');
        std::uint32_t x = 1;
        for (char& c : data) {
            x = x * 1664525u + 1013904223u;
            c = char(x >> 24);
            if (c == '\x1a')
                c = '\r';
        }
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeRecordingId(path));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * QFileInfo(path).size());
}
BENCHMARK(BM_RecordingId)->Unit(benchmark::kMillisecond);

QByteArray be32(std::uint32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (24 - 8 * i));
    return b;
}
QByteArray atom(const char* type, const QByteArray& body) { return be32(std::uint32_t(body.size() + 8)) + type + body; }

// A one-minute camera recording: 60 sound chunks of 32 KiB, each followed by
// a telemetry block, and 30 fps of 20 KiB video frames; moov after mdat.
QString cameraFile()
{
    const QString path = workDir().filePath(QStringLiteral("camera.MOV"));
    if (QFile::exists(path))
        return path;
    QByteArray mdat;
    std::vector<std::uint32_t> sound, video;
    const int header = 8 + 16 + 8; // ftyp atom and mdat header
    for (int s = 0; s < 60; ++s) {
        for (int f = 0; f < 30; ++f) {
            video.push_back(std::uint32_t(header + mdat.size()));
            mdat += QByteArray(20 << 10, '\x55');
        }
        sound.push_back(std::uint32_t(header + mdat.size()));
        mdat += QByteArray(32768 + 104, '\0');
    }
    const auto stco = [](const std::vector<std::uint32_t>& offsets) {
        QByteArray body = be32(0) + be32(std::uint32_t(offsets.size()));
        for (auto o : offsets)
            body += be32(o);
        return atom("stco", body);
    };
    QByteArray soundStsd(44, '\0');
    soundStsd[33] = 1;
    soundStsd[35] = 16;
    soundStsd[40] = char(8000 >> 8);
    soundStsd[41] = char(8000 & 0xFF);
    const QByteArray videoTkhd = atom("tkhd", QByteArray(76, '\0') + be32(1920u << 16) + be32(1080u << 16));
    const QByteArray soundTkhd = atom("tkhd", QByteArray(84, '\0'));
    const QByteArray moov = atom("moov", atom("mvhd", QByteArray(100, '\0'))
        + atom("trak", videoTkhd + atom("mdia", atom("minf", atom("stbl", atom("stsd", QByteArray(80, '\0')) + atom("stsz", QByteArray(1800 * 4 + 12, '\0')) + stco(video)))))
        + atom("trak", soundTkhd + atom("mdia", atom("minf", atom("stbl", atom("stsd", soundStsd) + stco(sound)))))
        + atom("udta", QByteArray("\x04\x02\x15\x20", 4)));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(atom("ftyp", QByteArray(16, 'q')) + atom("mdat", mdat) + moov);
    return path;
}

void BM_MovWalk(benchmark::State& state)
{
    const QString path = cameraFile();
    CGPSInfo info;
    for (auto _ : state) {
        info.LoadMovFile(path);
        benchmark::DoNotOptimize(info.GetGPSCount());
    }
    state.counters["records"] = double(info.GetGPSCount());
    state.counters["fileMB"] = double(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_MovWalk)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
