// Start-up time to a shown window: wendax-player against a minimal Qt Widgets
// program with one web view, started the same way in the same run. Run under
// an X server (scripts/bench.sh uses xvfb-run). Each program gets a private
// home and settings folder, started twice: the first start makes the caches
// and settings of a new user, the later start finds them. The time runs from
// the process start to its "main window on screen" line, then the program is
// asked to close.
#include "measure.h"
#include "waiting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

using wendax::bench::median;

double startOnce(const QString& program, const QTemporaryDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), home.path() + QStringLiteral("/etc-xdg"));
    env.insert(QStringLiteral("WENDAX_TEMP_DIR"), home.path());
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("wendax.ui.app.debug=true"));
    // The web engine refuses to start its sandbox as root (CI, containers).
    if (::geteuid() == 0)
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    p.start(program, QStringList());
    QString log;
    const bool shown = wendax::test::waitForLog(p, log, QStringLiteral("main window on screen"), 60000).hasMatch();
    const double ms = shown ? double(clock.nsecsElapsed()) / 1e6 : -1;
    p.terminate();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
    }
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    const int runs = 7;
    std::vector<double> player[2], baseline[2];
    for (int i = 0; i < runs; ++i) {
        // Alternate, so that a busy moment of the machine hits both alike.
        const QTemporaryDir playerHome, baselineHome;
        for (int start = 0; start < 2; ++start) {
            player[start].push_back(startOnce(dir + QStringLiteral("/wendax-player"), playerHome));
            baseline[start].push_back(startOnce(dir + QStringLiteral("/wendax_startup_baseline"), baselineHome));
        }
    }
    for (int start = 0; start < 2; ++start) {
        if (std::count(player[start].begin(), player[start].end(), -1.0)
            || std::count(baseline[start].begin(), baseline[start].end(), -1.0)) {
            std::fprintf(stderr, "a program did not show its window (is there an X server?)\n");
            return 1;
        }
        const double p = median(player[start]), b = median(baseline[start]);
        std::printf("%s start to a shown window, median of %d: wendax-player %.0f ms, Qt Widgets + QWebEngineView %.0f ms, "
                    "ratio %.2f\n",
                    start == 0 ? "first" : "later", runs, p, b, p / b);
    }
    return 0;
}
