// Seeking and the window, beside mpv in the same run, under an X server
// (scripts/bench.sh uses xvfb-run), on a 1080p H.264 and a 4K HEVC recording
// made with ffmpeg (key frames 10 s apart: exact seeks decode far):
//  - the longest stall of the window's event loop (the gap between two ticks
//    of a 10 ms timer) while the panel opens a recording, seeks exactly and
//    changes the rate;
//  - the time from a seek request to the new frame on screen: ours from the
//    panel's seek to the frame painted, mpv's from its IPC "seek ... exact"
//    command to its "playback-restart" event; over all seeks, and apart for
//    the forward and the backward ones.
#include "private_home.h"
#include "run_measure.h"
#include "ui/panes/movie_panel_view.h"
#include "waiting.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace wendax;
using wendax::bench::median;

namespace {

bool makeRecording(const QString& path, const QString& size, int seconds, const QStringList& codec)
{
    QProcess p;
    QStringList args{QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                     QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc2=size=%1:rate=30:duration=%2").arg(size).arg(seconds)};
    args << codec << QStringLiteral("-g") << QStringLiteral("300") << QStringLiteral("-pix_fmt")
         << QStringLiteral("yuv420p") << path;
    p.start(QStringLiteral("ffmpeg"), args);
    return p.waitForFinished(1800000) && p.exitCode() == 0;
}

// mpv paused on the recording, driven over its IPC socket.
class Mpv {
public:
    bool start(const QString& video, const QString& socketPath)
    {
        m_process.start(QStringLiteral("mpv"),
                        {QStringLiteral("--no-config"), QStringLiteral("--vo=x11"), QStringLiteral("--ao=null"),
                         QStringLiteral("--hwdec=no"), QStringLiteral("--really-quiet"), QStringLiteral("--pause"),
                         QStringLiteral("--keep-open=yes"), QStringLiteral("--geometry=1280x720"),
                         QStringLiteral("--input-ipc-server=") + socketPath, video});
        // Until mpv listens on its socket.
        const bool connected = wendax::test::waitFor([&] {
            m_socket.connectToServer(socketPath);
            return m_socket.waitForConnected(200);
        }, 30000, 50);
        return connected && waitFor(QStringLiteral("playback-restart"), 30000) >= 0;
    }
    ~Mpv()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    // Milliseconds from the exact seek command to the new frame; -1 on failure.
    double seek(double seconds)
    {
        QElapsedTimer clock;
        clock.start();
        m_socket.write(QStringLiteral("{\"command\":[\"seek\",%1,\"absolute+exact\"]}\n").arg(seconds).toUtf8());
        m_socket.flush();
        return waitFor(QStringLiteral("playback-restart"), 60000) >= 0 ? double(clock.nsecsElapsed()) / 1e6 : -1;
    }

private:
    int waitFor(const QString& event, int ms)
    {
        QDeadlineTimer limit(ms);
        while (!limit.hasExpired()) {
            while (m_socket.canReadLine()) {
                const QJsonObject o = QJsonDocument::fromJson(m_socket.readLine()).object();
                if (o.value(QStringLiteral("event")).toString() == event)
                    return 0;
            }
            m_socket.waitForReadyRead(100);
        }
        return -1;
    }
    QProcess m_process;
    QLocalSocket m_socket;
};

// Each recording's targets are sought this many times over.
constexpr int kRounds = 2;

struct SCase {
    const char* name;
    QString file;
    std::vector<double> targets;
};

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    bench::UsePrivateHome(home);
    QApplication app(argc, argv);

    std::vector<SCase> cases{
        {"1080p H.264", home.filePath(QStringLiteral("h264-1080p.mp4")), {7.3, 2.1, 9.6, 4.4, 8.8}},
        {"4K HEVC", home.filePath(QStringLiteral("hevc-2160p.mp4")), {3.3, 1.1, 5.2, 2.4, 4.7}},
    };
    if (!makeRecording(cases[0].file, QStringLiteral("1920x1080"), 10,
                       {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast")}) ||
        !makeRecording(cases[1].file, QStringLiteral("3840x2160"), 6,
                       {QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                        QStringLiteral("-x265-params"), QStringLiteral("log-level=error")})) {
        std::fprintf(stderr, "ffmpeg could not make the recordings\n");
        return 1;
    }

    for (const SCase& c : cases) {
        // mpv waits paused beside the panel, and each target is sought by
        // the panel and then by mpv: a machine whose load drifts during the
        // run weighs on both alike.
        Mpv mpv;
        if (!mpv.start(c.file, home.filePath(QStringLiteral("mpv-%1.sock").arg(c.name[0])))) {
            std::fprintf(stderr, "mpv did not start on %s\n", c.name);
            return 1;
        }
        CXRKMoviePanelView panel;
        panel.resize(1280, 837);
        panel.show();
        wendax::test::waitFor([&] { return panel.windowHandle() && panel.windowHandle()->isExposed(); });
        CPlaybackEngine* engine = panel.Engine();
        const double openStall = wendax::test::LongestEventLoopStall([&] { panel.OpenRecording(c.file); },
                                              [&] { return panel.FramesPainted() > 0; });
        bool paused = false;
        const QMetaObject::Connection pausing =
            QObject::connect(engine, &CPlaybackEngine::paused, [&paused] { paused = true; });
        panel.OnCommand(CXRKMoviePanelView::IDC_PLAY); // pause: seeks land on a still picture
        wendax::test::waitFor([&] { return paused && !engine->IsSeeking(); }, 10000);
        QObject::disconnect(pausing);

        // Forward seeks from a still picture may decode on from it, backward
        // ones go back to a key frame: each kind gets its medians too.
        std::vector<double> ours, theirs, oursForward, theirsForward, oursBack, theirsBack;
        std::vector<qint64> stalls;
        double previous = 0;
        int sought = 0;
        for (int round = 0; round < kRounds; ++round) {
            for (double t : c.targets) {
                const auto seekOurs = [&] {
                    const int painted = panel.FramesPainted();
                    QElapsedTimer clock;
                    clock.start();
                    double took = -1;
                    stalls.push_back(wendax::test::LongestEventLoopStall(
                        [&] { panel.SeekTo(t); },
                        [&] {
                            const bool done = !engine->IsSeeking() && panel.FramesPainted() > painted;
                            if (done && took < 0)
                                took = double(clock.nsecsElapsed()) / 1e6;
                            return done;
                        }));
                    ours.push_back(took);
                };
                // Who goes first alternates, so that neither always meets a
                // machine just woken by the other.
                if (sought++ % 2 == 0) {
                    seekOurs();
                    theirs.push_back(mpv.seek(t));
                } else {
                    theirs.push_back(mpv.seek(t));
                    seekOurs();
                }
                (t > previous ? oursForward : oursBack).push_back(ours.back());
                (t > previous ? theirsForward : theirsBack).push_back(theirs.back());
                previous = t;
            }
        }
        panel.OnCommand(CXRKMoviePanelView::IDC_PLAY);
        const double rateStall = wendax::test::LongestEventLoopStall([&] { panel.OnCommand(CXRKMoviePanelView::IDC_SPEED_UP); },
                                              [&] { return !engine->IsSeeking(); });
        panel.ResetPanel();

        const double worstSeekStall = *std::max_element(stalls.begin(), stalls.end());
        std::printf("%s: longest window stall: open %.0f ms, exact seek %.0f ms, rate change %.0f ms (goal <= 50 ms)\n",
                    c.name, openStall, worstSeekStall, rateStall);
        std::printf("%s: seek request to new frame, median of %zu: panel %.0f ms, mpv exact seek over IPC %.0f ms, "
                    "ratio %.2f (goal <= 1.0)\n",
                    c.name, ours.size(), median(ours), median(theirs), median(ours) / median(theirs));
        std::printf("%s: forward seeks (%zu): panel %.0f ms, mpv %.0f ms; backward seeks (%zu): panel %.0f ms, mpv %.0f ms\n",
                    c.name, oursForward.size(), median(oursForward), median(theirsForward), oursBack.size(),
                    median(oursBack), median(theirsBack));
    }
    return 0;
}
