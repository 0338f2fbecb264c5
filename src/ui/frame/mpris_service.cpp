/*
 * Puts the player on the session bus and tells clients what changes. The constructor hangs both
 * adaptors on one private object and registers that object and then the service name. After that
 * StateChanged compares each new state with m_told, the last one seen, and sends the differences
 * as one PropertiesChanged signal, with Seeked added when a seek took place. PlaybackStatus and
 * Metadata serve both these signals and the adaptors' property reads, so the two agree. Without a
 * registered name the state is still followed but nothing is sent.
 */
#include "ui/frame/mpris_service.h"

#include "ui/frame/hub_messages.h"
#include "ui/frame/mpris_adaptors.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QUrl>

#include <cmath>

namespace wendax {

namespace {

constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";

// The track's object path: the same recording keeps it, another gets another.
QDBusObjectPath TrackId(const QString& path)
{
    // The path MPRIS reserves for "no track", so the id is a valid object path even with nothing
    // open.
    if (path.isEmpty())
        return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    // A D-Bus path element allows only ASCII letters, digits and underscores, which a file path
    // would break. The first 16 hex digits of the hash fit, and they depend on the path alone, so
    // the id is the same after a restart.
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QDBusObjectPath(QStringLiteral("/com/zelmorinc/WendaxPlayer/Recording/R") + QString::fromLatin1(hash));
}

} // namespace

CMprisService::CMprisService(IDesktopPlayer& player, QObject* parent)
    : QObject(parent), m_player(player), m_object(new QObject(this))
{
    // Both adaptors have to exist before registerObject exports the object. They are its children,
    // so nothing else needs to delete them.
    new CMprisRootAdaptor(*this, m_object);
    new CMprisPlayerAdaptor(*this, m_object);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCDebug(lcApp) << "no session bus: no media keys";
        return;
    }
    // The object goes first and the name second: a client that reacts to the name appearing finds
    // the interfaces already answering.
    if (!bus.registerObject(QLatin1String(kMprisObjectPath), m_object)) {
        qCDebug(lcApp) << "the media player object cannot be registered";
        return;
    }
    // Fails when another process already owns the name, for example. StateChanged then sends
    // nothing.
    m_registered = bus.registerService(QLatin1String(kMprisServiceName));
    qCDebug(lcApp) << "media player on the session bus:" << (m_registered ? QStringLiteral("yes") : bus.lastError().message());
    // The starting point for comparison, so the first StateChanged reports only what differs from
    // now.
    m_told = m_player.DesktopPlayerState();
}

CMprisService::~CMprisService()
{
    if (!m_registered)
        return;
    // The reverse of the constructor's order: the name goes before the object, so clients see the
    // player leave before its interfaces stop answering.
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QLatin1String(kMprisServiceName));
    bus.unregisterObject(QLatin1String(kMprisObjectPath));
}

QString CMprisService::PlaybackStatus(const SDesktopPlayerState& state)
{
    switch (state.player.status) {
    case SPlayerState::EStatus::Stopped: return QStringLiteral("Stopped");
    case SPlayerState::EStatus::Paused: return QStringLiteral("Paused");
    case SPlayerState::EStatus::Playing: return QStringLiteral("Playing");
    }
    // Reached only with a value outside the enumeration; the cases above return for each named
    // status.
    return QStringLiteral("Stopped");
}

QVariantMap CMprisService::Metadata(const SDesktopPlayerState& state)
{
    QVariantMap metadata;
    metadata.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(TrackId(state.player.path)));
    // With nothing open the map holds the track id alone.
    if (state.player.path.isEmpty())
        return metadata;
    metadata.insert(QStringLiteral("xesam:title"), state.name);
    metadata.insert(QStringLiteral("xesam:url"), QUrl::fromLocalFile(state.player.path).toString());
    if (!state.driveTitle.isEmpty())
        metadata.insert(QStringLiteral("xesam:album"), state.driveTitle);
    // A length that is zero, negative or not finite is left out rather than sent as a wrong
    // number. 90.5 seconds goes out as 90500000.
    if (state.player.length > 0 && std::isfinite(state.player.length))
        metadata.insert(QStringLiteral("mpris:length"), qlonglong(std::llround(state.player.length * 1e6)));
    if (!state.artPath.isEmpty())
        metadata.insert(QStringLiteral("mpris:artUrl"), QUrl::fromLocalFile(state.artPath).toString());
    return metadata;
}

// Called from the main frame's onPlayerState. Position is not among the signalled properties:
// clients work it out from the rate and are corrected by Seeked.
void CMprisService::StateChanged()
{
    const SDesktopPlayerState now = m_player.DesktopPlayerState();
    QVariantMap changed;
    if (now.player.status != m_told.player.status)
        changed.insert(QStringLiteral("PlaybackStatus"), PlaybackStatus(now));
    // These are the fields Metadata reads. One that is added there must be compared here too, or
    // clients keep the old map.
    if (now.player.path != m_told.player.path || now.player.length != m_told.player.length || now.name != m_told.name ||
        now.driveTitle != m_told.driveTitle || now.artPath != m_told.artPath)
        changed.insert(QStringLiteral("Metadata"), Metadata(now));
    if (now.player.rate != m_told.player.rate)
        changed.insert(QStringLiteral("Rate"), now.player.rate);
    if (now.player.volume != m_told.player.volume)
        changed.insert(QStringLiteral("Volume"), now.player.volume);
    if (now.canGoNext != m_told.canGoNext)
        changed.insert(QStringLiteral("CanGoNext"), now.canGoNext);
    if (now.canGoPrevious != m_told.canGoPrevious)
        changed.insert(QStringLiteral("CanGoPrevious"), now.canGoPrevious);
    // Compares only stopped against not stopped: going from Playing to Paused leaves CanSeek as it
    // was and is not reported.
    if ((now.player.status == SPlayerState::EStatus::Stopped) != (m_told.player.status == SPlayerState::EStatus::Stopped))
        changed.insert(QStringLiteral("CanSeek"), now.player.status != SPlayerState::EStatus::Stopped);

    // A seek landed: the position jumped. Another recording is told by its
    // metadata instead.
    const bool jumped = now.player.status != SPlayerState::EStatus::Stopped && now.player.path == m_told.player.path &&
                        now.player.seeks != m_told.player.seeks;
    // Stored even when nothing can be sent, and before the signals go out, so a change is reported
    // once.
    m_told = now;
    if (!m_registered)
        return;
    if (!changed.isEmpty())
        signalChanges(QLatin1String(kPlayerInterface), changed);
    if (jumped) {
        // The adaptor was made as a child of this object in the constructor, so it is found by
        // type; QtDBus relays its signal to the bus.
        if (auto* player = m_object->findChild<CMprisPlayerAdaptor*>())
            emit player->Seeked(qlonglong(std::llround(now.player.position * 1e6)));
    }
}

void CMprisService::signalChanges(const QString& interface, const QVariantMap& changed)
{
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(kMprisObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The empty list is the signal's third argument, the properties whose new value is withheld;
    // here the values themselves are sent.
    signal << interface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

} // namespace wendax
