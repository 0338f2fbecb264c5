// The desktop's player controls drive the real player on a private session
// bus (dbus-run-session): playerctl and gdbus speak MPRIS 2 to it as media keys
// and desktop widgets do, and a stand-in screen saver on the same bus hears
// when the player keeps the desktop awake.

#include "e2e/player_fixture.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QUrl>

#include <cmath>
#include <vector>

namespace wendax {
namespace {

using test::waitFor;

// org.freedesktop.ScreenSaver as a desktop offers it: each Inhibit answers a
// new cookie, UnInhibit takes one back.
class CFakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Cookies given out and not yet handed back. One entry means one inhibition is in force; an
    // empty list means the desktop may sleep.
    std::vector<quint32> active;
    // Counts the Inhibit calls and is not lowered by UnInhibit, so a test can tell a second
    // inhibition from the first one still being in force.
    int inhibits = 0;
    QString reason;

public slots:
    // The slot is the D-Bus method itself: its name, its two strings and its unsigned 32-bit
    // result form the signature callers use, so changing one of them breaks the call.
    quint32 Inhibit(const QString& application, const QString& why)
    {
        (void)application;
        // Stored before the cookie goes into the list: once a test sees the list filled, the
        // reason is there to read.
        reason = why;
        // Counted up before use, so the cookies run 1, 2, 3 and 0 is not given out.
        active.push_back(quint32(++inhibits));
        return active.back();
    }
    // A cookie that is not in the list changes nothing, and the caller gets no error for it.
    void UnInhibit(quint32 cookie) { std::erase(active, cookie); }
};

// What the player said on the bus: PlaybackStatus changes and Seeked signals.
class CSignalLog : public QObject {
    Q_OBJECT
public:
    // In order of arrival and not cleared during a test, so looking a status up here asks whether
    // it was ever announced.
    QStringList statuses;
    // Positions in microseconds, the unit of MPRIS; the newest is at the back.
    std::vector<qlonglong> seeks;

public slots:
    // The parameter types have to match the SLOT text given to connect in SetUp, which Qt looks up
    // by name at run time and the compiler does not check.
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated)
    {
        (void)invalidated;
        // The same signal also carries changes of other interfaces and properties at this path. A
        // volume change, for instance, brings no PlaybackStatus and is passed over.
        if (interface == u"org.mpris.MediaPlayer2.Player" && changed.contains(QStringLiteral("PlaybackStatus")))
            statuses << changed.value(QStringLiteral("PlaybackStatus")).toString();
    }
    void onSeeked(qlonglong position) { seeks.push_back(position); }
};

// Qt keeps connections by name. SetUp and TearDown have to use the same one, which also keeps this
// connection apart from the default one to the user's own session bus.
constexpr char kBusName[] = "wendax-desktop-player-test";

// The test process is a service and a listener on the private bus at once. Calls and signals reach
// its two objects through its own event loop, some time after a command has returned, so the tests
// wait for their effects.
class DesktopPlayer : public test::PlayerFixture {
protected:
    // The bus comes up first, then the screen saver and the signal subscriptions. The tests start
    // the player after that, so its first Inhibit call finds a service and its first signals are
    // heard.
    void SetUp() override
    {
        PlayerFixture::SetUp();
        // A skip or a fatal failure in the base class returns from the base SetUp alone, so it is
        // asked for again here.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_card = test::sharedDemoCard(QStringLiteral("desktop-player-card"));
        ASSERT_FALSE(m_card.isEmpty());
        // The bus lives as long as the command it runs: this one says where
        // the bus is and then waits for its input to close.
        m_session.start(QStringLiteral("dbus-run-session"),
                        {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("printf '%s\\n' \"$DBUS_SESSION_BUS_ADDRESS\"; exec cat >/dev/null")});
        ASSERT_TRUE(m_session.waitForStarted(10000));
        // The address may come in pieces, so they are gathered until the newline that ends it. The
        // loop also ends when the process stops early; the address may then be empty, which the
        // check below reports with the error output.
        ASSERT_TRUE(waitFor([&] {
            m_session.waitForReadyRead(100);
            m_address += QString::fromLocal8Bit(m_session.readAllStandardOutput());
            return m_address.contains(u'\n') || m_session.state() != QProcess::Running;
        }));
        // The newline has to go: the text is used as it is in the environment and as gdbus's
        // --address.
        m_address = m_address.trimmed();
        ASSERT_FALSE(m_address.isEmpty()) << m_session.readAllStandardError().toStdString();

        QDBusConnection bus = QDBusConnection::connectToBus(m_address, QLatin1String(kBusName));
        ASSERT_TRUE(bus.isConnected());
        // The object is registered before the service name, so nobody can find the name while the
        // object is still absent. The exported slots answer under the interface named in
        // Q_CLASSINFO.
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &m_screenSaver,
                                       QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        const QString path = QStringLiteral("/org/mpris/MediaPlayer2");
        // An empty service name accepts the signal from any sender. The player is not on the bus
        // yet, and nothing here has to know its name.
        bus.connect({}, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), &m_signals,
                    SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
        bus.connect({}, path, QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Seeked"), &m_signals,
                    SLOT(onSeeked(qlonglong)));
    }
    // Taken down in reverse: the player, then this process's connection, and last the bus both of
    // them use.
    void TearDown() override
    {
        // Still running when a test stopped halfway; a test that reached its end has already seen
        // the player exit.
        if (m_player && m_player->state() != QProcess::NotRunning) {
            m_player->kill();
            m_player->waitForFinished(10000);
        }
        QDBusConnection::disconnectFromBus(QLatin1String(kBusName));
        // Closing the input ends cat, the command the bus was started for, and dbus-run-session
        // ends with it.
        m_session.closeWriteChannel();
        if (!m_session.waitForFinished(10000))
            m_session.kill();
    }
    // Puts the player's tools on the private bus instead of the user's. The address is empty until
    // SetUp has read it.
    QProcessEnvironment environment() const override
    {
        QProcessEnvironment env = PlayerFixture::environment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        return env;
    }

    QString recording(int index) const
    {
        // Sorted by name, so index 0 is the first recording. An index past the end gives an empty
        // name, and the path is then the folder itself.
        QStringList movs = QDir(m_card + QStringLiteral("/REC")).entryList({QStringLiteral("*.MOV")}, QDir::Files, QDir::Name);
        return m_card + QStringLiteral("/REC/") + movs.value(index);
    }

    // playerctl on the private bus, talking to this player only.
    QString playerctl(const QStringList& args) const
    {
        const test::ProcessResult r = test::runProcess(
            QStringLiteral("playerctl"), QStringList{QStringLiteral("--player=wendax")} + args, 30000, environment());
        // A failed command counts against the test even inside a polling loop that succeeds later,
        // so polling belongs after the player has come up; startOn waits for the window first.
        EXPECT_EQ(r.exitCode, 0) << args.join(u' ').toStdString() << ": " << r.err.toStdString();
        return QString::fromUtf8(r.out).trimmed();
    }
    bool waitForStatus(const QString& status) const
    {
        return waitFor([&] { return playerctl({QStringLiteral("status")}) == status; }, 30000, 100);
    }
    // Empty while nothing is shown.
    QString title() const
    {
        return playerctl({QStringLiteral("metadata"), QStringLiteral("--format"), QStringLiteral("{{xesam:title}}")});
    }
    // playerctl gives seconds with a fraction, unlike the microseconds on the bus. Text that is no
    // number reads as 0.
    double position() const { return playerctl({QStringLiteral("position")}).toDouble(); }

    // gdbus on the private bus: a method of the player, or a property set.
    test::ProcessResult gdbus(const QString& method, const QStringList& args = {}) const
    {
        // The arguments are in GVariant text form, such as <1.8> for a variant holding a double.
        // The result goes back unchecked, so the caller looks at the exit code.
        return test::runProcess(QStringLiteral("gdbus"),
                                QStringList{QStringLiteral("call"), QStringLiteral("--address"), m_address, QStringLiteral("--dest"),
                                            QStringLiteral("org.mpris.MediaPlayer2.wendax"), QStringLiteral("--object-path"),
                                            QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("--method"), method} +
                                    args,
                                30000, environment());
    }

    // Returns after playerctl has reported Playing, so a test's first command meets an open
    // recording and not a player still loading.
    void startOn(const QString& path)
    {
        m_player = startPlayer({path});
        ASSERT_TRUE(waitForWindow(*m_player)) << m_player->readAllStandardError().toStdString();
        ASSERT_TRUE(waitForStatus(QStringLiteral("Playing"))) << m_player->readAllStandardError().toStdString();
    }

    QString m_card;
    QProcess m_session;
    QString m_address;
    // Qt keeps a bare pointer to the registered object and does not own it. TearDown closes the
    // connection before this member is destroyed.
    CFakeScreenSaver m_screenSaver;
    CSignalLog m_signals;
    std::unique_ptr<QProcess> m_player;
};

TEST_F(DesktopPlayer, ShowsTheRecordingAndFollowsPlayPauseSeekVolumeAndRate)
{
    const QString first = recording(0);
    startOn(first);

    // What the desktop's widget shows: the recording, its length, its
    // thumbnail, where it is.
    EXPECT_EQ(title(), QFileInfo(first).fileName());
    EXPECT_EQ(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")}), QUrl::fromLocalFile(first).toString());
    // In microseconds, so this asks for more than one second.
    EXPECT_GT(playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:length")}).toLongLong(), 1000000);
    // A URL that is not a local file gives an empty path below, and the check fails.
    const QUrl art(playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:artUrl")}));
    EXPECT_TRUE(QFileInfo(art.toLocalFile()).isFile()) << art.toString().toStdString();
    EXPECT_FALSE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:album")}).isEmpty()) << "the drive's title";
    const double early = position();
    EXPECT_TRUE(waitFor([&] { return position() > early + 0.5; }, 20000, 100)) << "the position follows the picture";

    // Playing keeps the desktop awake, with a reason it can show.
    ASSERT_TRUE(waitFor([&] { return m_screenSaver.active.size() == 1; }));
    EXPECT_EQ(m_screenSaver.reason, QStringLiteral("Playing a recording"));

    playerctl({QStringLiteral("pause")});
    ASSERT_TRUE(waitForStatus(QStringLiteral("Paused")));
    EXPECT_TRUE(waitFor([&] { return m_signals.statuses.contains(QStringLiteral("Paused")); })) << "told, not only asked";
    EXPECT_TRUE(waitFor([&] { return m_screenSaver.active.empty(); })) << "paused: the desktop may sleep again";
    // Set while paused, so the position stays at 1 second while it is polled instead of running on
    // past the tolerance.
    playerctl({QStringLiteral("position"), QStringLiteral("1")});
    EXPECT_TRUE(waitFor([&] { return std::abs(position() - 1.0) < 0.3; }, 20000, 100)) << position();
    // The last signal counts: 1000000 microseconds divided by 1e6 is 1.0, and 0.3 either way is
    // accepted.
    EXPECT_TRUE(waitFor([&] {
        return !m_signals.seeks.empty() && std::abs(double(m_signals.seeks.back()) / 1e6 - 1.0) < 0.3;
    })) << "the desktop hears of the jump";

    playerctl({QStringLiteral("volume"), QStringLiteral("0.5")});
    // Anything between 0.48 and 0.52 passes, which leaves room for a volume kept in whole steps.
    EXPECT_TRUE(waitFor([&] { return std::abs(playerctl({QStringLiteral("volume")}).toDouble() - 0.5) < 0.02; }, 10000, 100));

    playerctl({QStringLiteral("play-pause")});
    ASSERT_TRUE(waitForStatus(QStringLiteral("Playing")));
    // Two calls with one cookie active prove that a new inhibition was asked for after the pause,
    // not that the first was left in force.
    EXPECT_TRUE(waitFor([&] { return m_screenSaver.active.size() == 1 && m_screenSaver.inhibits == 2; }));
    // The rate: the nearest of the panel's three.
    const test::ProcessResult rate =
        gdbus(QStringLiteral("org.freedesktop.DBus.Properties.Set"),
              {QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Rate"), QStringLiteral("<1.8>")});
    // Exit code 0 says that the call was answered; the value the player settled on is read back
    // below.
    EXPECT_EQ(rate.exitCode, 0) << rate.err.toStdString();
    const auto rateNow = [&] {
        const test::ProcessResult r = gdbus(QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                                            {QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Rate")});
        return QString::fromUtf8(r.out).trimmed();
    };
    // Of 0.5, 1 and 2 the nearest to 1.8 is 2, which is 0.2 away against 0.8 for 1. gdbus prints
    // the reply as a tuple of one variant, hence the brackets and the comma.
    EXPECT_TRUE(waitFor([&] { return rateNow() == u"(<2.0>,)"; }, 10000, 100)) << rateNow().toStdString();

    // Closed while playing: the desktop may sleep again.
    EXPECT_EQ(closeNormally(*m_player), 0);
    EXPECT_TRUE(waitFor([&] { return m_screenSaver.active.empty(); }));
}

TEST_F(DesktopPlayer, ChangesRecordingsStopsPlaysAgainRaisesAndQuits)
{
    startOn(recording(0));
    playerctl({QStringLiteral("next")});
    // Polled, because the command may return before the next recording is open.
    EXPECT_TRUE(waitFor([&] { return title() == QFileInfo(recording(1)).fileName(); }, 30000, 100)) << title().toStdString();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Playing")));
    playerctl({QStringLiteral("previous")});
    EXPECT_TRUE(waitFor([&] { return title() == QFileInfo(recording(0)).fileName(); }, 30000, 100)) << title().toStdString();

    // Stopped: nothing open, nothing shown; Play takes up the same recording.
    playerctl({QStringLiteral("stop")});
    ASSERT_TRUE(waitForStatus(QStringLiteral("Stopped")));
    EXPECT_TRUE(title().isEmpty());
    EXPECT_TRUE(waitFor([&] { return m_screenSaver.active.empty(); }));
    playerctl({QStringLiteral("play")});
    ASSERT_TRUE(waitForStatus(QStringLiteral("Playing")));
    // The first recording again, since the step back above had returned to it before the stop.
    EXPECT_EQ(title(), QFileInfo(recording(0)).fileName());

    const test::ProcessResult raised = gdbus(QStringLiteral("org.mpris.MediaPlayer2.Raise"));
    EXPECT_EQ(raised.exitCode, 0) << raised.err.toStdString();
    // Raising brings up the window there is; a second one would mean that another had been opened.
    EXPECT_EQ(playerWindows(), 1);
    // The reply has to arrive for gdbus to end with 0, so the player answers the call before it
    // goes.
    const test::ProcessResult quit = gdbus(QStringLiteral("org.mpris.MediaPlayer2.Quit"));
    EXPECT_EQ(quit.exitCode, 0) << quit.err.toStdString();
    ASSERT_TRUE(m_player->waitForFinished(30000));
    EXPECT_EQ(m_player->exitCode(), 0);
}

} // namespace
} // namespace wendax

#include "desktop_player_e2e_test.moc"
