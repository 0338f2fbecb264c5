// The real wendax-player on a private X server (Xvfb) with private settings:
// it shows its window, saves its settings and layout on a normal close,
// recovers from being killed by trying the other pipeline build first, and
// lets only one instance run, and refuses a temporary folder someone planted.

#include "e2e/player_fixture.h"

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace wendax {
namespace {

using PlayerE2ETest = test::PlayerFixture;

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
    // Default geometry from the 1280 x 800 screen: the window's inside as
    // large as a window that fits it with its frame and title bar, a third
    // for the file list.
    EXPECT_LE(s.value(QStringLiteral("cx")).toInt(), 1280);
    EXPECT_GE(s.value(QStringLiteral("cx")).toInt(), 1280 - 20);
    EXPECT_LT(s.value(QStringLiteral("cy")).toInt(), 800 - 10);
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
        // Room enough on the right for the playback panel's narrowest bar
        // (it takes the width it needs from the file list otherwise).
        QSettings s = settings();
        const std::pair<const char*, int> values[] = {{"x", 30}, {"y", 40}, {"cx", 800}, {"cy", 500},
                                                      {"row1_cx", 250}, {"row1_cy", 300}, {"row2_cx", 550},
                                                      {"row2_cy", 380}};
        for (const auto& [name, value] : values)
            s.setValue(QString::fromLatin1(name), value);
    }
    auto player = startPlayer();
    ASSERT_TRUE(waitForWindow(*player));
    EXPECT_EQ(closeNormally(*player), 0);
    const QSettings s = settings();
    EXPECT_EQ(s.value(QStringLiteral("cx")).toInt(), 800);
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
    QString log;
    EXPECT_TRUE(test::waitForLog(*first, log, QStringLiteral("restored and activated"), 10000).hasMatch())
        << log.toStdString();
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


// Opening recordings the desktop way: a recording on the command line plays
// in its folder; a second start with another one plays that in the first
// window.
TEST_F(PlayerE2ETest, ARecordingOnTheCommandLinePlaysAndASecondStartHandsItsOneOver)
{
    const QString card = m_root.filePath(QStringLiteral("card"));
    const test::ProcessResult made = test::runProcess(
        QDir(test::binDir()).filePath(QStringLiteral("wendax-democard")),
        {QStringLiteral("--out"), card, QStringLiteral("--drives"), QStringLiteral("1"), QStringLiteral("--videos-per-drive"),
         QStringLiteral("2"), QStringLiteral("--seconds"), QStringLiteral("4"), QStringLiteral("--size"),
         QStringLiteral("64x48"), QStringLiteral("--emergency"), QStringLiteral("0"), QStringLiteral("--broken"),
         QStringLiteral("0")});
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    const QStringList videos =
        QDir(QDir(card).filePath(QStringLiteral("REC"))).entryList({QStringLiteral("*.MOV")}, QDir::Files, QDir::Name);
    ASSERT_EQ(videos.size(), 2);
    const QString first = QDir(card).filePath(QStringLiteral("REC/") + videos[1]);
    const QString second = QDir(card).filePath(QStringLiteral("REC/") + videos[0]);

    auto player = startPlayer({first});
    ASSERT_TRUE(waitForWindow(*player));
    QString log;
    auto logged = [&](const QString& text) {
        return test::waitForLog(*player, log, QRegularExpression::escape(text), 30000).hasMatch();
    };
    EXPECT_TRUE(logged(QStringLiteral("playing ") + first)) << log.toStdString();

    auto again = startPlayer({second});
    ASSERT_TRUE(again->waitForFinished(20000));
    EXPECT_EQ(again->exitCode(), 0);
    EXPECT_EQ(playerWindows(), 1);
    EXPECT_TRUE(logged(QStringLiteral("playing ") + second)) << log.toStdString();
    EXPECT_EQ(closeNormally(*player), 0);
    EXPECT_EQ(settings().value(QStringLiteral("BackupPath")).toString(), QDir(card).filePath(QStringLiteral("REC")));
}

// The private temporary folder planted in advance by someone else: the
// player refuses it, says why and ends with a failure, never running without
// it or exiting 0 with no word.
TEST_F(PlayerE2ETest, APlantedTemporaryFolderEndsThePlayerWithAReason)
{
    const QString planted = m_root.filePath(QStringLiteral("tmp/wendax-%1").arg(::getuid()));
    const QByteArray native = QFile::encodeName(planted);
    const QString elsewhere = m_root.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    const struct {
        const char* kind;
        std::function<bool()> plant;
    } cases[] = {
        {"symbolic link", [&] { return QFile::link(elsewhere, planted); }},
        {"folder of another user",
         [&] { return ::mkdir(native.constData(), 0700) == 0 && ::chown(native.constData(), 65534, 65534) == 0; }},
        {"folder others can write to", [&] { return ::mkdir(native.constData(), 0700) == 0 && ::chmod(native.constData(), 0777) == 0; }},
        {"plain file", [&] { return !test::writeFile(m_root.filePath(QStringLiteral("tmp")), QFileInfo(planted).fileName(), "x").isEmpty(); }},
    };
    for (const auto& c : cases) {
        if (!c.plant()) {
            // Only root can give a folder to another user.
            EXPECT_NE(::geteuid(), 0u) << c.kind;
            QDir(planted).removeRecursively();
            continue;
        }
        // Without a display: one line on stderr and exit 1, at once.
        QProcess headless;
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        headless.setProcessEnvironment(env);
        headless.start(playerPath());
        ASSERT_TRUE(headless.waitForFinished(30000)) << c.kind;
        EXPECT_EQ(headless.exitCode(), 1) << c.kind;
        EXPECT_TRUE(headless.readAllStandardError().contains("private temporary folder")) << c.kind;
        QFileInfo(planted).isDir() && !QFileInfo(planted).isSymLink() ? (void)QDir(planted).removeRecursively()
                                                                       : (void)QFile::remove(planted);
    }

    // On a display: a message box says it, and closing it ends the program with 1.
    ASSERT_TRUE(QFile::link(elsewhere, planted));
    auto player = startPlayer();
    ASSERT_TRUE(waitForWindow(*player)) << player->readAllStandardError().toStdString();
    EXPECT_EQ(player->state(), QProcess::Running) << "waits for the user to read the message";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is missing (scripts/install-deps.sh installs it)";
    QProcessEnvironment xenv = QProcessEnvironment::systemEnvironment();
    xenv.insert(QStringLiteral("DISPLAY"), s_x->display());
    // No window manager here: the box gets the focus as a click would give it.
    const auto xdotool = [&](const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(xenv);
        p.start(QStringLiteral("xdotool"), args);
        p.waitForFinished(20000);
        return p.readAllStandardOutput().trimmed();
    };
    const QByteArray box = xdotool({QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Wendax Player$")});
    ASSERT_FALSE(box.isEmpty());
    const QString boxId = QString::fromLatin1(box.split('\n').first());
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), boxId});
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return")});
    ASSERT_TRUE(player->waitForFinished(20000));
    EXPECT_EQ(player->exitCode(), 1);
    EXPECT_TRUE(QFileInfo(planted).isSymLink()) << "the planted link is left for the user to look at";
}

} // namespace
} // namespace wendax
