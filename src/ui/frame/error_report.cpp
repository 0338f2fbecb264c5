/*
 * Takes an error from the code that met it to the user. ReportError wraps it in a hub message for
 * the main window, or logs it when no hub is set. ErrorLook turns an error's area into a look, and
 * CErrorBoxes::Show opens a box from one. Show does not read the look's shown field, so its caller
 * has to sort out the status bar cases first.
 */
#include "ui/frame/error_report.h"

#include "ui/frame/hub_messages.h"

#include <QCoreApplication>
#include <QWidget>

namespace wendax {

Q_LOGGING_CATEGORY(lcErrors, "wendax.ui.errors")

SErrorLook ErrorLook(EErrorArea area)
{
    switch (area) {
    case EErrorArea::Playback:
        // The engine's boxes are captioned "Error" and carry no icon.
        return {EErrorShown::Box, QMessageBox::NoIcon, QCoreApplication::translate("CErrorBoxes", "Error"),
                "playbackFailed"};
    case EErrorArea::Command:
        return {EErrorShown::Box, QMessageBox::NoIcon, {}, "commandRefused"};
    case EErrorArea::Snapshot:
        return {EErrorShown::Box, QMessageBox::Warning, {}, "snapshotFailed"};
    case EErrorArea::Copy:
        return {EErrorShown::Box, QMessageBox::Warning, {}, "copyFailed"};
    case EErrorArea::Export:
        return {EErrorShown::Box, QMessageBox::Warning, {}, "exportFailed"};
    case EErrorArea::Recordings:
        return {EErrorShown::Box, QMessageBox::Warning, {}, "recordingsGone"};
    case EErrorArea::Library:
        return {EErrorShown::Box, QMessageBox::Warning, {}, "libraryFailed"};
    case EErrorArea::Request:
    case EErrorArea::Settings:
        return {EErrorShown::StatusBar, QMessageBox::NoIcon, {}, ""};
    case EErrorArea::Program:
    case EErrorArea::Unsaid:
        break;
    }
    // Program, Unsaid and a value outside the enum end here.
    return {EErrorShown::Box, QMessageBox::Warning, {}, "programFault"};
}

void ReportError(const SError& error)
{
    if (error.ok())
        return;
    SHubMessage message{UM_REPORT_ERROR};
    // Only the address travels, so this must be sent, not posted: a queued message would outlive
    // the caller's error.
    message.pError = &error;
    if (!GetMainWindowHub())
        qCWarning(lcErrors).noquote() << "no window to tell:" << error.LogText();
    else
        SendToMainFrame(message);
}

void CErrorBoxes::Show(const SError& error, const SErrorLook& look)
{
    const QString text = error.UserText();
    // A box deleted on closing leaves a null pointer; dropping those first lets the loop
    // dereference each entry.
    m_boxes.removeIf([](const QPointer<QMessageBox>& b) { return b.isNull(); });
    // A closed box still awaiting deletion is hidden, so it does not suppress a new one with its
    // text.
    for (const QPointer<QMessageBox>& box : m_boxes)
        if (box->isVisible() && box->text() == text)
            return;
    auto* box = new QMessageBox(look.icon, look.caption.isEmpty() ? m_window->windowTitle() : look.caption, text,
                                QMessageBox::Ok, m_window);
    box->setObjectName(QString::fromLatin1(look.objectName));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    m_boxes.append(box);
    // Returns at once, hence the heap box that deletes itself.
    box->open();
}

} // namespace wendax
