#pragma once
// Where the user reads an error. Panes hand every error to the main window
// (ReportError, through the hub); the window logs it once and shows it where
// its area says: a box for what the user asked for and did not get, the
// status bar for what came from outside the window (a path handed in by a
// second start, settings that could not be kept), which must not stop the
// user with a box.

#include "core/error.h"

#include <QList>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>

class QWidget;

namespace wendax {

Q_DECLARE_LOGGING_CATEGORY(lcErrors) // "wendax.ui.errors": every error reported, with its detail

enum class EErrorShown { Box, StatusBar };

// How an area's errors are shown.
struct SErrorLook {
    EErrorShown shown = EErrorShown::Box;
    QMessageBox::Icon icon = QMessageBox::Warning;
    QString caption;            // the box's caption; empty: the window's title
    const char* objectName = ""; // the box's, so that it can be found
};
SErrorLook ErrorLook(EErrorArea area);

// Hands `error` to the main window (UM_REPORT_ERROR), which shows it; with
// no main window it is logged only. UI thread only; an empty error is
// ignored.
void ReportError(const SError& error);

// The boxes of one window: modal to it, without an event loop of their own
// (whatever runs goes on: the tick of a playing recording, an open's further
// attempts), deleted when closed; a box with the text of one already up is
// not stacked on it.
class CErrorBoxes {
public:
    explicit CErrorBoxes(QWidget* window) : m_window(window) {}
    void Show(const SError& error, const SErrorLook& look);

private:
    QWidget* m_window;
    QList<QPointer<QMessageBox>> m_boxes;
};

} // namespace wendax
