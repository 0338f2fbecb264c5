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

int main(int argc, char** argv)
{
    // Widgets and pictures are tested without a display unless one is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
