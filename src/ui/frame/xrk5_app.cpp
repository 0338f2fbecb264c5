#include "ui/frame/xrk5_app.h"

#include "core/media_utils.h"
#include "core/settings_store.h"
#include "engine/gst_support.h"
#include "ui/art/artwork.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/hub_messages.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace wendax {

namespace {
// Write end of the pipe that turns SIGTERM and SIGINT into a normal close.
int g_signalFd[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalFd[0], &byte, 1);
}
} // namespace

void SetUpCommandLine(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("Wendax Player: dash camera recordings with their maps and telemetry."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("path"),
                                 QStringLiteral("Folder of recordings to open (a camera card's REC folder or any folder), "
                                                "or a recording to play in its folder."),
                                 QStringLiteral("[folder|recording]"));
}

void ReportStartFailure(const QString& reason)
{
    std::fprintf(stderr, "wendax-player: %s\n", reason.toLocal8Bit().constData());
    // Without a display there is nobody to click the box away.
    const QString platform = QGuiApplication::platformName();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || platform == u"offscreen" || platform == u"minimal")
        return;
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kMainWindowTitle),
                    QCoreApplication::translate("CXRK5App", "Wendax Player cannot start."), QMessageBox::Ok);
    box.setInformativeText(reason);
    box.exec();
}

CXRK5App::CXRK5App() = default;

CXRK5App::~CXRK5App()
{
    m_pMainWnd.reset();
}

bool CXRK5App::InitInstance(const QStringList& arguments, int& exitCode)
{
    exitCode = 0;
    // The graphics library, OLE and the common controls need no start-up
    // here: Qt's application object (already made by main) stands for all three.

    QCommandLineParser parser;
    SetUpCommandLine(parser);
    if (!parser.parse(arguments)) {
        qCritical().noquote() << parser.errorText();
        exitCode = 2;
        return false;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0); // exits
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion(); // exits

    // Everything the program writes for itself (the lock of the single
    // instance, the map page, thumbnails, snapshot intermediates) lives in the
    // private temporary folder: without it the program cannot run safely.
    QString whyNot;
    if (GetTempFolder(&whyNot).isEmpty()) {
        ReportStartFailure(whyNot);
        exitCode = 1;
        return false;
    }

    // A folder or a recording named on the command line.
    const QStringList positional = parser.positionalArguments();
    const QFileInfo given(positional.value(0));
    const QString pathToOpen = positional.isEmpty() || !given.exists() ? QString() : QDir::cleanPath(given.absoluteFilePath());

    // One instance per user: a second one hands over to the first (with what
    // it was given) and ends.
    if (!m_instanceGuard.Check(CSingleInstanceGuard::ClassNameFrom(QString::fromLatin1(kDocTemplateString)), pathToOpen))
        return false;

    // OLE support and the control container stand for what the web view
    // needs; Qt WebEngine was prepared in main() before the application
    // object. The framework's own registry key and recent-file list have no
    // use in this program and are left out.

    // A folder on the command line, or a recording's folder, becomes the
    // user's folder and the source scanned first, as if it had been picked
    // with the Open button; a recording is then played.
    if (!positional.isEmpty()) {
        if (given.isDir() || given.isFile()) {
            const QString folder = given.isDir() ? pathToOpen : QDir::cleanPath(given.absolutePath());
            ReadSourcePaths(); // creates the per-user key on a first run
            if (!WriteSourcePaths(folder, folder))
                qCWarning(lcApp).noquote() << "cannot store the folder as the source:" << folder;
        } else {
            qCWarning(lcApp).noquote() << "neither a folder nor a file:" << positional.first();
        }
    }

    QApplication::setWindowIcon(art::AppIcon());
    m_pMainWnd = std::make_unique<CMainFrame>();
    m_pMainWnd->setWindowTitle(QString::fromLatin1(kMainWindowTitle));
    connect(&m_instanceGuard, &CSingleInstanceGuard::activationRequested, m_pMainWnd.get(),
            &CMainFrame::RestoreAndActivate);
    connect(&m_instanceGuard, &CSingleInstanceGuard::openRequested, m_pMainWnd.get(), &CMainFrame::OpenPath);
    if (given.isFile())
        m_pMainWnd->OpenPath(pathToOpen);
    installTerminationHandler();
    m_pMainWnd->show();
    m_pMainWnd->update();
    qCDebug(lcApp) << "main window shown";
    // Runs once the events queued by show() (expose, first paint) are handled;
    // the start-up benchmark waits for this line.
    QTimer::singleShot(0, this, [] { qCDebug(lcApp) << "main window on screen"; });
    startGStreamerWhenShown();
    return true;
}

void CXRK5App::startGStreamerWhenShown()
{
    // GStreamer is started once the window is on screen rather than before
    // it: on a new home it first builds its plugin registry, which takes a
    // good part of a second. On this thread, before anything is played.
    auto* poll = new QTimer(this);
    poll->setInterval(20);
    connect(poll, &QTimer::timeout, this, [this, poll] {
        const QWindow* handle = m_pMainWnd ? m_pMainWnd->windowHandle() : nullptr;
        if (handle && !handle->isExposed() && handle->isVisible())
            return;
        poll->deleteLater();
        EnsureGstInitialized();
        qCDebug(lcApp) << "GStreamer started";
    });
    poll->start();
}

void CXRK5App::installTerminationHandler()
{
    // A session ending (SIGTERM) or Ctrl+C closes the window as the user
    // would, so the settings and the layout are saved.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalFd) != 0)
        return;
    m_signalNotifier = new QSocketNotifier(qintptr(g_signalFd[1]), QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(g_signalFd[1], &byte, 1);
        qCDebug(lcApp) << "termination signal: closing the main window";
        if (m_pMainWnd)
            m_pMainWnd->close();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

int CXRK5App::ExitInstance(int exitCode)
{
    // Deleting the frame removes the temporary web files; nothing to shut
    // down for the graphics library or OLE.
    m_pMainWnd.reset();
    return exitCode;
}

} // namespace wendax
