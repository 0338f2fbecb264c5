// A driver's day on a laptop screen and on a full-HD one, with a window
// manager as a desktop has: the first window fits the screen with its title
// bar; the keyboard alone plays, changes the speed, goes full screen and
// back, sets the volume (the groove lit to the thumb), takes a snapshot that
// the status bar names (a click opens its folder), shows the keys, asks for a
// folder, tabs round the window and quits; the smallest window keeps the
// strip whole and gives the panes back; the next start comes back where the
// day stopped, the map pane drawing the route without a connection, and
// maximized when it was closed so; an empty folder leaves nothing of the last
// recording on screen. Screenshots of each moment go to
// <build>/test-artefacts/journeys/.

#include "e2e/journey_fixture.h"

#include <QRect>
#include <QSize>

namespace wendax {
namespace {

class DayJourney : public test::JourneyFixture, public ::testing::WithParamInterface<QSize> {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            GTEST_SKIP() << "openbox is missing (scripts/install-deps.sh installs it)";
        // A screen of the size under test, in place of the suite's own.
        m_sharedX = std::exchange(s_x, nullptr);
        m_screen = std::make_unique<test::XServer>(QStringLiteral("%1x%2").arg(GetParam().width()).arg(GetParam().height()));
        if (m_screen->start())
            s_x = m_screen.get();
        JourneyFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_wm = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), s_x->display());
        env.insert(QStringLiteral("HOME"), m_root.filePath(QStringLiteral("home")));
        m_wm->setProcessEnvironment(env);
        m_wm->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        ASSERT_TRUE(m_wm->waitForStarted(10000));
        ASSERT_TRUE(test::waitFor([&] {
            return m_wm->state() != QProcess::Running
                || x11(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                       .out.contains("window id");
        }) && m_wm->state() == QProcess::Running)
            << "the window manager did not come up on " << s_x->display().toStdString() << " (state " << int(m_wm->state())
            << ", exit " << m_wm->exitCode() << "): " << m_wm->readAllStandardError().toStdString();
    }

    void TearDown() override
    {
        JourneyFixture::TearDown();
        if (m_wm) {
            m_wm->terminate();
            m_wm->waitForFinished(10000);
        }
        m_screen.reset();
        s_x = m_sharedX;
    }

    QProcessEnvironment environment() const override
    {
        QProcessEnvironment env = JourneyFixture::environment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), env.value(QStringLiteral("QT_LOGGING_RULES")) +
                                                           QStringLiteral(";wendax.ui.frame.debug=true;wendax.ui.map.debug=true"));
        // The folder a click opens goes to a program that does nothing.
        env.insert(QStringLiteral("BROWSER"), QStringLiteral("true"));
        return env;
    }

    // The player with `args` (none: as the desktop starts it), its log anew.
    void start(const QStringList& args)
    {
        m_log.clear();
        m_player = std::make_unique<QProcess>();
        m_player->setProcessEnvironment(environment());
        m_player->start(playerPath(), args);
        ASSERT_TRUE(m_player->waitForStarted(10000));
        // The window manager's frame holds the window: it is found by name.
        ASSERT_FALSE(windowId().isEmpty()) << readLog().toStdString();
    }

    // The main window's inside on the screen and the frame the window
    // manager put around it (left, right, top, bottom).
    struct SPlace {
        QRect inside;
        int frame[4] = {0, 0, 0, 0};
    };
    SPlace place()
    {
        SPlace p;
        const QString id = windowId();
        const QString info = QString::fromLatin1(x11(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).out);
        const auto number = [&](const char* label) {
            return QRegularExpression(QString::fromLatin1(label) + QStringLiteral(":\\s+(-?\\d+)")).match(info).captured(1).toInt();
        };
        p.inside = QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"));
        const QString extents = QString::fromLatin1(
            x11(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")}).out);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
        for (int i = 0; i < 4 && m.hasMatch(); ++i)
            p.frame[i] = m.captured(i + 1).toInt();
        return p;
    }

    // The brightness (0 to 255) of one pixel of a picture, as ImageMagick reads it.
    static int grey(const QString& picture, int x, int y)
    {
        const test::ProcessResult r = test::runProcess(QStringLiteral("convert"),
            {picture, QStringLiteral("-crop"), QStringLiteral("1x1+%1+%2").arg(x).arg(y), QStringLiteral("-format"),
             QStringLiteral("%[fx:int(255*intensity)]"), QStringLiteral("info:")});
        return r.exitCode == 0 ? r.out.trimmed().toInt() : -1;
    }

    QString windowState() { return QString::fromLatin1(x11(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId(), QStringLiteral("_NET_WM_STATE")}).out); }

    // The panel's trace after a key: "key ] : play=1 ... rate=2 full=0".
    bool keyTraced(const QString& key, const QString& state, qsizetype from)
    {
        return waitForLog(QStringLiteral("key %1 : [^\\n]*%2").arg(QRegularExpression::escape(key), state), 30000, from).hasMatch();
    }

    test::XServer* m_sharedX = nullptr;
    std::unique_ptr<test::XServer> m_screen;
    std::unique_ptr<QProcess> m_wm;
};

TEST_P(DayJourney, FitsTheScreenPlaysByKeysAloneAndComesBackWhereItStopped)
{
    const QSize screen = GetParam();
    const QString first = m_card + QStringLiteral("/REC/20261216_081500_0001.MOV");
    // No connection to the map service: a port on this machine that nothing listens on.
    QDir().mkpath(m_root.filePath(QStringLiteral("config/ZELMORINC")));
    settings().setValue(QStringLiteral("MapsHost"), QStringLiteral("http://127.0.0.1:9"));
    start({m_card});
    ASSERT_TRUE(waitForLog(QStringLiteral("recordings list: \\d+ videos"), 120000).hasMatch()) << readLog().toStdString();

    // The first window, title bar and status bar included, is on the screen.
    SPlace at = place();
    EXPECT_GE(at.inside.top() - at.frame[2], 0);
    EXPECT_LE(at.inside.bottom() + 1 + at.frame[3], screen.height()) << "the status bar is off the screen";
    EXPECT_LE(at.inside.right() + 1 + at.frame[1], screen.width());
    EXPECT_GT(at.frame[2], 0) << "the window manager gave the window its title bar";
    screenshot(QStringLiteral("first"));

    // Page Down with nothing open plays the list's first recording.
    key(QStringLiteral("Next"));
    auto opened = waitForLog(QStringLiteral("message 2030 lParam=0 video=") + QRegularExpression::escape(first), 60000);
    ASSERT_TRUE(opened.hasMatch()) << readLog().toStdString();
    ASSERT_TRUE(waitForLog(QStringLiteral("message 2032 lParam=1"), 60000, opened.capturedEnd()).hasMatch());

    // The speed keys, the rate beside the time while it is not 1x.
    qsizetype mark = readLog().size();
    key(QStringLiteral("bracketright"));
    EXPECT_TRUE(keyTraced(QStringLiteral("]"), QStringLiteral("rate=2 "), mark)) << readLog().mid(mark).toStdString();
    screenshot(QStringLiteral("rate2x"));
    mark = readLog().size();
    key(QStringLiteral("BackSpace"));
    EXPECT_TRUE(keyTraced(QStringLiteral("Backspace"), QStringLiteral("rate=1 "), mark)) << readLog().mid(mark).toStdString();
    mark = readLog().size();
    key(QStringLiteral("bracketleft"));
    EXPECT_TRUE(keyTraced(QStringLiteral("["), QStringLiteral("rate=0.5 "), mark)) << readLog().mid(mark).toStdString();
    key(QStringLiteral("BackSpace"));

    // F: the window manager's full screen with the panel alone; Esc back.
    key(QStringLiteral("f"));
    EXPECT_TRUE(test::waitFor([&] { return windowState().contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN")); }))
        << windowState().toStdString();
    EXPECT_TRUE(test::waitFor([&] { return place().inside.size() == screen; })) << "full screen fills the screen";
    screenshot(QStringLiteral("fullscreen"));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(test::waitFor([&] { return !windowState().contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN")); }));
    EXPECT_TRUE(test::waitFor([&] { return place().inside.size() == at.inside.size(); })) << "back to its size";
    key(QStringLiteral("f")); // F leaves it too
    EXPECT_TRUE(test::waitFor([&] { return windowState().contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN")); }));
    key(QStringLiteral("f"));
    EXPECT_TRUE(test::waitFor([&] { return !windowState().contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN")); }));
    EXPECT_TRUE(test::waitFor([&] { return place().inside.size() == at.inside.size(); }));

    // The volume's groove is lit up to its thumb: down to 69 of 99 with the
    // keys (the panel has them since full screen), lit before the thumb and
    // faint after it.
    mark = readLog().size();
    for (int i = 0; i < 6; ++i)
        key(QStringLiteral("Down"));
    ASSERT_TRUE(keyTraced(QStringLiteral("Down"), QStringLiteral("volume=69 "), mark)) << readLog().mid(mark).toStdString();
    const QRegularExpression slider(QStringLiteral("volume (\\d+),(\\d+) (\\d+)x(\\d+)"));
    QRegularExpressionMatch laidOut;
    for (auto it = slider.globalMatch(readLog()); it.hasNext();)
        laidOut = it.next();
    ASSERT_TRUE(laidOut.hasMatch());
    at = place();
    const QRect groove(at.inside.left() + laidOut.captured(1).toInt(), at.inside.top() + laidOut.captured(2).toInt(),
                       laidOut.captured(3).toInt(), laidOut.captured(4).toInt());
    const QString shot = screenshot(QStringLiteral("volume"));
    const int y = groove.center().y();
    const int lit = grey(shot, groove.left() + groove.width() * 69 / 100 - 14, y);
    const int faint = grey(shot, groove.right() - 4, y);
    EXPECT_GT(lit, faint + 30) << "lit " << lit << ", faint " << faint;

    // A snapshot: the status bar names it, and a click on the name opens its folder.
    key(QStringLiteral("space")); // pause, so the position stays for the next start
    mark = readLog().size();
    key(QStringLiteral("s"));
    const auto said = waitForLog(QStringLiteral("status: Snapshot saved: (20261216_081500_0001_\\d+\\.jpg)"), 30000, mark);
    ASSERT_TRUE(said.hasMatch()) << readLog().mid(mark).toStdString();
    EXPECT_TRUE(QFile::exists(m_card + QStringLiteral("/REC/Images/") + said.captured(1)));
    screenshot(QStringLiteral("snapshot"));
    at = place();
    click(at.inside.width() - 30, at.inside.height() - 11);
    EXPECT_TRUE(waitForLog(QStringLiteral("opening the snapshot folder ") + QRegularExpression::escape(m_card + QStringLiteral("/REC/Images")),
                           30000, mark).hasMatch())
        << readLog().mid(mark).toStdString();

    // F1 and ? show the keys; Escape closes the window again.
    for (const QString& help : {QStringLiteral("F1"), QStringLiteral("question")}) {
        const QString keys = keyOpeningWindow(help);
        ASSERT_FALSE(keys.isEmpty()) << help.toStdString();
        EXPECT_TRUE(QString::fromUtf8(xdotool({QStringLiteral("getwindowname"), keys}).out).startsWith(QStringLiteral("Keys")));
        screenshot(QStringLiteral("keys"));
        key(QStringLiteral("Escape"), true);
        ASSERT_TRUE(test::waitFor([&] { return focusedWindow() != keys; }));
    }
    // Ctrl+O asks for a folder as the folder button does.
    const QString chooser = keyOpeningWindow(QStringLiteral("ctrl+o"));
    ASSERT_FALSE(chooser.isEmpty());
    screenshot(QStringLiteral("open-folder"));
    key(QStringLiteral("Escape"), true);
    ASSERT_TRUE(test::waitFor([&] { return focusedWindow() != chooser; }));

    // Tab goes through the sources, the folder button, the list, the panel
    // and along the control bar.
    mark = readLog().size();
    for (int i = 0; i < 14; ++i) // once round the window from the panel
        key(QStringLiteral("Tab"));
    for (const char* reached : {"CDiskComboBox", "CGdipButton Open", "CListBoxCH", "CXRKMoviePanelView", "CGdipButton Sound",
                                "CGdipButton Prev File", "CGdipButton Play"})
        EXPECT_TRUE(waitForLog(QStringLiteral("focus: wendax::") + QString::fromLatin1(reached), 10000, mark).hasMatch())
            << reached << "\n" << readLog().mid(mark).toStdString();
    screenshot(QStringLiteral("tab"));

    // The smallest window and back: the telemetry strip stays whole, the
    // panes come back to their places.
    const QString id = windowId();
    xdotool({QStringLiteral("windowsize"), id, QStringLiteral("480"), QStringLiteral("310")});
    test::waitFor([&] { return place().inside.size() == QSize(480, 310); });
    screenshot(QStringLiteral("smallest"));
    xdotool({QStringLiteral("windowsize"), id, QString::number(at.inside.width()), QString::number(at.inside.height())});
    test::waitFor([&] { return place().inside.size() == at.inside.size(); });
    screenshot(QStringLiteral("back-from-smallest"));

    // Ctrl+Q ends the day; the place is kept.
    key(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(m_player->waitForFinished(30000));
    EXPECT_EQ(m_player->exitCode(), 0);
    const int position = settings().value(QStringLiteral("LastPosition")).toInt();
    EXPECT_EQ(settings().value(QStringLiteral("LastRecording")).toString(), first);
    EXPECT_GT(position, 0);

    // Started as the desktop starts it: the same recording at the same place.
    start({});
    opened = waitForLog(QStringLiteral("message 2030 lParam=(\\d+) video=") + QRegularExpression::escape(first), 120000);
    ASSERT_TRUE(opened.hasMatch()) << readLog().toStdString();
    EXPECT_EQ(opened.captured(1).toInt(), position);
    EXPECT_TRUE(waitForLog(QStringLiteral("message 2032 lParam=%1").arg(position / 1000), 60000, opened.capturedEnd()).hasMatch())
        << readLog().mid(opened.capturedEnd()).toStdString();
    screenshot(QStringLiteral("resumed"));
    // Without a connection the map pane draws the drive's route: paused at
    // a second with a fix, it stays in sight for the picture.
    bool routeShown = false;
    for (qsizetype from = opened.capturedEnd(); !routeShown && m_player->state() == QProcess::Running;) {
        const auto route = waitForLog(QStringLiteral("map state 2 \\(the route without the map\\)"), 30000, from);
        if (!route.hasMatch())
            break;
        key(QStringLiteral("space"));
        const auto paused = waitForLog(QStringLiteral("key Space : play=0"), 30000, route.capturedEnd());
        ASSERT_TRUE(paused.hasMatch()) << readLog().mid(route.capturedEnd()).toStdString();
        routeShown = !readLog().mid(route.capturedEnd()).contains(QStringLiteral("map state 1"));
        if (!routeShown)
            key(QStringLiteral("space"));
        from = paused.capturedEnd();
    }
    EXPECT_TRUE(routeShown) << readLog().toStdString();
    screenshot(QStringLiteral("offline-route"));

    // Maximized by a double click on its title bar, closed so, and back so.
    at = place();
    xdotool({QStringLiteral("mousemove"), QString::number(at.inside.left() + at.inside.width() / 2),
             QString::number(at.inside.top() - at.frame[2] / 2)});
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"),
             QStringLiteral("1")});
    ASSERT_TRUE(test::waitFor([&] { return windowState().contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")); }))
        << windowState().toStdString();
    EXPECT_EQ(closeNormally(*m_player), 0);
    EXPECT_EQ(settings().value(QStringLiteral("maximized")).toInt(), 1);
    start({m_card});
    EXPECT_TRUE(test::waitFor([&] { return windowState().contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")); }))
        << windowState().toStdString();
    at = place();
    EXPECT_LE(at.inside.bottom() + 1 + at.frame[3], screen.height());
    screenshot(QStringLiteral("maximized"));

    // A recording paused, then an empty folder chosen with Ctrl+O: nothing
    // of the recording stays on screen (time, speed, G-sensor graph).
    ASSERT_TRUE(waitForLog(QStringLiteral("recordings list: \\d+ videos"), 120000).hasMatch());
    key(QStringLiteral("Next"));
    opened = waitForLog(QStringLiteral("message 2030 lParam=0 video=") + QRegularExpression::escape(first), 60000);
    ASSERT_TRUE(opened.hasMatch()) << readLog().toStdString();
    ASSERT_TRUE(waitForLog(QStringLiteral("message 2032 lParam=2"), 60000, opened.capturedEnd()).hasMatch());
    key(QStringLiteral("space"));
    const QString empty = m_root.filePath(QStringLiteral("empty"));
    ASSERT_TRUE(QDir().mkpath(empty));
    mark = readLog().size();
    ASSERT_FALSE(keyOpeningWindow(QStringLiteral("ctrl+o")).isEmpty());
    type(empty);
    key(QStringLiteral("Return"), true);
    const auto emptied = waitForLog(QStringLiteral("recordings list: 0 videos"), 60000, mark);
    ASSERT_TRUE(emptied.hasMatch()) << readLog().mid(mark).toStdString();
    EXPECT_TRUE(readLog().mid(mark).contains(QRegularExpression(QStringLiteral("message 2030 lParam=0\n"))))
        << "the frame and its panes were told that nothing is open";
    // M twice: once both are traced, what was queued before them has run.
    key(QStringLiteral("m"));
    key(QStringLiteral("m"));
    EXPECT_TRUE(waitForLog(QStringLiteral("key M : [^\\n]*mute=1[\\s\\S]*key M : [^\\n]*mute=0"), 30000, emptied.capturedEnd()).hasMatch());
    screenshot(QStringLiteral("empty-folder"));
}

INSTANTIATE_TEST_SUITE_P(LaptopAndFullHd, DayJourney, ::testing::Values(QSize(1280, 720), QSize(1920, 1080)),
                         [](const ::testing::TestParamInfo<QSize>& p) {
                             return QStringLiteral("%1x%2").arg(p.param.width()).arg(p.param.height()).toStdString();
                         });

} // namespace
} // namespace wendax
