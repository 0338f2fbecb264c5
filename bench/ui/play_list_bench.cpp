// The play list with a card of 500 recordings (5 drives of 100, from
// wendax-democard):
//  1. start-up of wendax-player to a filled list, thumbnails warm (made by a
//     first run that is not counted), median of several runs, against the
//     start-up to a shown window of the same player with an empty folder;
//  2. repainting the list while scrolling through it, offscreen, in frames
//     per second, with the thumbnails already decoded and while they are
//     still being decoded (first pass).
// The start-up measurement needs an X server (scripts/bench.sh uses xvfb-run).
#include "core/files/folders.h"
#include "core/scan/card_scanner.h"
#include "measure.h"
#include "ui/panes/picture_cache.h"
#include "ui/panes/recordings_list.h"
#include "waiting.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

using namespace wendax;
using wendax::bench::median;

// Time from the process start to the first log line containing `marker`;
// the process is then killed, so the thumbnails it made stay in `temp`.
double runUntil(const QString& player, const QString& folder, const QString& temp, const char* marker)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), home.path() + QStringLiteral("/etc-xdg"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("WENDAX_TEMP_DIR"), temp);
    env.insert(QStringLiteral("WENDAX_MOUNT_TABLE"), home.path() + QStringLiteral("/no-cards"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("wendax.ui.app.debug=true\nwendax.ui.files.debug=true"));
    if (::geteuid() == 0)
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(player, {folder});
    QString log;
    const bool seen = test::waitForLog(p, log, QRegularExpression::escape(QLatin1String(marker)), 600000).hasMatch();
    const double ms = seen ? double(clock.nsecsElapsed()) / 1e6 : -1;
    p.kill();
    p.waitForFinished();
    return ms;
}

// Frames per second of repainting the list at each scroll step from top to bottom.
double scrollFps(CListBoxCH& list)
{
    QScrollBar* bar = list.verticalScrollBar();
    const int step = 33; // half a row per frame
    int frames = 0;
    QElapsedTimer clock;
    clock.start();
    for (int y = 0; y <= bar->maximum(); y += step) {
        bar->setValue(y);
        list.viewport()->repaint();
        QCoreApplication::processEvents(); // pictures that arrived meanwhile
        ++frames;
    }
    return frames / (double(clock.nsecsElapsed()) / 1e9);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // this process; the player gets xcb
    QApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    QTemporaryDir work;
    const QString card = work.filePath(QStringLiteral("card"));
    QProcess democard;
    democard.start(bin + QStringLiteral("/wendax-democard"),
                   {QStringLiteral("--out"), card, QStringLiteral("--drives"), QStringLiteral("5"),
                    QStringLiteral("--videos-per-drive"), QStringLiteral("100"), QStringLiteral("--seconds"),
                    QStringLiteral("2"), QStringLiteral("--size"), QStringLiteral("64x48"), QStringLiteral("--fps"),
                    QStringLiteral("1"), QStringLiteral("--emergency"), QStringLiteral("0"), QStringLiteral("--broken"),
                    QStringLiteral("0"), QStringLiteral("--quiet")});
    if (!democard.waitForFinished(300000) || democard.exitCode() != 0) {
        std::fprintf(stderr, "wendax-democard failed\n");
        return 1;
    }
    const QString rec = card + QStringLiteral("/REC");
    const QString temp = work.filePath(QStringLiteral("tmp"));
    QDir().mkpath(temp);

    // 1. Start-up to a filled list, thumbnails warm.
    const QString player = bin + QStringLiteral("/wendax-player");
    const double cold = runUntil(player, rec, temp, "list filled: ");
    if (cold < 0) {
        std::fprintf(stderr, "the player did not fill its list (is there an X server?)\n");
        return 1;
    }
    const QString empty = work.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    std::vector<double> filled, shown;
    for (int i = 0; i < 5; ++i) {
        filled.push_back(runUntil(player, rec, temp, "list filled: "));
        shown.push_back(runUntil(player, empty, temp, "list filled: "));
    }
    const double f = median(filled), s = median(shown);
    std::printf("start-up to a filled list, 500 recordings: first run (thumbnails made) %.0f ms; warm thumbnails, median of 5: "
                "%.0f ms, against %.0f ms with an empty folder (%.1f ms per recording)\n",
                cold, f, s, (f - s) / 500.0);

    // 2. Scrolling, with the same warm thumbnails.
    SetTempFolderBase(temp);
    CXRKFileDetect scanner;
    scanner.AddDefaultExts();
    scanner.SetRootPath(rec);
    scanner.SetMakeThumbnails(false);
    scanner.ScanAll();
    CListBoxCH list;
    list.resize(420, 700);
    list.show();
    for (SXRKSegmentExtItem& segment : scanner.Segments())
        list.AddEntry(&segment);
    const double firstPass = scrollFps(list);
    list.Pictures().WaitForLoads();
    QCoreApplication::processEvents();
    list.verticalScrollBar()->setValue(0);
    const double warm = scrollFps(list);
    std::printf("scrolling the list (%d rows, 420 x 700, half a row per frame): %.0f frames/s while thumbnails are decoded, "
                "%.0f frames/s once they are cached (%d pictures)\n",
                list.GetCount(), firstPass, warm, list.Pictures().Count());
    return 0;
}
