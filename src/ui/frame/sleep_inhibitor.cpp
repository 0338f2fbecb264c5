/*
 * Turns the playing state into at most one idle inhibition held at the desktop. SetPlaying records
 * what is wanted, request() asks for a cookie without waiting, and release() hands that cookie
 * back. The answer comes later through the event loop, when the wish may have changed, so its
 * handler checks m_wanted again.
 */
#include "ui/frame/sleep_inhibitor.h"

#include "ui/frame/hub_messages.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace wendax {

namespace {

QDBusMessage ScreenSaverCall(const char* method)
{
    return QDBusMessage::createMethodCall(QLatin1String(kScreenSaverService), QLatin1String(kScreenSaverPath),
                                          QLatin1String(kScreenSaverService), QLatin1String(method));
}

} // namespace

CSleepInhibitor::CSleepInhibitor(QObject* parent) : QObject(parent) {}

CSleepInhibitor::~CSleepInhibitor()
{
    m_wanted = false;
    release();
}

void CSleepInhibitor::SetPlaying(bool playing)
{
    if (playing == m_wanted)
        return;
    m_wanted = playing;
    if (playing)
        request();
    else
        release();
}

void CSleepInhibitor::request()
{
    // One call or one cookie is enough: play, stop, play before the answer sends a single Inhibit,
    // and its cookie is kept because m_wanted is true again.
    if (m_asking || m_cookie)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = ScreenSaverCall("Inhibit");
    call << QStringLiteral("com.zelmorinc.WendaxPlayer") << tr("Playing a recording");
    m_asking = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        m_asking = false;
        const QDBusPendingReply<quint32> reply = *w;
        if (reply.isError()) {
            qCDebug(lcApp) << "the desktop keeps its idle rules:" << reply.error().message();
            return;
        }
        m_cookie = reply.value();
        qCDebug(lcApp) << "screen lock and sleep held off, cookie" << *m_cookie;
        emit inhibitionChanged(true);
        // Playing stopped while the desktop was answering.
        if (!m_wanted)
            release();
    });
}

void CSleepInhibitor::release()
{
    // While the answer is still due there is no cookie to hand back; the reply handler calls this
    // again once it has one.
    if (!m_cookie)
        return;
    QDBusMessage call = ScreenSaverCall("UnInhibit");
    call << *m_cookie;
    m_cookie.reset();
    QDBusConnection::sessionBus().send(call);
    qCDebug(lcApp) << "screen lock and sleep allowed again";
    emit inhibitionChanged(false);
}

} // namespace wendax
