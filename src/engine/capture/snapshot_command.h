#pragma once
// wendax-tool snapshot VIDEO --at SECONDS [--snapshot-folder PATH]
// Opens the recording with the engine (no window, no sound), seeks, captures
// the frame and runs the whole snapshot pipeline as the player does; prints
// the snapshot's path.

#include <QStringList>
#include <QTextStream>

namespace wendax {

// `args` are the words after "snapshot". Exit codes: 0 done, 1 an input
// could not be read or the snapshot could not be written, 2 a usage error.
int RunSnapshotCommand(const QStringList& args, QTextStream& out, QTextStream& err);

// The usage line of the command (for the tool's help).
QString SnapshotCommandUsage();

} // namespace wendax
