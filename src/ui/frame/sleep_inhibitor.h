#pragma once
// Keeps the desktop from locking the screen or going to sleep while a
// recording plays, through the freedesktop idle inhibition call on the
// session bus (org.freedesktop.ScreenSaver Inhibit / UnInhibit), and lets it
// again once playing stops. The calls never wait: without a bus or a
// service, nothing happens.

#include <QObject>

#include <optional>

namespace wendax {

inline constexpr char kScreenSaverService[] = "org.freedesktop.ScreenSaver";
inline constexpr char kScreenSaverPath[] = "/org/freedesktop/ScreenSaver";

class CSleepInhibitor : public QObject {
    Q_OBJECT
public:
    explicit CSleepInhibitor(QObject* parent = nullptr);
    // Playing ends the inhibition too.
    ~CSleepInhibitor() override;

    // Whether the desktop must stay awake now; repeated values do nothing.
    void SetPlaying(bool playing);
    bool Inhibited() const { return m_cookie.has_value(); }

signals:
    // The desktop answered (tests, traces).
    void inhibitionChanged(bool inhibited);

private:
    void request();
    void release();

    bool m_wanted = false;
    bool m_asking = false;          // an Inhibit call is on its way
    std::optional<quint32> m_cookie; // the desktop's answer while inhibited
};

} // namespace wendax
