#pragma once
// The real wendax-player on a private X server (Xvfb), with private settings,
// temp and runtime folders: what every end-to-end test starts from.

#include "test_support.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace wendax::test {

inline QString buildPlayerPath()
{
    return test::binDir() + QStringLiteral("/wendax-player");
}

// One X server for the whole suite, on a display it picks itself, with one
// screen of `size` ("WIDTHxHEIGHT").
class XServer {
public:
    explicit XServer(QString size = QStringLiteral("1280x800")) : m_size(std::move(size)) {}
    bool start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return false;
        // A display number of its own, picked at random far from the ones
        // desktops use: servers of test processes that run side by side and
        // all took the lowest free number could meet on one while another
        // was still going away (its exit removes the socket of the name).
        // A number that is taken fails at once; the next is tried.
        for (int attempt = 0; attempt < 20 && m_display.isEmpty(); ++attempt) {
            const int number = 1000 + int(QRandomGenerator::global()->bounded(30000));
            m_process.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(number), QStringLiteral("-displayfd"),
                                                     QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                                                     m_size + QStringLiteral("x24"), QStringLiteral("-nolisten"),
                                                     QStringLiteral("tcp")});
            if (!m_process.waitForStarted(5000))
                return false;
            QByteArray out;
            while (!out.contains('\n') && m_process.waitForReadyRead(15000))
                out += m_process.readAllStandardOutput();
            bool ok = false;
            if (out.trimmed().toInt(&ok) == number && ok) {
                m_display = QStringLiteral(":%1").arg(number);
            } else {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
        return !m_display.isEmpty();
    }
    ~XServer()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    QString display() const { return m_display; }

private:
    QString m_size;
    QProcess m_process;
    QString m_display;
};

class PlayerFixture : public ::testing::Test {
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
        writeFile(m_root.path(), QStringLiteral("mounts"), "/dev/vda1 / ext4 rw,relatime 0 0\n");
    }

    virtual QProcessEnvironment environment() const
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
        // A mount table of the test's own: other tests of the run mount RAM
        // disks, and the player would take each for a card event.
        env.insert(QStringLiteral("WENDAX_MOUNT_TABLE"), m_root.filePath(QStringLiteral("mounts")));
        env.insert(QStringLiteral("WENDAX_SYS_BLOCK"), m_root.filePath(QStringLiteral("sys")));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("wendax.ui.app.debug=true"));
        return env;
    }

    // The program under test: the build's player unless a test says otherwise.
    virtual QString playerPath() const { return buildPlayerPath(); }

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
        bool shown = false;
        waitFor([&] { return (shown = playerWindows() >= 1) || p.state() == QProcess::NotRunning; }, timeoutMs, 200);
        return shown;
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

inline XServer* PlayerFixture::s_x = nullptr;

} // namespace wendax::test
