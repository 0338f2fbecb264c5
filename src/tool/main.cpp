// wendax-tool: the command-line front end of the core. Results go to stdout,
// one line of error to stderr; see --help.
#include "commands.h"
#include "help_text.h"

#include "core/files/file_name.h"
#include "core/files/safe_file.h"
#include "engine/capture/snapshot_command.h"

#include <QFileInfo>
#include <QTextStream>

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace wendax::tool {

void PrintError(const QString& message)
{
    std::fprintf(stderr, "wendax-tool: %s\n", message.toLocal8Bit().constData());
}

int PrintUsageError(const SCommandArgs& parsed, const QString& usage)
{
    if (!parsed.missingValue.isEmpty())
        PrintError(QStringLiteral("%1 needs a value; %2").arg(parsed.missingValue, usage));
    else
        PrintError(QStringLiteral("unknown option '%1'; %2").arg(parsed.unknown, usage));
    return kExitUsage;
}

void PrintOut(const std::string& bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void SayWhatALinkReplaces(const QString& output)
{
    const QString target = LinkTargetOf(output);
    if (!target.isEmpty() && QFileInfo::exists(target))
        PrintError(QStringLiteral("%1 is a link: replacing the file it names, %2").arg(output, target));
}

int RunSnapshot(const QStringList& args)
{
    // The path goes out as the file system's bytes, so that a name that is
    // not text can be used as printed.
    QString path;
    QTextStream out(&path);
    QTextStream err(stderr);
    const int code = RunSnapshotCommand(args, out, err);
    out.flush();
    PrintOut(EncodeFileName(path).toStdString());
    return code;
}

} // namespace wendax::tool

int main(int argc, char** argv)
{
    using namespace wendax;
    using namespace wendax::tool;
    // The offscreen platform's remark about XDG_RUNTIME_DIR is no error of
    // the command's; stderr carries only the command's own line.
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (!message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR"))
            previous(type, context, message);
    });
    // The export draws text into pictures, which needs fonts and so a
    // graphical application object; off screen, no display is needed.
    std::unique_ptr<QCoreApplication> application;
    if (argc > 1 && std::strcmp(argv[1], "export") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    // A command stopped by a signal leaves no hidden temporaries beside its output.
    wendax::RemoveTemporariesOnTermination();
    // Paths as given, byte for byte: a name that is not text still opens.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << wendax::DecodeFileName(argv[i]);
    if (args.isEmpty()) {
        std::fputs(FullHelp().c_str(), stderr);
        return kExitUsage;
    }
    const QString command = args.takeFirst();
    if (command == u"--help" || command == u"-h" || command == u"help") {
        if (args.isEmpty()) {
            std::fputs(FullHelp().c_str(), stdout);
            return kExitOk;
        }
        const std::string help = CommandHelp(args.first());
        if (help.empty()) {
            PrintError(QStringLiteral("unknown command '%1' (see --help)").arg(args.first()));
            return kExitUsage;
        }
        std::fputs(help.c_str(), stdout);
        return kExitOk;
    }
    // A command's own help, whatever else stands on the line: a file named
    // --help is written ./--help.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        const std::string help = CommandHelp(command);
        if (!help.empty()) {
            std::fputs(help.c_str(), stdout);
            return kExitOk;
        }
    }
    if (command == u"--version" || command == u"-v") {
        std::printf("wendax-tool %s\n", WENDAX_VERSION);
        return kExitOk;
    }
    static const std::map<QString, int (*)(const QStringList&)> commands = {
        {QStringLiteral("telemetry"), RunTelemetry},
        {QStringLiteral("id"), RunId},
        {QStringLiteral("scan"), RunScan},
        {QStringLiteral("page"), RunPage},
        {QStringLiteral("gpx"), RunGpx},
        {QStringLiteral("snapshot"), RunSnapshot},
        {QStringLiteral("export"), RunExport},
        {QStringLiteral("events"), RunEvents},
        {QStringLiteral("library"), RunLibrary},
    };
    const auto it = commands.find(command);
    if (it == commands.end()) {
        PrintError(QStringLiteral("unknown command '%1' (see --help)").arg(command));
        return kExitUsage;
    }
    return it->second(args);
}
