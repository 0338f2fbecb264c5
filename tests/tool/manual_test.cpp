// wendax-tool's manual page and bash completion against the tool itself: the
// same commands, and for each command the same options as its own help.
#include "test_support.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <map>

namespace {

using wendax::test::ProcessResult;
using wendax::test::runTool;
using Options = QSet<QString>;

// Compares three descriptions of the same command line: the roff source of the manual, the tool's
// help output and the bash completion. manualCommands() turns the COMMANDS section into a map from
// command to its long options, while helpCommands() and longOptions() take the same facts from the
// help text. The first test holds the manual against the help, and the completion test then uses
// the manual's map as its expected values. complete() drives the completion function in a real
// bash, so what it returns is what a shell would offer.
QString manualPage() { return wendax::test::binDir() + QStringLiteral("/../share/man/man1/wendax-tool.1"); }

// Every long option named in `text`, --help aside (each command has it).
Options longOptions(const QString& text)
{
    Options options;
    // The lookbehind refuses dashes that follow a word character or another dash, and the match
    // has to end in a letter. "--period=250" therefore gives "--period".
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--[a-z][a-z-]*[a-z]"));
    for (auto it = option.globalMatch(text); it.hasNext();)
        options.insert(it.next().captured());
    options.remove(QStringLiteral("--help"));
    return options;
}

// The manual's COMMANDS section, one subsection a command: its name and the
// options its text names, with roff's escapes taken out.
std::map<QString, Options> manualCommands()
{
    QString roff = QString::fromUtf8(wendax::test::readFile(manualPage()));
    // Both replacements must come before longOptions() sees the text. Roff writes an option as
    // "\fB\-\-period\fR": the escaped dashes would not match at all, and with the font escape left
    // in, its B would stand right before the dashes and make the lookbehind reject them.
    roff.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    roff.remove(QRegularExpression(QStringLiteral("\\\\f[BIRP]")));
    const qsizetype start = roff.indexOf(QStringLiteral("\n.SH COMMANDS\n"));
    // Searching from start + 1 skips the newline that opens the COMMANDS heading itself; from
    // start it would find that same heading and give an empty section.
    const qsizetype end = roff.indexOf(QStringLiteral("\n.SH "), start + 1);
    std::map<QString, Options> commands;
    const QStringList sections = roff.mid(start, end - start).split(QStringLiteral("\n.SS "));
    // Piece 0 is the text before the first subsection, so the commands begin at 1. The key is the
    // heading up to its first space or line end: "page OUT.html" gives "page".
    for (qsizetype i = 1; i < sections.size(); ++i)
        commands[sections[i].section(u' ', 0, 0).section(u'\n', 0, 0)] = longOptions(sections[i]);
    return commands;
}

// The commands the tool's full help lists.
QStringList helpCommands()
{
    const ProcessResult help = runTool({QStringLiteral("--help")});
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and so does not compile
    // in a function that returns one.
    EXPECT_EQ(help.exitCode, 0);
    QStringList commands;
    // A command is a lower-case word indented by exactly two spaces and followed by a space or
    // comma. Option lines fail on their dash and deeper indents on the third space, so the layout
    // of the help text matters here.
    static const QRegularExpression entry(QStringLiteral("^  ([a-z]+)[ ,]"), QRegularExpression::MultilineOption);
    for (auto it = entry.globalMatch(QString::fromUtf8(help.out)); it.hasNext();)
        commands << it.next().captured(1);
    // With help taken out, the manual must not have a COMMANDS subsection for it, or the
    // comparison of names fails.
    commands.removeAll(QStringLiteral("help"));
    return commands;
}

// What bash completes after `words` (the last one being completed), with the
// system's bash-completion and the project's completion loaded.
QStringList complete(const QStringList& words, const QString& folder = {})
{
    // After bash -c the first argument becomes $0, here the completion file, and the second is the
    // folder, which shift drops so that "$@" is just the words. For wendax-tool, page, --provider
    // and an empty word, COMP_CWORD is 3. The function gets command, current word and previous
    // word, as bash itself passes them. Exit codes 3 and 4 tell which of the two scripts failed to
    // load.
    const QString script = QStringLiteral(
        "source /usr/share/bash-completion/bash_completion || exit 3\n"
        "source \"$0\" || exit 4\n"
        "[ -n \"$1\" ] && cd \"$1\"\n"
        "shift\n"
        "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); COMP_LINE=\"$*\"; COMP_POINT=${#COMP_LINE}\n"
        "_wendax_tool wendax-tool \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD - 1]}\"\n"
        "printf '%s\\n' \"${COMPREPLY[@]}\"\n");
    // The folder is passed even when empty, since the script's shift would otherwise eat the first
    // word.
    const ProcessResult r = wendax::test::runProcess(
        QStringLiteral("bash"),
        QStringList{QStringLiteral("-c"), script, wendax::test::sourceDir() + QStringLiteral("/data/wendax-tool.bash"), folder} +
            words);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // With no completions printf still prints one blank line, which SkipEmptyParts drops, giving
    // an empty list. Sorting makes the result independent of the order bash offers.
    QStringList out = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    out.sort();
    return out;
}

TEST(ToolManual, NamesEveryCommandWithTheOptionsOfItsHelp)
{
    const std::map<QString, Options> manual = manualCommands();
    QStringList manualNames;
    for (const auto& [name, options] : manual)
        manualNames << name;
    // The map iterates in sorted order but the help has its own, so the help's names are sorted
    // before the lists are compared.
    QStringList listed = helpCommands();
    listed.sort();
    ASSERT_EQ(manualNames, listed);
    for (const auto& [name, options] : manual) {
        SCOPED_TRACE(name.toStdString());
        for (const QStringList& asked : {QStringList{name, QStringLiteral("--help")}, QStringList{QStringLiteral("help"), name}}) {
            const ProcessResult help = runTool(asked);
            EXPECT_EQ(help.exitCode, 0);
            // The space after the name keeps a longer command name with the same beginning from
            // passing.
            EXPECT_TRUE(help.out.startsWith("Usage: wendax-tool " + name.toUtf8() + ' ')) << help.out.toStdString();
            // Sets are compared, so order and repeats don't matter, but an option missing on
            // either side fails.
            EXPECT_EQ(longOptions(QString::fromUtf8(help.out)), options);
        }
    }
    EXPECT_EQ(runTool({QStringLiteral("help"), QStringLiteral("nosuch")}).exitCode, 2);
}

TEST(ToolManual, ExitStatusesAndOptionsOfTheToolItself)
{
    const QString roff = QString::fromUtf8(wendax::test::readFile(manualPage()));
    // The version is joined to the literal at compile time, so the page must carry the version of
    // this very build.
    EXPECT_TRUE(roff.contains(QStringLiteral("wendax-tool " WENDAX_VERSION)));
    const qsizetype exits = roff.indexOf(QStringLiteral(".SH EXIT STATUS"));
    // The position is the starting point of the searches below, and -1 would make them start at
    // the last character.
    ASSERT_GE(exits, 0);
    for (const char* code : {"\n.B 0\n", "\n.B 1\n", "\n.B 2\n"})
        EXPECT_GT(roff.indexOf(QLatin1String(code), exits), exits) << code;
    for (const char* section : {".SH FILES", ".SH ENVIRONMENT", ".SH EXAMPLES", "Wendax.conf", "WENDAX_TEMP_DIR"})
        EXPECT_TRUE(roff.contains(QLatin1String(section))) << section;
    // groff finds nothing to complain about (as lintian runs it).
    const ProcessResult man = wendax::test::runProcess(
        QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"), QStringLiteral("-l"),
                                QStringLiteral("-Tutf8"), QStringLiteral("-Z"), manualPage()});
    // A formatting warning need not change man's exit status, so stderr is checked as well.
    EXPECT_EQ(man.exitCode, 0);
    EXPECT_TRUE(man.err.isEmpty()) << man.err.toStdString();
}

TEST(ToolCompletion, OffersTheCommandsTheirOptionsAndFiles)
{
    // The empty last word stands for a cursor after a space, with nothing typed yet.
    EXPECT_EQ(complete({QStringLiteral("wendax-tool"), QString()}),
              (QStringList{QStringLiteral("--help"), QStringLiteral("--version"), QStringLiteral("events"), QStringLiteral("export"), QStringLiteral("gpx"),
                           QStringLiteral("help"), QStringLiteral("id"), QStringLiteral("library"), QStringLiteral("page"), QStringLiteral("scan"),
                           QStringLiteral("snapshot"), QStringLiteral("telemetry")}));
    for (const auto& [name, options] : manualCommands()) {
        SCOPED_TRACE(name.toStdString());
        const QStringList offered = complete({QStringLiteral("wendax-tool"), name, QStringLiteral("--")});
        Options expected = options;
        // longOptions() removed --help from the manual's set, but the completion offers it.
        expected.insert(QStringLiteral("--help"));
        EXPECT_EQ(Options(offered.begin(), offered.end()), expected);
    }
    EXPECT_EQ(complete({QStringLiteral("wendax-tool"), QStringLiteral("page"), QStringLiteral("--provider"), QString()}),
              (QStringList{QStringLiteral("google"), QStringLiteral("osm")}));
    EXPECT_EQ(complete({QStringLiteral("wendax-tool"), QStringLiteral("library"), QString()}),
              (QStringList{QStringLiteral("find"), QStringLiteral("keep"), QStringLiteral("rebuild")}));
    EXPECT_EQ(complete({QStringLiteral("wendax-tool"), QStringLiteral("library"), QStringLiteral("keep"), QStringLiteral("--")}),
              (QStringList{QStringLiteral("--emergency"), QStringLiteral("--help"), QStringLiteral("--progress")}));
    EXPECT_EQ(complete({QStringLiteral("wendax-tool"), QStringLiteral("export"), QStringLiteral("--cameras"), QString()}),
              (QStringList{QStringLiteral("each"), QStringLiteral("inset"), QStringLiteral("main"), QStringLiteral("side")}));
    // "sc" leaves out snapshot, which shares just the first letter.
    EXPECT_EQ(complete({QStringLiteral("wendax-tool"), QStringLiteral("help"), QStringLiteral("sc")}),
              (QStringList{QStringLiteral("scan")}));

    // Files for the telemetry, folders only for a scan.
    QTemporaryDir folder;
    // The file and the folder both begin with "c", so the same typed prefix fits both and the
    // command alone decides what is offered.
    wendax::test::writeFile(folder.path(), QStringLiteral("clip.nmea"), "$GPRMC\n");
    QDir(folder.path()).mkdir(QStringLiteral("card"));
    EXPECT_EQ(complete({QStringLiteral("wendax-tool"), QStringLiteral("telemetry"), QStringLiteral("c")}, folder.path()),
              (QStringList{QStringLiteral("card"), QStringLiteral("clip.nmea")}));
    EXPECT_EQ(complete({QStringLiteral("wendax-tool"), QStringLiteral("scan"), QStringLiteral("c")}, folder.path()),
              (QStringList{QStringLiteral("card")}));
}

} // namespace
