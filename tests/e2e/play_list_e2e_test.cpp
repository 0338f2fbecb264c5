// The play list in the real player on the demo card: a mount table standing
// in for the system's offers the card, the first scan lists its drives as
// wendax-tool scan finds them, a click opens the recording through the hub,
// and the card going and coming back reaches the selector.

#include "player_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace wendax {
namespace {

class PlayListE2ETest : public test::PlayerFixture {
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        if (IsSkipped())
            return;
        m_card = m_root.filePath(QStringLiteral("media/CARD"));
        const auto made = test::runProcess(test::binDir() + QStringLiteral("/wendax-democard"),
                                           {QStringLiteral("--out"), m_card, QStringLiteral("--quiet")});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        test::writeFile(m_root.filePath(QStringLiteral("sys/sdz")), QStringLiteral("removable"), "1\n");
        setCardMounted(true);
        // The card's REC folder was scanned last.
        QSettings s = settings();
        s.setValue(QStringLiteral("DefaultPath"), m_card + QStringLiteral("/REC"));
        s.setValue(QStringLiteral("BackupPath"), m_root.filePath(QStringLiteral("home")));
    }

    void setCardMounted(bool mounted)
    {
        QByteArray table = "/dev/sda1 / ext4 rw 0 0\n";
        if (mounted)
            table += "/dev/sdz " + m_card.toLocal8Bit() + " vfat rw 0 0\n";
        // Replaced in one step, as the kernel's table changes.
        const QString tmp = test::writeFile(m_root.path(), QStringLiteral("mounts.new"), table);
        QFile::remove(m_root.filePath(QStringLiteral("mounts")));
        QFile::rename(tmp, m_root.filePath(QStringLiteral("mounts")));
    }

    std::unique_ptr<QProcess> startWithCard()
    {
        QProcessEnvironment env = environment(); // with the mount table written here
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("wendax.ui.app.debug=true\nwendax.ui.files.debug=true\nwendax.ui.files.rows.debug=true\n"
                                  "wendax.ui.hub.debug=true"));
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(playerPath(), {});
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    // Reads the player's log until `text` appears after what was read so far.
    bool waitForLog(QProcess& p, const QString& text, int timeoutMs = 60000)
    {
        const auto m = test::waitForLog(p, m_log, QRegularExpression::escape(text), timeoutMs, m_seen);
        if (m.hasMatch())
            m_seen = m.capturedEnd();
        return m.hasMatch();
    }

    QByteArray xdotool(const QStringList& args) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), s_x->display());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), args);
        p.waitForFinished(20000);
        return p.readAllStandardOutput();
    }

    // A left click at (x, y) inside the main window, looked up anew: Qt makes
    // the window again when the map's web view first needs OpenGL.
    void click(int x, int y) const
    {
        const QString id = QString::fromLatin1(xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                        QStringLiteral("--name"), QStringLiteral("^Wendax Player$")}))
                               .split(u'\n', Qt::SkipEmptyParts)
                               .value(0);
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), id, QString::number(x), QString::number(y)});
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
    }

    // The rows the list should show: per drive a spacer ("-") and its videos.
    QStringList expectedRows() const
    {
        const auto scan = test::runTool({QStringLiteral("scan"), m_card + QStringLiteral("/REC")});
        EXPECT_EQ(scan.exitCode, 0);
        const QJsonObject doc = QJsonDocument::fromJson(scan.out).object();
        const QJsonArray videos = doc.value(QStringLiteral("videos")).toArray();
        QStringList rows;
        for (const QJsonValue segment : doc.value(QStringLiteral("segments")).toArray()) {
            rows << QStringLiteral("-");
            for (const QJsonValue v : segment.toObject().value(QStringLiteral("videos")).toArray())
                rows << videos.at(v.toInt()).toObject().value(QStringLiteral("path")).toString();
        }
        return rows;
    }

    QStringList listedRows() const
    {
        QStringList rows;
        static const QRegularExpression line(QStringLiteral("row (\\d+): (.*)"));
        for (const QString& l : m_log.split(u'\n')) {
            const auto m = line.match(l);
            if (m.hasMatch())
                rows << m.captured(2).trimmed();
        }
        return rows;
    }

    QString m_card;
    QString m_log;
    qsizetype m_seen = 0;
};

TEST_F(PlayListE2ETest, FirstScanListsTheCardAClickOpensARowCardsComeAndGo)
{
    auto player = startWithCard();
    ASSERT_TRUE(waitForWindow(*player)) << player->readAllStandardError().toStdString();
    ASSERT_TRUE(waitForLog(*player, QStringLiteral("sources: ") + m_card + QStringLiteral("/REC | ")));
    ASSERT_TRUE(waitForLog(*player, QStringLiteral("list filled: "), 120000)) << m_log.toStdString();
    const QStringList rows = listedRows();
    EXPECT_EQ(rows, expectedRows());
    ASSERT_GE(rows.size(), 2);
    // Told to the frame while the first scan ran.
    EXPECT_TRUE(m_log.contains(QStringLiteral("message 2044 lParam=1")));

    // The first video row lies just under the selector: 48 pixels down, past
    // the one-pixel spacer.
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        click(150, 85);
        opened = waitForLog(*player, QStringLiteral("message 2030 lParam=0 video=") + rows[1], 15000);
    }
    EXPECT_TRUE(opened) << m_log.toStdString();

    // The card is pulled: within the 2 s debounce (and a loaded machine's
    // margin) the selector drops it and the frame hears no card is present.
    setCardMounted(false);
    EXPECT_TRUE(waitForLog(*player, QStringLiteral("message 2044 lParam=0"), 30000)) << m_log.toStdString();
    EXPECT_FALSE(m_log.mid(m_log.lastIndexOf(QStringLiteral("sources: "))).section(u'\n', 0, 0).contains(m_card));
    setCardMounted(true);
    EXPECT_TRUE(waitForLog(*player, QStringLiteral("message 2044 lParam=1"), 30000)) << m_log.toStdString();
    EXPECT_TRUE(m_log.mid(m_log.lastIndexOf(QStringLiteral("sources: "))).section(u'\n', 0, 0).contains(m_card));
    EXPECT_EQ(closeNormally(*player), 0);
}

} // namespace
} // namespace wendax
