// wendax-player: the desktop player. Everything lives in the libraries; the
// application object runs start-up and shutdown.
#include "ui/frame/xrk5_app.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The embedded web view shares its GL contexts with the widgets; Qt wants
    // this before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("wendax-player"));
    QApplication::setApplicationDisplayName(QStringLiteral("Wendax Player"));

    wendax::CXRK5App theApp;
    int exitCode = 0;
    if (!theApp.InitInstance(QApplication::arguments(), exitCode))
        return theApp.ExitInstance(exitCode);
    return theApp.ExitInstance(QApplication::exec());
}
