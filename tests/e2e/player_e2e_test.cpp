// The real wendax-player on a private X server (Xvfb) with private settings:
// it shows its window, saves its settings and layout on a normal close,
// recovers from being killed by trying the other pipeline build first, and
// lets only one instance run.

#include "test_support.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace wendax {
namespace {

QString playerPath()
{
    return test::binDir() + QStringLiteral("/wendax-player");
}

// One X server for the whole suite, on a display it picks itself.
class XServer {
public:
    bool start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return false;
        m_process.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                 QStringLiteral("-screen"), QStringLiteral("0"),
                                                 QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                                 QStringLiteral("tcp")});
        if (!m_process.waitForStarted(5000))
            return false;
        const QDeadlineTimer deadline(15000);
        QByteArray out;
        while (!deadline.hasExpired() && !out.contains('\n')) {
            m_process.waitForReadyRead(200);
            out += m_process.readAllStandardOutput();
        }
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (ok)
            m_display = QStringLiteral(":%1").arg(number);
        return ok;
    }
    ~XServer()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    QString display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};

class PlayerE2ETest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_x = new XServer;
        if (!s_x->start()) {
            delete s_x;
            s_x = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete s_x;
        s_x = nullptr;
    }

    void SetUp() override
    {
        if (!s_x)
            GTEST_SKIP() << "Xvfb cannot be started here";
        ASSERT_TRUE(QFile::exists(playerPath()));
        for (const char* sub : {"home", "config", "tmp", "runtime"})
            QDir().mkpath(m_root.filePath(QString::fromLatin1(sub)));
        QFile::setPermissions(m_root.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), s_x->display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), m_root.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("config")));
        // The machine-wide scope too: run as root, the player can write there,
        // and tests running side by side must not see each other's values.
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_root.filePath(QStringLiteral("etc-xdg")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("WENDAX_TEMP_DIR"), m_root.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("wendax.ui.app.debug=true"));
        return env;
    }

    std::unique_ptr<QProcess> startPlayer(const QStringList& args = {}) const
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(environment());
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(playerPath(), args);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    // Names of the top-level windows of wendax-player on the display.
    int playerWindows() const
    {
        QProcess xwininfo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), s_x->display());
        xwininfo.setProcessEnvironment(env);
        xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
        xwininfo.waitForFinished(10000);
        const QString out = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
        return int(out.count(QStringLiteral("\"Wendax Player\": (\"wendax-player\"")));
    }

    bool waitForWindow(QProcess& p, int timeoutMs = 60000) const
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (playerWindows() >= 1)
                return true;
            if (p.state() == QProcess::NotRunning)
                return false;
            QThread::msleep(200);
        }
        return false;
    }

    // Closes as the desktop does at the end of a session: the window closes
    // normally and the program ends.
    static int closeNormally(QProcess& p)
    {
        p.terminate();
        EXPECT_TRUE(p.waitForFinished(30000));
        return p.exitCode();
    }

    QSettings settings() const
    {
        return QSettings(m_root.filePath(QStringLiteral("config/ZELMORINC/Wendax.conf")), QSettings::IniFormat);
    }

    static XServer* s_x;
    QTemporaryDir m_root;
};

XServer* PlayerE2ETest::s_x = nullptr;

TEST_F(PlayerE2ETest, NormalCloseSavesRenderOkAndTheWindowLayout)
{
    auto player = startPlayer();
    ASSERT_TRUE(waitForWindow(*player)) << player->readAllStandardError().toStdString();
    EXPECT_EQ(settings().value(QStringLiteral("RenderOK")).toInt(), 0); // until the window goes away
    EXPECT_EQ(closeNormally(*player), 0);
    EXPECT_EQ(player->exitStatus(), QProcess::NormalExit);
    const QSettings s = settings();
    EXPECT_EQ(s.value(QStringLiteral("RenderOK")).toInt(), 1);
    EXPECT_EQ(s.value(QStringLiteral("AutoRender")).toInt(), 0);
    // Default geometry from the 1280 x 800 screen: a third for the file list.
    EXPECT_EQ(s.value(QStringLiteral("cx")).toInt(), 1280);
    EXPECT_EQ(s.value(QStringLiteral("row1_cx")).toInt(), 1280 / 3);
    EXPECT_GT(s.value(QStringLiteral("row2_cy")).toInt(), 0);
    EXPECT_GT(s.value(QStringLiteral("row1_cy")).toInt(), 0);
    // The temporary web files are gone with the window.
    const QString temp = QDir(m_root.filePath(QStringLiteral("tmp"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
    ASSERT_FALSE(temp.isEmpty());
    EXPECT_FALSE(QFile::exists(m_root.filePath(QStringLiteral("tmp/%1/current.png").arg(temp))));
}

TEST_F(PlayerE2ETest, StoredLayoutComesBackAtTheNextStart)
{
    {
        QSettings s = settings();
        const std::pair<const char*, int> values[] = {{"x", 30}, {"y", 40}, {"cx", 700}, {"cy", 500},
                                                      {"row1_cx", 250}, {"row1_cy", 300}, {"row2_cx", 450},
                                                      {"row2_cy", 380}};
        for (const auto& [name, value] : values)
            s.setValue(QString::fromLatin1(name), value);
    }
    auto player = startPlayer();
    ASSERT_TRUE(waitForWindow(*player));
    EXPECT_EQ(closeNormally(*player), 0);
    const QSettings s = settings();
    EXPECT_EQ(s.value(QStringLiteral("cx")).toInt(), 700);
    EXPECT_EQ(s.value(QStringLiteral("cy")).toInt(), 500);
    EXPECT_EQ(s.value(QStringLiteral("row1_cx")).toInt(), 250);
}

TEST_F(PlayerE2ETest, KilledRunMakesTheNextStartInvertAutoRender)
{
    auto first = startPlayer();
    ASSERT_TRUE(waitForWindow(*first));
    first->kill();
    first->waitForFinished(10000);
    EXPECT_EQ(settings().value(QStringLiteral("RenderOK")).toInt(), 0);
    EXPECT_EQ(settings().value(QStringLiteral("AutoRender")).toInt(), 0);

    auto second = startPlayer();
    ASSERT_TRUE(waitForWindow(*second)) << second->readAllStandardError().toStdString();
    EXPECT_EQ(settings().value(QStringLiteral("AutoRender")).toInt(), 1); // saved at once
    EXPECT_EQ(closeNormally(*second), 0);
    EXPECT_EQ(settings().value(QStringLiteral("RenderOK")).toInt(), 1);
    EXPECT_EQ(settings().value(QStringLiteral("AutoRender")).toInt(), 1);
}

TEST_F(PlayerE2ETest, SecondInstanceHandsOverAndEndsWithoutAWindow)
{
    auto first = startPlayer();
    ASSERT_TRUE(waitForWindow(*first));
    auto second = startPlayer();
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(playerWindows(), 1);
    // The first instance brought its window back.
    QByteArray log;
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && !log.contains("restored and activated")) {
        first->waitForReadyRead(200);
        log += first->readAllStandardError();
    }
    EXPECT_TRUE(log.contains("restored and activated")) << log.toStdString();
    EXPECT_EQ(closeNormally(*first), 0);
}

TEST_F(PlayerE2ETest, FolderArgumentBecomesTheSourceToScan)
{
    const QString card = m_root.filePath(QStringLiteral("card/REC"));
    QDir().mkpath(card);
    auto player = startPlayer({card});
    ASSERT_TRUE(waitForWindow(*player));
    EXPECT_EQ(closeNormally(*player), 0);
    const QSettings s = settings();
    EXPECT_EQ(s.value(QStringLiteral("DefaultPath")).toString(), card);
    EXPECT_EQ(s.value(QStringLiteral("BackupPath")).toString(), card);
}

} // namespace
} // namespace wendax
