#pragma once
// CXRK5App: the application object. It brings the process, the single-
// instance guard and the main window up in a fixed order and takes them down
// in the reverse one; main() only creates the Qt application and calls it.

#include "ui/frame/single_instance.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

class QCommandLineParser;

class QSocketNotifier;

namespace wendax {

class CMainFrame;

// First line: the class name's stem, as the document template gives it.
inline constexpr char kDocTemplateString[] = "XRK5\n\nXRK5\n\n\nXRK5.Document\nXRK5.Document";

// The player's command line: --help, --version and an optional folder. main()
// answers --help and --version with it before any window system is needed.
void SetUpCommandLine(QCommandLineParser& parser);

// Tells why the program cannot start: one line on stderr and, when there is
// a display to show it on, a message box the user closes.
void ReportStartFailure(const QString& reason);

class CXRK5App : public QObject {
    Q_OBJECT
public:
    CXRK5App();
    ~CXRK5App() override;

    // Start-up. False ends the program (a second instance has handed over,
    // or the command line asked only for help); `exitCode` then says how.
    bool InitInstance(const QStringList& arguments, int& exitCode);
    // Shutdown after the event loop; returns the process's exit code.
    int ExitInstance(int exitCode);

    CMainFrame* MainFrame() const { return m_pMainWnd.get(); }

    // What a terminating signal does (SIGTERM, SIGINT): the open modal
    // dialogs are cancelled and the event loops left, so that exec() in
    // main() returns 0 and ExitInstance closes the window normally. Safe to
    // call from within a dialog's loop.
    static void EndForTermination();

    // Said in the status bar when the folder named on the command line could
    // not be stored in the settings; %1 = the folder.
    static QString FolderNotStoredText();

private:
    void installTerminationHandler();
    void startGStreamerWhenShown();

    CSingleInstanceGuard m_instanceGuard;
    std::unique_ptr<CMainFrame> m_pMainWnd;
    QSocketNotifier* m_signalNotifier = nullptr;
};

} // namespace wendax
