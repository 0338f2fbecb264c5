#pragma once
// A driver's journey through the real player: a fresh copy of a demo card, the
// player started on it with private settings, real key presses and clicks sent
// to its window through the X server (xdotool), the hub's message trace read
// from its standard error, and screenshots of the moments that matter kept as
// test artefacts in <build>/test-artefacts/journeys/.

#include "e2e/player_fixture.h"

#include <QRegularExpression>

namespace wendax::test {

class JourneyFixture : public PlayerFixture {
protected:
    static void SetUpTestSuite()
    {
        PlayerFixture::SetUpTestSuite();
        s_master = new QTemporaryDir;
        // Short recordings keep a whole drive within a few seconds of playback.
        const ProcessResult made = runProcess(binDir() + QStringLiteral("/wendax-democard"),
            {QStringLiteral("--out"), s_master->path(), QStringLiteral("--seconds"), QStringLiteral("4"),
             QStringLiteral("--size"), QStringLiteral("320x240"), QStringLiteral("--fps"), QStringLiteral("5"),
             QStringLiteral("--quiet")});
        if (made.exitCode != 0) {
            delete s_master;
            s_master = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete s_master;
        s_master = nullptr;
        PlayerFixture::TearDownTestSuite();
    }

    void SetUp() override
    {
        PlayerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NE(s_master, nullptr) << "the demo card could not be made";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "xdotool is missing (scripts/install-deps.sh installs it)";
        m_card = m_root.filePath(QStringLiteral("card"));
        const ProcessResult copied = runProcess(QStringLiteral("cp"), {QStringLiteral("-a"), s_master->path(), m_card});
        ASSERT_EQ(copied.exitCode, 0) << copied.err.toStdString();
        m_artefacts = QDir(binDir() + QStringLiteral("/../test-artefacts/journeys")).absolutePath();
        QDir().mkpath(m_artefacts);
    }

    void TearDown() override
    {
        if (m_player && m_player->state() != QProcess::NotRunning) {
            m_player->kill();
            m_player->waitForFinished(10000);
        }
    }

    QProcessEnvironment environment() const override
    {
        QProcessEnvironment env = PlayerFixture::environment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("wendax.ui.app.debug=true;wendax.ui.hub.debug=true;wendax.ui.files.debug=true;"
                                  "wendax.ui.panel.debug=true"));
        return env;
    }

    // A demo card of the test's own at `folder`, made with `options`.
    static void makeCard(const QString& folder, const QStringList& options)
    {
        const ProcessResult made = runProcess(binDir() + QStringLiteral("/wendax-democard"),
                                              QStringList{QStringLiteral("--out"), folder} + options + QStringList{QStringLiteral("--quiet")});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    }

    // Starts the player on the card (the folder argument) and waits for its window.
    void startOnCard(const QStringList& extraArgs = {})
    {
        m_player = std::make_unique<QProcess>();
        m_player->setProcessEnvironment(environment());
        m_player->start(playerPath(), QStringList{m_card} + extraArgs);
        ASSERT_TRUE(m_player->waitForStarted(10000));
        ASSERT_TRUE(waitForWindow(*m_player)) << readLog().toStdString();
        m_firstWindow = windowId();
        ASSERT_FALSE(m_firstWindow.isEmpty());
    }

    // Everything the player wrote to standard error so far.
    QString readLog()
    {
        if (m_player)
            m_log += QString::fromLocal8Bit(m_player->readAllStandardError());
        return m_log;
    }

    // Waits until the log (from `from` on) matches; the match, or an invalid
    // one when the time ran out or the player ended.
    QRegularExpressionMatch waitForLog(const QString& pattern, int timeoutMs = 60000, qsizetype from = 0)
    {
        return test::waitForLog(*m_player, m_log, pattern, timeoutMs, from);
    }

    // Hub messages of one number seen so far, in order, as their whole lines.
    QStringList hubMessages(int number)
    {
        QStringList lines;
        const QRegularExpression re(QStringLiteral("message %1 [^\\n]*").arg(number));
        for (auto it = re.globalMatch(readLog()); it.hasNext();)
            lines << it.next().captured(0);
        return lines;
    }

    ProcessResult xdotool(const QStringList& args) { return x11(QStringLiteral("xdotool"), args); }

    // An X client program run on the test's display.
    ProcessResult x11(const QString& program, const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), s_x->display());
        p.setProcessEnvironment(env);
        p.start(program, args);
        ProcessResult r;
        if (!p.waitForFinished(20000))
            return r;
        r.exitCode = p.exitCode();
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

    // The main window's X id, looked up anew each time: Qt makes the window
    // again when the map's web view first needs an OpenGL surface, and for a
    // while the old one is still listed, unmapped, or the new one not yet
    // viewable. Dialogs without a title of their own carry the program's name
    // too; the main window is the largest viewable one (Qt's hidden leader
    // window is 1 x 1). Waits for one; empty when none came.
    QString windowId()
    {
        QString best;
        waitFor([&] {
            long long bestArea = -1;
            const ProcessResult r = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                             QStringLiteral("^Wendax Player$")});
            for (const QString& id : QString::fromLatin1(r.out).split(u'\n', Qt::SkipEmptyParts)) {
                const QString geometry = QString::fromLatin1(
                    xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}).out);
                const QRegularExpression w(QStringLiteral("WIDTH=(\\d+)")), h(QStringLiteral("HEIGHT=(\\d+)"));
                const long long area = w.match(geometry).captured(1).toLongLong() * h.match(geometry).captured(1).toLongLong();
                if (area >= bestArea) { // of two alike, the one on top
                    bestArea = area;
                    best = id;
                }
            }
            return !best.isEmpty();
        }, 30000, 100);
        return best;
    }

    // A key press as the user makes it (xdotool key names: "space", "Next",
    // "Escape", "s"...), into the main window. There is no window manager:
    // the window gets the input focus directly. A dialog the player opened
    // has the focus already and keeps it (`intoDialog`).
    void key(const QString& name, bool intoDialog = false)
    {
        if (!intoDialog)
            xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId()});
        xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), name});
    }

    // The window with the keyboard focus (the X server's input focus).
    QString focusedWindow()
    {
        return QString::fromLatin1(xdotool({QStringLiteral("getwindowfocus")}).out).trimmed();
    }

    // A key press that opens a window (a dialog, a question): returns once
    // the new window has the keyboard, with its id; empty when none came.
    QString keyOpeningWindow(const QString& name, bool intoDialog = false)
    {
        if (!intoDialog)
            xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId()});
        const QString before = focusedWindow();
        xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), name});
        return waitForFocusAwayFrom(before);
    }

    // Waits until the keyboard focus is on another window than `window` (a
    // dialog came, or the one that had it went); the window that has it now.
    QString waitForFocusAwayFrom(const QString& window, int timeoutMs = 30000)
    {
        QString now;
        waitFor([&] { return !(now = focusedWindow()).isEmpty() && now != window; }, timeoutMs, 50);
        return now != window ? now : QString();
    }

    // Text typed as the user types it, into whatever has the keyboard focus.
    void type(const QString& text)
    {
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
    }

    // A left click at (x, y) inside the main window, which gets the focus
    // first, as a window manager gives it on a click.
    void click(int x, int y, int button = 1)
    {
        const QString window = windowId();
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x), QString::number(y)});
        xdotool({QStringLiteral("click"), QString::number(button)});
    }

    // A picture of the whole screen, kept under the test's name; its file.
    QString screenshot(const QString& moment)
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString name = QStringLiteral("%1_%2.png").arg(QString::fromLatin1(info->name()).replace(u'/', u'-'), moment);
        const QString file = QDir(m_artefacts).filePath(name);
        x11(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
        return file;
    }

    static QTemporaryDir* s_master;
    QString m_firstWindow; // the main window as the player first showed it
    QString m_card;
    QString m_artefacts;
    QString m_log;
    std::unique_ptr<QProcess> m_player;
};

inline QTemporaryDir* JourneyFixture::s_master = nullptr;

} // namespace wendax::test
