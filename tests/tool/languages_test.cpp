// What the tool writes is a file format, never the user's language: the map
// page, the GPX file and the catalog JSON are the same bytes whatever
// language and locale the desktop has.
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using wendax::test::ProcessResult;
using wendax::test::readFile;

struct SOutputs {
    QByteArray page;
    QByteArray gpx;
    QByteArray scan;
};

} // namespace

TEST(ToolLanguages, PageGpxAndJsonAreTheSameInEveryLanguage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A drive with fractional speeds and coordinates, where a decimal comma
    // or translated text would show.
    const QString nmea = wendax::test::writeFile(dir.path(), QStringLiteral("drive.nmea"),
                                                 "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,020123,,,A*00\r\n"
                                                 "$GSENSOR,0.125,-0.5,1\r\n"
                                                 "$GPRMC,123520,A,4807.138,N,01131.100,E,023.6,085.1,020123,,,A*00\r\n");
    const QString card = dir.filePath(QStringLiteral("card"));
    const ProcessResult made = wendax::test::runProcess(wendax::test::binDir() + QStringLiteral("/wendax-democard"),
        {QStringLiteral("--out"), card, QStringLiteral("--seconds"), QStringLiteral("3"), QStringLiteral("--size"),
         QStringLiteral("64x48"), QStringLiteral("--fps"), QStringLiteral("2")});
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();

    const auto run = [&](const char* lang) {
        QProcessEnvironment env = wendax::test::privateSettingsEnvironment();
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LC_TIME"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("LANG"), QString::fromLatin1(lang));
        env.insert(QStringLiteral("LANGUAGE"), QString::fromLatin1(lang).section(u'.', 0, 0));
        const QString out = dir.filePath(QString::fromLatin1(lang));
        QDir().mkpath(out);
        const QString tool = wendax::test::binDir() + QStringLiteral("/wendax-tool");
        SOutputs o;
        const ProcessResult page = wendax::test::runProcess(tool, {QStringLiteral("page"), out + QStringLiteral("/page.html"), nmea}, 300000, env);
        EXPECT_EQ(page.exitCode, 0) << lang << page.err.constData();
        const ProcessResult gpx = wendax::test::runProcess(tool, {QStringLiteral("gpx"), out + QStringLiteral("/drive.gpx"), nmea}, 300000, env);
        EXPECT_EQ(gpx.exitCode, 0) << lang << gpx.err.constData();
        const ProcessResult scan = wendax::test::runProcess(tool, {QStringLiteral("scan"), card}, 300000, env);
        EXPECT_EQ(scan.exitCode, 0) << lang << scan.err.constData();
        o.page = readFile(out + QStringLiteral("/page.html"));
        o.gpx = readFile(out + QStringLiteral("/drive.gpx"));
        o.scan = scan.out;
        return o;
    };
    const SOutputs c = run("C");
    ASSERT_FALSE(c.page.isEmpty());
    ASSERT_TRUE(c.gpx.contains("48.11"));
    ASSERT_TRUE(c.scan.startsWith('{'));
    for (const char* lang : {"de_DE.UTF-8", "zh_CN.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(lang);
        const SOutputs o = run(lang);
        EXPECT_EQ(o.page, c.page);
        EXPECT_EQ(o.gpx, c.gpx);
        EXPECT_EQ(o.scan, c.scan);
    }
}
