// The yardstick for the player's start-up: the least a Qt Widgets program with
// an embedded web view does to show a window.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Baseline"));
    window.setCentralWidget(new QWebEngineView(&window));
    window.resize(1280, 800);
    window.show();
    QTimer::singleShot(0, &window, [] {
        std::fputs("main window on screen\n", stderr);
        std::fflush(stderr);
    });
    return QApplication::exec();
}
