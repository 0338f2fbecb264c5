#include "ui/frame/system_events.h"

#include "core/files/file_name.h"
#include "core/scan/disk_list.h"
#include "ui/frame/hub_messages.h"

#include <QDBusConnection>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace wendax {

CMountWatcher::CMountWatcher(const QString& mountTable, QObject* parent) : QObject(parent), m_path(mountTable)
{
    m_mountPoints = readMountPoints();
    if (!m_path.startsWith(u"/proc/")) {
        // A table kept in a plain file (one standing in for the system's)
        // raises no condition when it changes; watch the file instead.
        // Its folder is watched too, for a table replaced by a new file.
        auto* files = new QFileSystemWatcher({m_path, QFileInfo(m_path).absolutePath()}, this);
        const auto reread = [this, files] {
            // A table replaced by a rename is a new file: watch that one. (The
            // old one may live on, held open below, and would stay watched.)
            files->removePath(m_path);
            files->addPath(m_path);
            CheckNow();
        };
        connect(files, &QFileSystemWatcher::fileChanged, this, reread);
        connect(files, &QFileSystemWatcher::directoryChanged, this, reread);
    }
    m_fd = ::open(EncodeFileName(m_path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        // The condition stays raised until the table is read again from the start.
        char buffer[4096];
        ::lseek(m_fd, 0, SEEK_SET);
        while (::read(m_fd, buffer, sizeof buffer) > 0) {
        }
        CheckNow();
    });
}

CMountWatcher::~CMountWatcher()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

QSet<QString> CMountWatcher::readMountPoints() const
{
    QFile file(m_path);
    QSet<QString> points;
    if (!file.open(QIODevice::ReadOnly))
        return points;
    // sysfs is not consulted: every mount counts, cards and others alike, as
    // the platform's device messages do not say which drive changed either.
    for (const SMountedVolume& volume : ParseMountTable(file.readAll(), QString()))
        points.insert(volume.mountPoint);
    return points;
}

void CMountWatcher::CheckNow()
{
    const QSet<QString> now = readMountPoints();
    for (const QString& point : now)
        if (!m_mountPoints.contains(point))
            emit deviceChange(DBT_DEVICEARRIVAL, point);
    for (const QString& point : std::as_const(m_mountPoints))
        if (!now.contains(point))
            emit deviceChange(DBT_DEVICEREMOVECOMPLETE, point);
    m_mountPoints = now;
}

CPowerEvents::CPowerEvents(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        qCDebug(lcFrame) << "no system bus: suspend and resume go unnoticed";
        return;
    }
    m_listening = bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                              QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                              this, SLOT(onPrepareForSleep(bool)));
}

void CPowerEvents::onPrepareForSleep(bool start)
{
    emit powerBroadcast(start ? PBT_APMSUSPEND : PBT_APMRESUMESUSPEND);
}

} // namespace wendax
