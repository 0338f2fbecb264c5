#pragma once
// What the benchmarks beside mpv measure the same way: letting the event
// loop run, the 1080p recordings, one mpv run to its end, and the main frame
// ready to play.

#include "core/scan/recording_records.h"
#include "measure.h"
#include "ui/frame/main_frame.h"
#include "ui/panes/file_sel_view.h"
#include "ui/panes/movie_panel_view.h"
#include "waiting.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <cstdio>

namespace wendax::bench {

// Runs the event loop for `ms` while sleeping between events: a polling
// loop would spend processor time the measured work then lacks (on two
// cores, half of what a seek can use).
inline void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

using wendax::test::waitFor;

// A recording as the list hands it to the frame, made from its file's path.
struct SOpenableRecording {
    explicit SOpenableRecording(const QString& path)
        : ext(extensionOf(path)),
          item(&ext, QFileInfo(path).absolutePath(), QFileInfo(path).completeBaseName(), QString(), false)
    {
    }
    SXRKExtItem ext;
    SXRKVideoExtItem item;

private:
    static SXRKExtItem extensionOf(const QString& path)
    {
        SXRKExtItem e;
        e.szExt = QFileInfo(path).suffix();
        return e;
    }
};

// A 1080p H.264 recording with AAC sound made by ffmpeg from its test
// source `pattern` (testsrc2, smptehdbars, ...).
inline bool MakeRecording1080p(const QString& path, const QString& pattern, int seconds, int fps = 30)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
             QStringLiteral("-i"), QStringLiteral("%1=size=1920x1080:rate=%2:duration=%3").arg(pattern).arg(fps).arg(seconds),
             QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds), QStringLiteral("-c:v"),
             QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"),
             QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), path});
    return p.waitForFinished(1200000) && p.exitCode() == 0;
}

// mpv run to its end; wall milliseconds and the child's CPU seconds.
inline bool runMpv(const QStringList& args, double& wallMs, double& cpu)
{
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    QProcess p;
    p.start(QStringLiteral("mpv"), args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::fprintf(stderr, "mpv failed: %s\n", p.readAllStandardError().constData());
        return false;
    }
    wallMs = double(clock.nsecsElapsed()) / 1e6;
    cpu = cpuSeconds(RUSAGE_CHILDREN) - before;
    return true;
}

// Shows the main frame at 1280 x 900 and waits for the file view's first
// scan (it releases the catalog and stops playback: measure after it);
// the playback panel, or null (said on stderr).
inline CXRKMoviePanelView* ShowFrameForPlayback(CMainFrame& frame)
{
    bool scanned = false;
    if (auto* fileSel = dynamic_cast<CXRKFileSelView*>(frame.GetPane(kLayoutFileSel)))
        QObject::connect(fileSel, &CXRKFileSelView::recordingListFilled, [&scanned](int) { scanned = true; });
    frame.resize(1280, 900);
    frame.show();
    waitFor([&scanned] { return scanned; }, 60000);
    spin(500);
    auto* panel = dynamic_cast<CXRKMoviePanelView*>(frame.GetPane(kLayoutPanel));
    if (!panel)
        std::fprintf(stderr, "no playback panel in the frame\n");
    return panel;
}

} // namespace wendax::bench
