// Two 1080p camera channels played in step in the panel, beside mpv playing
// the same two files composed into one picture (the rear scaled to a quarter
// and laid over the front's corner), in the same run, under an X server:
//  - CPU: processor time per second of playback, ours in the panel of the
//    real main frame, mpv drawing into its own X window; no sound device;
//  - step: over the whole playback, the largest difference between the
//    times of the frames the two channels show, in frames.
#include "core/scan/recording_records.h"
#include "private_home.h"
#include "run_measure.h"
#include "ui/frame/main_frame.h"
#include "ui/panes/file_sel_view.h"
#include "ui/panes/movie_panel_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

using namespace wendax;
using namespace wendax::bench;

namespace {

constexpr int kPlaySeconds = 30;
constexpr int kFps = 30;

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    UsePrivateHome(home);
    QApplication app(argc, argv);
    const QString front = home.filePath(QStringLiteral("20260101_080000_0001F.MP4"));
    const QString rear = home.filePath(QStringLiteral("20260101_080000_0001R.MP4"));
    if (!MakeRecording1080p(front, QStringLiteral("testsrc2"), kPlaySeconds + 4, kFps)
        || !MakeRecording1080p(rear, QStringLiteral("smptehdbars"), kPlaySeconds + 4, kFps)) {
        std::fprintf(stderr, "ffmpeg could not make the 1080p recordings\n");
        return 1;
    }

    CMainFrame frame;
    CXRKMoviePanelView* panel = ShowFrameForPlayback(frame);
    if (!panel)
        return 1;
    SOpenableRecording recording(front);
    recording.item.vecChannels.push_back({EChannel::Rear, rear});
    frame.HandleHubMessage(SHubMessage{UM_OPEN_RECORDING, 0, &recording.item, nullptr, nullptr});
    if (!waitFor([panel] { return panel->PicturePlaces().size() >= 2; }, 60000)) {
        std::fprintf(stderr, "the rear channel did not come up\n");
        return 1;
    }

    // Playing from the start: CPU, and at each paint the times of the two
    // frames it showed. The event loop sleeps between events: a polling
    // loop here would count its own processor time as the panel's.
    std::vector<double> offsets;
    const QMetaObject::Connection looking = QObject::connect(panel, &CXRKMoviePanelView::framePainted, panel, [&] {
        // Both read while the main picture stays the same frame.
        double f = 0, r = 0, again = -1;
        if (panel->Engine()->FrameOnScreen(nullptr, &f) && panel->Engine()->ChannelFrame(0, nullptr, &r)
            && panel->Engine()->FrameOnScreen(nullptr, &again) && again == f && f > 0.5)
            offsets.push_back(std::abs(f - r));
    });
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    spin(kPlaySeconds * 1000);
    const double ourCpu = (cpuSeconds() - cpu0) / (double(wall.elapsed()) / 1000.0);
    QObject::disconnect(looking);
    const int painted = panel->FramesPainted();
    frame.HandleHubMessage(SHubMessage{UM_OPEN_RECORDING, 0, nullptr, nullptr, nullptr});

    double mpvWall = 0, mpvCpu = 0;
    if (!runMpv({QStringLiteral("--no-config"), QStringLiteral("--vo=x11"), QStringLiteral("--ao=null"), QStringLiteral("--hwdec=no"),
                 QStringLiteral("--really-quiet"), QStringLiteral("--geometry=1280x900"), QStringLiteral("--length=%1").arg(kPlaySeconds),
                 QStringLiteral("--external-file=%1").arg(rear),
                 QStringLiteral("--lavfi-complex=[vid2]scale=iw/2:ih/2[inset];[vid1][inset]overlay=W-w:H-h[vo]"), front},
                mpvWall, mpvCpu))
        return 1;
    const double mpvCpuPerSecond = mpvCpu / (mpvWall / 1000.0);
    std::printf("CPU per second of two 1080p channels: panel %.2f s/s (%d frames painted in %d s), mpv composing both "
                "%.2f s/s, ratio %.2f (goal <= 1.1)\n",
                ourCpu, painted, kPlaySeconds, mpvCpuPerSecond, ourCpu / mpvCpuPerSecond);
    std::sort(offsets.begin(), offsets.end());
    const double worst = offsets.empty() ? -1 : offsets.back();
    const double p99 = offsets.empty() ? -1 : offsets[offsets.size() * 99 / 100];
    const auto withinFrame = std::count_if(offsets.begin(), offsets.end(), [](double d) { return d <= 1.0 / kFps + 1e-6; });
    std::printf("offset between the channels' shown frames over %d s at %d fps: largest %.1f ms = %.2f frames, "
                "99th percentile %.2f frames, %.1f %% of %zu looks within one frame (goal <= 1 frame)\n",
                kPlaySeconds, kFps, worst * 1000, worst * kFps, p99 * kFps,
                offsets.empty() ? 0.0 : 100.0 * double(withinFrame) / double(offsets.size()), offsets.size());
    return 0;
}
