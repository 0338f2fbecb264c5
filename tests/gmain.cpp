// Shared main of the test executables: a Qt application object exists for the
// whole run, as it does in the program. Test executables declared with GUI or
// WIDGETS get the matching application class (fonts, pixmaps, widgets).
#if defined(WENDAX_TEST_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(WENDAX_TEST_GUI)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif
#include <gtest/gtest.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    // Widgets and pictures are tested without a display unless one is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#if defined(WENDAX_TEST_WIDGETS)
    // The map pane's web view shares its GL contexts with the widgets, and its
    // browser processes refuse to start sandboxed as root (tests only).
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
