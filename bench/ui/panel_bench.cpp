// The playback panel beside mpv on the same 1080p recording, in the same run,
// under an X server (scripts/bench.sh uses xvfb-run):
//  - first frame: ours from the hub's open message to the first frame painted
//    in the panel (the program is already running); mpv's whole process from
//    its start to the end of a one-frame run (its first frame is shown before).
//  - CPU: processor time per second of playback, ours in the panel of the
//    real main frame, mpv drawing into its own X window; no sound device for
//    either (both fall back to a null output).
#include "core/scan/recording_records.h"
#include "core/settings_store.h"
#include "private_home.h"
#include "run_measure.h"
#include "ui/frame/main_frame.h"
#include "ui/panes/file_sel_view.h"
#include "ui/panes/movie_panel_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace wendax;
using namespace wendax::bench;

namespace {

constexpr int kPlaySeconds = 8;

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    bench::UsePrivateHome(home);
    QApplication app(argc, argv);
    const QString video = home.filePath(QStringLiteral("20260101_080000.MP4"));
    if (!MakeRecording1080p(video, QStringLiteral("testsrc2"), 20)) {
        std::fprintf(stderr, "ffmpeg could not make the 1080p recording\n");
        return 1;
    }

    CMainFrame frame;
    CXRKMoviePanelView* panel = ShowFrameForPlayback(frame);
    if (!panel)
        return 1;
    SOpenableRecording recording(video);

    // First frame, five opens.
    std::vector<double> firstFrame;
    for (int i = 0; i < 5; ++i) {
        frame.HandleHubMessage(SHubMessage{UM_OPEN_RECORDING, 0, nullptr, nullptr, nullptr});
        spin(200);
        QElapsedTimer clock;
        clock.start();
        frame.HandleHubMessage(SHubMessage{UM_OPEN_RECORDING, 0, &recording.item, nullptr, nullptr});
        if (!waitFor([panel] { return panel->FramesPainted() > 0; }, 20000)) {
            std::fprintf(stderr, "no frame painted\n");
            return 1;
        }
        firstFrame.push_back(double(clock.nsecsElapsed()) / 1e6);
    }

    // CPU while playing, from the first second on as mpv's --start=1 below
    // (the last open plays from the start).
    waitFor([panel] { return panel->Engine()->Position() >= 1.0; }, 20000);
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    spin(kPlaySeconds * 1000);
    const double ourCpu = (cpuSeconds() - cpu0) / (double(wall.elapsed()) / 1000.0);
    const int painted = panel->FramesPainted();
    frame.HandleHubMessage(SHubMessage{UM_OPEN_RECORDING, 0, nullptr, nullptr, nullptr});

    const QStringList common{QStringLiteral("--no-config"), QStringLiteral("--vo=x11"), QStringLiteral("--ao=null"),
                             QStringLiteral("--hwdec=no"), QStringLiteral("--really-quiet"),
                             QStringLiteral("--geometry=1280x900")};
    std::vector<double> mpvFirst;
    for (int i = 0; i < 5; ++i) {
        double ms = 0, cpu = 0;
        if (!runMpv(common + QStringList{QStringLiteral("--frames=1"), video}, ms, cpu))
            return 1;
        mpvFirst.push_back(ms);
    }
    double mpvWall = 0, mpvCpu = 0;
    if (!runMpv(common + QStringList{QStringLiteral("--start=1"), QStringLiteral("--length=%1").arg(kPlaySeconds), video},
                mpvWall, mpvCpu))
        return 1;
    const double mpvCpuPerSecond = mpvCpu / (mpvWall / 1000.0);

    const double ours = median(firstFrame), theirs = median(mpvFirst);
    std::printf("first frame of a 1080p recording, median of 5: panel %.0f ms from the open message, "
                "mpv %.0f ms whole process, ratio %.2f (goal <= 0.5)\n",
                ours, theirs, ours / theirs);
    std::printf("CPU per second of 1080p playback: panel %.2f s/s (%d frames painted in %d s), mpv %.2f s/s, "
                "ratio %.2f (goal <= 1.1)\n",
                ourCpu, painted, kPlaySeconds, mpvCpuPerSecond, ourCpu / mpvCpuPerSecond);
    return 0;
}
