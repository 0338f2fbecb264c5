#pragma once
// Runs a keep on a thread of its own (the window never waits for a copy),
// with a catalog connection of that thread's own. The recordings handed to
// Start belong to a scan: the caller leaves that scan alone until finished().

#include "core/library/library_keeper.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>

namespace wendax {

class CLibraryKeepRunner : public QObject {
    Q_OBJECT
public:
    explicit CLibraryKeepRunner(QObject* parent = nullptr);
    // Cancels a keep under way and waits for it to stop.
    ~CLibraryKeepRunner() override;

    // False while a keep runs.
    bool Start(std::vector<const SXRKVideoExtItem*> recordings, const QString& cardRoot, const QString& libraryFolder,
               const SCatalogConnection& connection, LibraryEventFinder events = {});
    void Cancel() { m_cancel = true; }
    bool IsRunning() const { return m_thread && m_thread->isRunning(); }
    // Blocks until the keep has ended (tests).
    void Wait();

signals:
    // Queued to the runner's thread.
    void progress(const wendax::SKeepProgress& state);
    void finished(const wendax::SKeepReport& report);

private:
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_cancel{false};
};

} // namespace wendax

Q_DECLARE_METATYPE(wendax::SKeepProgress)
Q_DECLARE_METATYPE(wendax::SKeepReport)
