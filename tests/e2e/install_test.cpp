// The installed program: `cmake --install` lays out a tree that can be moved
// as a whole, whose desktop entry and AppStream file validate, whose player and
// tool answer --version and --help without a display, and whose player starts
// from there and writes nothing into its own (read-only when installed) folder.

#include "e2e/player_fixture.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSize>

namespace wendax {
namespace {

constexpr char kAppId[] = "com.zelmorinc.WendaxPlayer";

QString buildRoot() { return QDir(test::binDir() + QStringLiteral("/..")).absolutePath(); }

// Width and height from a PNG file's header (its IHDR chunk), 0 x 0 when the
// file is not a PNG.
QSize pngSize(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = f.read(24);
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return {};
    const auto be32 = [&](int at) {
        return int((uchar(head[at]) << 24) | (uchar(head[at + 1]) << 16) | (uchar(head[at + 2]) << 8) | uchar(head[at + 3]));
    };
    return QSize(be32(16), be32(20));
}

// Every file below root with its size and modification time.
QStringList treeListing(const QString& root)
{
    QStringList listing;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        listing << QStringLiteral("%1 %2 %3").arg(info.filePath()).arg(info.size()).arg(
            info.lastModified().toMSecsSinceEpoch());
    }
    listing.sort();
    return listing;
}

class InstalledTree : public test::PlayerFixture {
protected:
    static void SetUpTestSuite()
    {
        PlayerFixture::SetUpTestSuite();
        s_dir = new QTemporaryDir;
        // Installed into one prefix, then moved: nothing may depend on the
        // prefix it was installed to.
        const QString first = s_dir->filePath(QStringLiteral("first"));
        const test::ProcessResult r = test::runProcess(
            QStringLiteral(WENDAX_TEST_CMAKE), {QStringLiteral("--install"), buildRoot(), QStringLiteral("--prefix"), first});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
        ASSERT_TRUE(QDir().rename(first, prefix()));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
        PlayerFixture::TearDownTestSuite();
    }
    void SetUp() override {} // the tests that need a display start from the fixture's SetUp

    static QString prefix() { return s_dir->filePath(QStringLiteral("moved")); }
    static QString installed(const QString& relative) { return prefix() + QLatin1Char('/') + relative; }
    QString playerPath() const override { return installed(QStringLiteral("bin/wendax-player")); }

    static test::ProcessResult runWithoutDisplay(const QString& program, const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        p.start(program, args);
        test::ProcessResult r;
        if (!p.waitForFinished(60000))
            return r;
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

    static QTemporaryDir* s_dir;
};

QTemporaryDir* InstalledTree::s_dir = nullptr;

TEST_F(InstalledTree, LaysOutProgramsHelpersAndDesktopFiles)
{
    // bin/ holds the two programs and nothing else; what they run and read
    // has folders of its own.
    EXPECT_EQ(QDir(installed(QStringLiteral("bin"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral("wendax-player"), QStringLiteral("wendax-tool")}));
    for (const char* program : {"bin/wendax-player", "bin/wendax-tool", "libexec/wendax/cmd.sh", "libexec/wendax/wendax-probe"}) {
        const QFileInfo info(installed(QString::fromLatin1(program)));
        EXPECT_TRUE(info.isFile() && info.isExecutable()) << program;
    }
    EXPECT_TRUE(QFileInfo(installed(QStringLiteral("libexec/wendax/codec"))).isDir());
    EXPECT_EQ(pngSize(installed(QStringLiteral("share/wendax/current.png"))).isEmpty(), false);
    EXPECT_GT(QFileInfo(installed(QStringLiteral("share/wendax/jquery-1.6.2.min.js"))).size(), 80000);
    for (const char* file : {"share/wendax/leaflet.js", "share/wendax/leaflet.css", "share/wendax/leaflet-LICENSE.txt",
                             "share/wendax/jquery-LICENSE.txt"})
        EXPECT_TRUE(QFileInfo(installed(QString::fromLatin1(file))).isFile()) << file;
    for (const char* file : {"share/man/man1/wendax-player.1", "share/man/man1/wendax-tool.1",
                             "share/bash-completion/completions/wendax-tool"})
        EXPECT_TRUE(QFileInfo(installed(QString::fromLatin1(file))).isFile()) << file;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString icon = installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(QLatin1String(kAppId)));
        EXPECT_EQ(pngSize(icon), QSize(size, size)) << size;
    }
    const QString desktop = installed(QStringLiteral("share/applications/%1.desktop").arg(QLatin1String(kAppId)));
    const QString metainfo = installed(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(QLatin1String(kAppId)));
    const test::ProcessResult entry = test::runProcess(QStringLiteral("desktop-file-validate"), {desktop});
    EXPECT_EQ(entry.exitCode, 0) << entry.out.toStdString() << entry.err.toStdString();
    const test::ProcessResult appstream =
        test::runProcess(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
    EXPECT_EQ(appstream.exitCode, 0) << appstream.out.toStdString() << appstream.err.toStdString();
    QFile xml(metainfo);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xml.readAll().contains("<release version=\"" WENDAX_VERSION "\""));
}

TEST_F(InstalledTree, BothProgramsAnswerVersionAndHelpWithoutADisplay)
{
    const test::ProcessResult player = runWithoutDisplay(installed(QStringLiteral("bin/wendax-player")), {QStringLiteral("--version")});
    EXPECT_EQ(player.exitCode, 0) << player.err.toStdString();
    EXPECT_EQ(player.out.trimmed(), QByteArray("wendax-player " WENDAX_VERSION));
    const test::ProcessResult tool = runWithoutDisplay(installed(QStringLiteral("bin/wendax-tool")), {QStringLiteral("--version")});
    EXPECT_EQ(tool.exitCode, 0);
    EXPECT_EQ(tool.out.trimmed(), QByteArray("wendax-tool " WENDAX_VERSION));

    const test::ProcessResult help = runWithoutDisplay(installed(QStringLiteral("bin/wendax-player")), {QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.contains("[folder|recording]")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("--version"));
}

// The player's manual names the options its --help lists, and groff renders
// it without a complaint.
TEST_F(InstalledTree, PlayersManualListsItsOptions)
{
    const QString page = installed(QStringLiteral("share/man/man1/wendax-player.1"));
    QString roff = QString::fromUtf8(test::readFile(page));
    roff.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    const QString options = roff.section(QStringLiteral("\n.SH OPTIONS\n"), 1).section(QStringLiteral("\n.SH "), 0, 0);
    const test::ProcessResult help = runWithoutDisplay(installed(QStringLiteral("bin/wendax-player")), {QStringLiteral("--help")});
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--?[a-z][a-z-]*"));
    QStringList listed;
    for (auto it = option.globalMatch(QString::fromUtf8(help.out).section(QStringLiteral("Options:"), 1).section(QStringLiteral("Arguments:"), 0, 0));
         it.hasNext();)
        listed << it.next().captured();
    ASSERT_FALSE(listed.isEmpty()) << help.out.toStdString();
    for (const QString& name : listed)
        EXPECT_TRUE(options.contains(name)) << name.toStdString();
    for (const char* section : {".SH EXIT STATUS", ".SH FILES", ".SH ENVIRONMENT", ".SH EXAMPLES", "Wendax.conf",
                                "wendax-player " WENDAX_VERSION})
        EXPECT_TRUE(roff.contains(QLatin1String(section))) << section;
    const test::ProcessResult man = test::runProcess(
        QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"), QStringLiteral("-l"),
                                QStringLiteral("-Tutf8"), QStringLiteral("-Z"), page});
    EXPECT_EQ(man.exitCode, 0);
    EXPECT_TRUE(man.err.isEmpty()) << man.err.toStdString();
}

// With the installed entry the only one a desktop knows (private XDG
// folders), it is the default handler of every container the scanner reads
// and of folders (a card's folder opened from the file manager).
TEST_F(InstalledTree, DesktopEntryIsTheDefaultHandlerOfRecordingsAndFolders)
{
    QTemporaryDir xdg;
    const QString applications = xdg.filePath(QStringLiteral("data/applications"));
    QDir().mkpath(applications);
    const QString entry = QStringLiteral("%1.desktop").arg(QLatin1String(kAppId));
    ASSERT_TRUE(QFile::copy(installed(QStringLiteral("share/applications/") + entry), applications + u'/' + entry));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), xdg.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), xdg.filePath(QStringLiteral("none")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), xdg.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), xdg.filePath(QStringLiteral("none")));
    env.insert(QStringLiteral("HOME"), xdg.path());
    env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    env.remove(QStringLiteral("DESKTOP_SESSION"));
    ASSERT_EQ(test::runProcess(QStringLiteral("update-desktop-database"), {applications}, 60000, env).exitCode, 0);
    for (const char* type : {"video/quicktime", "video/mp4", "video/mp2t", "video/x-msvideo", "inode/directory"}) {
        const test::ProcessResult r = test::runProcess(
            QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QString::fromLatin1(type)}, 60000, env);
        EXPECT_EQ(r.out.trimmed(), entry.toUtf8()) << type << ' ' << r.err.toStdString();
    }
}

TEST_F(InstalledTree, InstalledToolScansACardWithTheCheckerBesideIt)
{
    QTemporaryDir card;
    const test::ProcessResult made = test::runProcess(test::binDir() + QStringLiteral("/wendax-democard"),
        {QStringLiteral("--out"), card.path(), QStringLiteral("--seconds"), QStringLiteral("3"), QStringLiteral("--size"),
         QStringLiteral("64x48"), QStringLiteral("--fps"), QStringLiteral("2")});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), card.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), card.filePath(QStringLiteral(".etc-xdg")));
    tool.setProcessEnvironment(env);
    tool.start(installed(QStringLiteral("bin/wendax-tool")), {QStringLiteral("scan"), card.path()});
    ASSERT_TRUE(tool.waitForFinished(300000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    // The broken recording is left out only when the helpers in libexec/wendax ran.
    EXPECT_EQ(QJsonDocument::fromJson(tool.readAllStandardOutput()).object().value(u"count").toInt(), 6);
}

TEST_F(InstalledTree, InstalledPlayerStartsAndWritesNothingIntoItsFolder)
{
    PlayerFixture::SetUp();
    if (IsSkipped())
        return;
    const QStringList before = treeListing(prefix());
    auto player = startPlayer();
    ASSERT_TRUE(waitForWindow(*player)) << player->readAllStandardError().toStdString();
    EXPECT_EQ(closeNormally(*player), 0);
    const QStringList after = treeListing(prefix());
    QStringList changed;
    for (const QString& line : after)
        if (!before.contains(line))
            changed << QStringLiteral("+ ") + line;
    for (const QString& line : before)
        if (!after.contains(line))
            changed << QStringLiteral("- ") + line;
    EXPECT_TRUE(changed.isEmpty()) << changed.join(u'\n').toStdString();
}

// The set-up step ran before the tests: a second run must find every package
// installed (a virtual package name would never be reported as installed and
// would send every run to apt-get).
TEST(SetUpScript, FindsEverythingItInstalledWithoutAskingTheNetwork)
{
    const test::ProcessResult r = test::runProcess(
        QStringLiteral("bash"), {test::sourceDir() + QStringLiteral("/scripts/install-deps.sh"), QStringLiteral("--check")});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
}

} // namespace
} // namespace wendax
