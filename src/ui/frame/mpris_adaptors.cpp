/*
 * Turns D-Bus property reads and method calls into calls on the player that CMprisService hands
 * out. A read of changing state fetches a fresh DesktopPlayerState and picks or converts what it
 * needs; playback commands and writable properties leave as a DesktopPlayerRequest, while raising,
 * quitting and opening a file have calls of their own. The player counts time in seconds and the
 * bus in whole microseconds, so the conversion is made here in both directions.
 */
#include "ui/frame/mpris_adaptors.h"

#include "ui/frame/mpris_service.h"

#include <QUrl>

#include <cmath>

namespace wendax {

namespace {

constexpr double kMicroseconds = 1e6;

// Rounds to the nearest microsecond: 1.5 seconds gives 1500000. NaN and infinity become 0, because
// llround has no defined result for them.
qlonglong Microseconds(double seconds) { return std::isfinite(seconds) ? qlonglong(std::llround(seconds * kMicroseconds)) : 0; }

} // namespace

// ---- org.mpris.MediaPlayer2 ----

CMprisRootAdaptor::CMprisRootAdaptor(CMprisService& service, QObject* object)
    : QDBusAbstractAdaptor(object), m_service(service)
{
}

QString CMprisRootAdaptor::Identity() const { return QStringLiteral("Wendax Player"); }

QString CMprisRootAdaptor::DesktopEntry() const { return QStringLiteral("com.zelmorinc.WendaxPlayer"); }

QStringList CMprisRootAdaptor::SupportedUriSchemes() const { return {QStringLiteral("file")}; }

QStringList CMprisRootAdaptor::SupportedMimeTypes() const
{
    // The containers the scanner reads, as the desktop entry lists them.
    return {QStringLiteral("video/quicktime"), QStringLiteral("video/mp4"), QStringLiteral("video/mp2t"),
            QStringLiteral("video/x-msvideo"), QStringLiteral("video/vnd.avi"), QStringLiteral("inode/directory")};
}

void CMprisRootAdaptor::Raise() { m_service.Player().DesktopRaise(); }

void CMprisRootAdaptor::Quit() { m_service.Player().DesktopQuit(); }

// ---- org.mpris.MediaPlayer2.Player ----

CMprisPlayerAdaptor::CMprisPlayerAdaptor(CMprisService& service, QObject* object)
    : QDBusAbstractAdaptor(object), m_service(service)
{
}

QString CMprisPlayerAdaptor::PlaybackStatus() const
{
    // The same static conversion fills the change signals, so a client reads the word it was told.
    return CMprisService::PlaybackStatus(m_service.Player().DesktopPlayerState());
}

double CMprisPlayerAdaptor::Rate() const { return m_service.Player().DesktopPlayerState().player.rate; }

void CMprisPlayerAdaptor::setRate(double rate) { m_service.Player().DesktopPlayerRequest(EPlayerRequest::SetRate, rate); }

QVariantMap CMprisPlayerAdaptor::Metadata() const { return CMprisService::Metadata(m_service.Player().DesktopPlayerState()); }

double CMprisPlayerAdaptor::Volume() const { return m_service.Player().DesktopPlayerState().player.volume; }

void CMprisPlayerAdaptor::setVolume(double volume)
{
    m_service.Player().DesktopPlayerRequest(EPlayerRequest::SetVolume, volume);
}

qlonglong CMprisPlayerAdaptor::Position() const
{
    return Microseconds(m_service.Player().DesktopPlayerState().player.position);
}

bool CMprisPlayerAdaptor::CanGoNext() const { return m_service.Player().DesktopPlayerState().canGoNext; }

bool CMprisPlayerAdaptor::CanGoPrevious() const { return m_service.Player().DesktopPlayerState().canGoPrevious; }

bool CMprisPlayerAdaptor::CanSeek() const
{
    // A paused recording counts as seekable too. StateChanged applies the same test when it
    // signals CanSeek, so the two must change together.
    return m_service.Player().DesktopPlayerState().player.status != SPlayerState::EStatus::Stopped;
}

void CMprisPlayerAdaptor::Next() { m_service.Player().DesktopPlayerRequest(EPlayerRequest::Next); }

void CMprisPlayerAdaptor::Previous() { m_service.Player().DesktopPlayerRequest(EPlayerRequest::Previous); }

void CMprisPlayerAdaptor::Pause() { m_service.Player().DesktopPlayerRequest(EPlayerRequest::Pause); }

void CMprisPlayerAdaptor::PlayPause() { m_service.Player().DesktopPlayerRequest(EPlayerRequest::PlayPause); }

void CMprisPlayerAdaptor::Stop() { m_service.Player().DesktopPlayerRequest(EPlayerRequest::Stop); }

void CMprisPlayerAdaptor::Play() { m_service.Player().DesktopPlayerRequest(EPlayerRequest::Play); }

void CMprisPlayerAdaptor::Seek(qlonglong offset)
{
    // The offset is signed and relative: -5000000 becomes -5.0 seconds. The main frame adds it to
    // the current position and goes to the next recording when the sum passes the end.
    m_service.Player().DesktopPlayerRequest(EPlayerRequest::SeekBy, double(offset) / kMicroseconds);
}

void CMprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position)
{
    // Only for the recording the desktop still shows: a request that crossed
    // a change of recording is dropped, as the interface says.
    const QVariantMap metadata = Metadata();
    // The current id is worked out afresh from the open path. With nothing open it is the NoTrack
    // path, so a request that carries a recording's id is dropped then as well.
    if (metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>() != trackId)
        return;
    m_service.Player().DesktopPlayerRequest(EPlayerRequest::SetPosition, double(position) / kMicroseconds);
}

void CMprisPlayerAdaptor::OpenUri(const QString& uri)
{
    const QUrl url(uri);
    // Only file: URLs pass, which agrees with SupportedUriSchemes. A bare path such as /a/b.mp4
    // has no scheme and is ignored, as is a web address; the caller gets no error.
    if (url.isLocalFile())
        m_service.Player().DesktopOpen(url.toLocalFile());
}

} // namespace wendax
