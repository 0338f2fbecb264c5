/*
 * Runs one keep at a time on a worker thread, which opens its own catalog connection, builds a
 * keeper on it and emits its progress and report as signals. The cancel flag is all that the
 * caller and a running keep share.
 */
#include "core/library/library_keep_runner.h"

namespace wendax {

CLibraryKeepRunner::CLibraryKeepRunner(QObject* parent) : QObject(parent)
{
    // Queued signals can carry only registered types.
    qRegisterMetaType<SKeepProgress>();
    qRegisterMetaType<SKeepReport>();
}

CLibraryKeepRunner::~CLibraryKeepRunner()
{
    m_cancel = true;
    Wait();
}

void CLibraryKeepRunner::Wait()
{
    if (m_thread)
        m_thread->wait();
}

bool CLibraryKeepRunner::Start(std::vector<const SXRKVideoExtItem*> recordings, const QString& cardRoot,
                               const QString& libraryFolder, const SCatalogConnection& connection, LibraryEventFinder events)
{
    if (IsRunning())
        return false;
    // The last thread has ended or is about to; only then may its object be replaced and the flag
    // cleared.
    Wait();
    m_cancel = false;
    m_thread.reset(QThread::create([this, recordings = std::move(recordings), cardRoot, libraryFolder, connection,
                                    events = std::move(events)] {
        CLibraryCatalog catalog;
        SKeepReport report;
        if (!catalog.Open(connection)) {
            report.failed = int(recordings.size());
            report.errors << catalog.LastError();
            emit finished(report);
            return;
        }
        CLibraryKeeper keeper(catalog, libraryFolder);
        keeper.SetCancel(&m_cancel);
        keeper.SetEventFinder(events);
        keeper.SetProgress([this](const SKeepProgress& p) { emit progress(p); });
        report = keeper.Keep(recordings, cardRoot);
        emit finished(report);
    }));
    m_thread->start();
    return true;
}

} // namespace wendax
