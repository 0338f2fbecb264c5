#pragma once
// The player on the session bus as MPRIS 2 describes a media player
// (org.mpris.MediaPlayer2.wendax at /org/mpris/MediaPlayer2): the desktop's
// media keys and player widgets play, pause, stop, seek, change recordings,
// the rate and the volume, and show what plays. Requests go to the main
// frame, which hands them on like the panel's keys; the frame tells the
// service when what it shows changed (UM_PLAYER_STATE), and the service
// says so on the bus.

#include "ui/frame/pane_interfaces.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace wendax {

// What the desktop's player controls see: the panel's state and the
// recording's names.
struct SDesktopPlayerState {
    SPlayerState player;
    QString name;       // the recording's file name
    QString driveTitle; // the drive's title (street addresses), may be empty
    QString artPath;    // the recording's list thumbnail, empty when none
    bool canGoNext = false;
    bool canGoPrevious = false;
};

// The window as the service drives it: the main frame.
class IDesktopPlayer {
public:
    virtual ~IDesktopPlayer() = default;
    virtual SDesktopPlayerState DesktopPlayerState() const = 0;
    virtual void DesktopPlayerRequest(EPlayerRequest request, double value = 0.0) = 0;
    // A recording or folder named by the desktop (OpenUri).
    virtual void DesktopOpen(const QString& path) = 0;
    virtual void DesktopRaise() = 0;
    virtual void DesktopQuit() = 0;
};

inline constexpr char kMprisServiceName[] = "org.mpris.MediaPlayer2.wendax";
inline constexpr char kMprisObjectPath[] = "/org/mpris/MediaPlayer2";

class CMprisService : public QObject {
    Q_OBJECT
public:
    // Registers on the session bus; without one (or with the name taken)
    // the service stays silent and Registered() says false.
    explicit CMprisService(IDesktopPlayer& player, QObject* parent = nullptr);
    ~CMprisService() override;

    bool Registered() const { return m_registered; }
    IDesktopPlayer& Player() const { return m_player; }
    // The frame heard UM_PLAYER_STATE: changed properties are signalled, a
    // jump of the position too (Seeked).
    void StateChanged();

    // The properties as the bus reads them, from the state given.
    static QString PlaybackStatus(const SDesktopPlayerState& state);
    static QVariantMap Metadata(const SDesktopPlayerState& state);

private:
    void signalChanges(const QString& interface, const QVariantMap& changed);

    IDesktopPlayer& m_player;
    QObject* m_object = nullptr; // carries the two adaptors at the object path
    bool m_registered = false;
    SDesktopPlayerState m_told; // as the bus heard it last
};

} // namespace wendax
