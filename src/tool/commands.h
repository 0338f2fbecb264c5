#pragma once
// The commands of wendax-tool. Each writes its result to stdout and returns the
// process exit code: 0 success, 1 an input could not be read, 2 a usage error.

#include "core/command_args.h"

#include <QStringList>

namespace wendax::tool {

int RunTelemetry(const QStringList& args);
int RunId(const QStringList& args);
int RunScan(const QStringList& args);
int RunPage(const QStringList& args);
int RunSnapshot(const QStringList& args);
int RunGpx(const QStringList& args);
int RunExport(const QStringList& args);
int RunEvents(const QStringList& args);
int RunLibrary(const QStringList& args);

// Writes one line to stderr.
void PrintError(const QString& message);
// Says what is wrong with the words of a command that did not parse, with
// its usage, and returns kExitUsage.
int PrintUsageError(const SCommandArgs& parsed, const QString& usage);
// Writes bytes to stdout unchanged.
void PrintOut(const std::string& bytes);
// Says on stderr, before it is written, which file an output that is a
// symbolic link replaces: the one the link names, not the link.
void SayWhatALinkReplaces(const QString& output);

} // namespace wendax::tool
