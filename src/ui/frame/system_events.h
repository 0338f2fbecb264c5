#pragma once
// Card insertion and removal and suspend and resume, as the main frame hears
// of them.
//
// CMountWatcher watches the mount table: the kernel marks /proc/self/mounts
// with an exceptional condition (POLLPRI) whenever a file system is mounted
// or unmounted, so a socket notifier on it wakes us without polling. Each new
// mount point is an arrival, each vanished one a removal.
//
// CPowerEvents listens to logind's PrepareForSleep on the system bus; without
// a system bus it reports nothing.

#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

class QSocketNotifier;

namespace wendax {

// Device-change events, with the platform's numbers.
enum DeviceEvent : int {
    DBT_DEVICEARRIVAL = 0x8000,
    DBT_DEVICEREMOVECOMPLETE = 0x8004,
};

// Power-broadcast events.
enum PowerEvent : int {
    PBT_APMSUSPEND = 4,
    PBT_APMSTANDBY = 5,
    PBT_APMRESUMESUSPEND = 7,
    PBT_APMRESUMESTANDBY = 8,
};

class CMountWatcher : public QObject {
    Q_OBJECT
public:
    // Watches `mountTable` (a file in /proc/mounts format).
    explicit CMountWatcher(const QString& mountTable = QStringLiteral("/proc/self/mounts"), QObject* parent = nullptr);
    ~CMountWatcher() override;

    // Reads the table again and reports what changed since the last reading.
    void CheckNow();
    // False when the table cannot be watched (no such file): no events then.
    bool IsWatching() const { return m_notifier != nullptr; }

signals:
    void deviceChange(int event, const QString& mountPoint);

private:
    QSet<QString> readMountPoints() const;

    QString m_path;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QSet<QString> m_mountPoints;
};

class CPowerEvents : public QObject {
    Q_OBJECT
public:
    explicit CPowerEvents(QObject* parent = nullptr);
    // True when connected to logind's signal.
    bool IsListening() const { return m_listening; }

signals:
    void powerBroadcast(int event);

private slots:
    void onPrepareForSleep(bool start);

private:
    bool m_listening = false;
};

} // namespace wendax
