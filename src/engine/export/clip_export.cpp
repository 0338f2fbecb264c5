// The export on a thread of its own (CClipExport); the export itself is
// CClipJob's.
#include "engine/export/clip_export.h"

#include <QMetaObject>

namespace wendax {

// Runs ExportClip on a worker thread and brings progress and result back as queued calls on the
// object's thread. Start joins the previous thread before it resets the shared state. Each queued
// call checks m_alive first, which the destructor clears.
CClipExport::CClipExport(QObject* parent) : QObject(parent) {}

CClipExport::~CClipExport()
{
    // Set before the join, which would otherwise wait for the whole export.
    m_cancel = true;
    *m_alive = false;
    join();
}

void CClipExport::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CClipExport::Start(const SClipRequest& request)
{
    if (m_running)
        return;
    join();
    m_running = true;
    m_cancel = false;
    m_result = {};
    m_thread = std::thread([this, request, alive = m_alive] {
        const auto progress = [this, alive](double fraction) {
            QMetaObject::invokeMethod(this, [this, alive, fraction] {
                if (*alive && m_running)
                    emit this->progress(fraction);
            }, Qt::QueuedConnection);
        };
        SClipResult result = ExportClip(request, m_cancel, progress);
        QMetaObject::invokeMethod(this, [this, alive, result] {
            if (!*alive)
                return;
            // The worker posts this call last, so the join is short.
            join();
            m_result = result;
            m_running = false;
            emit finished();
        }, Qt::QueuedConnection);
    });
}

void CClipExport::Cancel() { m_cancel = true; }

} // namespace wendax
