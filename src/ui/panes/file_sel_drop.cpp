// Folders and recordings dropped on the play list, or anywhere on its
// window: the folder is opened as the Open button opens one.
#include "ui/panes/file_sel_view.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace wendax {

QString CXRKFileSelView::droppedFolder(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return {};
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        if (info.isDir())
            return QDir::cleanPath(info.absoluteFilePath());
        if (info.isFile())
            return QDir::cleanPath(info.absolutePath());
    }
    return {};
}

void CXRKFileSelView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!IsBusy() && !droppedFolder(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CXRKFileSelView::dropEvent(QDropEvent* event)
{
    const QString folder = droppedFolder(event->mimeData());
    if (folder.isEmpty())
        return;
    event->acceptProposedAction();
    // After the drag has ended: the scan runs a modal dialog.
    QMetaObject::invokeMethod(this, [this, folder] { OpenFolder(folder); }, Qt::QueuedConnection);
}

bool CXRKFileSelView::OnWindowDrag(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
        dragEnterEvent(static_cast<QDragEnterEvent*>(event));
        return event->isAccepted();
    case QEvent::DragMove:
        static_cast<QDragMoveEvent*>(event)->acceptProposedAction();
        return true;
    case QEvent::Drop:
        dropEvent(static_cast<QDropEvent*>(event));
        return true;
    default:
        return false;
    }
}

} // namespace wendax
