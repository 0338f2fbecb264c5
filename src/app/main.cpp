// wendax-player: the desktop player. Everything lives in the libraries; the
// application object runs start-up and shutdown.
#include "ui/frame/xrk5_app.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// --help and --version are answered without a window system, so that they
// work in a terminal without a display (and in packaging scripts).
bool AsksForHelpOrVersion(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"--help", "-h", "-?", "--help-all", "--version", "-v"}) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

void NameTheApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("wendax-player"));
    QCoreApplication::setApplicationVersion(QStringLiteral(WENDAX_VERSION));
}

// The map's web engine refuses to start its sandbox for the root user and
// would end the program; run as root, the player goes on without it.
void AllowWebEngineAsRoot()
{
    if (::geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    std::fputs("wendax-player: running as root, the map's web engine runs without its sandbox\n", stderr);
}

} // namespace

int main(int argc, char** argv)
{
    if (AsksForHelpOrVersion(argc, argv)) {
        QCoreApplication app(argc, argv);
        NameTheApplication();
        QCommandLineParser parser;
        wendax::SetUpCommandLine(parser);
        parser.process(app); // prints and exits
        return 0;
    }

    AllowWebEngineAsRoot();
    // The embedded web view shares its GL contexts with the widgets; Qt wants
    // this before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    NameTheApplication();
    QApplication::setApplicationDisplayName(QStringLiteral("Wendax Player"));

    wendax::CXRK5App theApp;
    int exitCode = 0;
    if (!theApp.InitInstance(QApplication::arguments(), exitCode))
        return theApp.ExitInstance(exitCode);
    return theApp.ExitInstance(QApplication::exec());
}
