/*
 * Declares the two adaptors that are attached to one plain QObject. QtDBus exports their
 * properties, public slots and signals under the interface named in each Q_CLASSINFO, so the names
 * and signatures here are what bus clients see, and renaming one breaks those clients. Both
 * adaptors reach the player through the service.
 */
#pragma once
// The two D-Bus interfaces of MPRIS 2 over CMprisService: the media player
// itself (org.mpris.MediaPlayer2) and its playback (…MediaPlayer2.Player).
// Each method and property is answered from the window's state at the time
// it is asked.

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

namespace wendax {

class CMprisService;

class CMprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
public:
    // The object becomes the adaptor's parent and deletes it; it must be the one registered on the
    // bus, or the interface is not exported.
    CMprisRootAdaptor(CMprisService& service, QObject* object);

    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    QString Identity() const;
    QString DesktopEntry() const;
    QStringList SupportedUriSchemes() const;
    QStringList SupportedMimeTypes() const;

public slots:
    void Raise();
    void Quit();

private:
    // Not owned. The service is the parent of the object that holds the adaptors, so they are
    // destroyed along with it.
    CMprisService& m_service;
};

class CMprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate WRITE setRate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(double MinimumRate READ MinimumRate)
    Q_PROPERTY(double MaximumRate READ MaximumRate)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPause)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)
public:
    CMprisPlayerAdaptor(CMprisService& service, QObject* object);

    QString PlaybackStatus() const;
    double Rate() const;
    void setRate(double rate);
    QVariantMap Metadata() const;
    double Volume() const;
    void setVolume(double volume);
    qlonglong Position() const; // microseconds
    double MinimumRate() const { return 0.5; }
    double MaximumRate() const { return 4.0; }
    bool CanGoNext() const;
    bool CanGoPrevious() const;
    // Constant because Play has a use with nothing open too: the main frame then tries the list's
    // selection and after it the first recording.
    bool CanPlay() const { return true; }
    bool CanPause() const { return true; }
    bool CanSeek() const;
    bool CanControl() const { return true; }

public slots:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath& trackId, qlonglong position);
    void OpenUri(const QString& uri);

signals:
    // Emitted by CMprisService::StateChanged, not by this class. It carries the absolute position
    // in microseconds, whereas Seek takes an offset.
    void Seeked(qlonglong position);

private:
    CMprisService& m_service;
};

} // namespace wendax
