#include "ui/frame/xrk5_app.h"

#include "core/files/folders.h"
#include "core/settings_store.h"
#include "engine/gst_support.h"
#include "ui/art/artwork.h"
#include "ui/frame/app_translations.h"
#include "ui/frame/hub_messages.h"
#include "ui/frame/main_frame.h"
#include "ui/panes/file_sel_view.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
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

QString CXRK5App::FolderNotStoredText()
{
    return tr("%1 is scanned, but the settings file cannot be written (it may be read-only): the next start "
              "begins with the folder stored before");
}

CXRK5App::~CXRK5App()
{
    m_pMainWnd.reset();
}

bool CXRK5App::InitInstance(const QStringList& arguments, int& exitCode)
{
    exitCode = 0;
    // The user's language before anything is shown, even a start-up failure.
    const QString language = ReadLanguage();
    InstallTranslations(InterfaceLocale(language), !language.isEmpty());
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

    // A folder or a recording named on the command line, made absolute here
    // (a running instance has a working folder of its own). Whether it can
    // be opened is the window's to say, the running one's after a hand-over:
    // it names what it cannot open in its status bar.
    const QStringList positional = parser.positionalArguments();
    const QString pathToOpen =
        positional.value(0).isEmpty() ? QString() : QDir::cleanPath(QFileInfo(positional.first()).absoluteFilePath());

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
    // with the Open button; a recording is then played. Only a folder or a
    // regular file counts (a pipe is never opened for reading).
    const bool openable = !pathToOpen.isEmpty() && CMainFrame::WhyPathCannotOpen(pathToOpen).isEmpty();
    const bool givenFolder = openable && QFileInfo(pathToOpen).isDir();
    QString startFolder;
    bool folderStored = true;
    if (openable) {
        startFolder = givenFolder ? pathToOpen : QFileInfo(pathToOpen).absolutePath();
        ReadSourcePaths(); // creates the per-user key on a first run
        folderStored = WriteSourcePaths(startFolder, startFolder);
    }

    QApplication::setWindowIcon(art::AppIcon());
    // The folder given is scanned first even when the settings could not
    // keep it: the command line wins over what they hold.
    SPaneFactory panes = DefaultPaneFactory();
    if (!startFolder.isEmpty())
        panes.fileSel = [startFolder](QWidget* parent) { return new CXRKFileSelView(parent, startFolder); };
    m_pMainWnd = std::make_unique<CMainFrame>(panes);
    if (!folderStored)
        m_pMainWnd->ShowError(SError::Because(FolderNotStoredText().arg(QDir::toNativeSeparators(startFolder)))
                                  .In(EErrorArea::Settings, {}));
    m_pMainWnd->setWindowTitle(QString::fromLatin1(kMainWindowTitle));
    connect(&m_instanceGuard, &CSingleInstanceGuard::activationRequested, m_pMainWnd.get(),
            &CMainFrame::RestoreAndActivate);
    connect(&m_instanceGuard, &CSingleInstanceGuard::openRequested, m_pMainWnd.get(), &CMainFrame::OpenPath);
    // A recording is played once the first scan lists it; a name that cannot
    // be opened is said in the status bar.
    if (!pathToOpen.isEmpty() && !givenFolder)
        m_pMainWnd->OpenPath(pathToOpen);
    installTerminationHandler();
    m_pMainWnd->ShowAsLeft();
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
    // A session ending (SIGTERM) or Ctrl+C ends the program as a normal
    // close does, with the settings and the layout saved.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalFd) != 0)
        return;
    m_signalNotifier = new QSocketNotifier(qintptr(g_signalFd[1]), QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, [] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(g_signalFd[1], &byte, 1);
        qCDebug(lcApp) << "termination signal: cancelling the dialogs and leaving the event loop";
        EndForTermination();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void CXRK5App::EndForTermination()
{
    // The signal may come while a modal dialog runs its own event loop: the
    // settings dialog, a question, the folder or save dialog, the scan's
    // progress. Such a dialog is a child of a pane and lives on the stack
    // under that loop, so closing the window here, which destroys the panes,
    // would delete it under its running exec(). Instead every modal dialog
    // is cancelled (the scan stops at its next check), and every event loop
    // is left: QCoreApplication::exit ends the nested ones as well and makes
    // an exec() begun while they unwind return at once. (QApplication::quit
    // would close the windows first, under those loops.) The window is
    // destroyed by ExitInstance, with the settings saved, once main()'s loop
    // has returned and no dialog is left on the stack.
    QList<QPointer<QWidget>> modal;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->isModal())
            modal << top;
    for (const QPointer<QWidget>& widget : modal) {
        if (!widget)
            continue; // went with a dialog rejected before it
        if (auto* dialog = qobject_cast<QDialog*>(widget.data()))
            dialog->reject();
        else
            widget->close();
    }
    QCoreApplication::exit(0);
}

int CXRK5App::ExitInstance(int exitCode)
{
    // Deleting the frame removes the temporary web files; nothing to shut
    // down for the graphics library or OLE.
    m_pMainWnd.reset();
    return exitCode;
}

} // namespace wendax
