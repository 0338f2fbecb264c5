#pragma once
// The words of one command of the command-line tool.

#include <QSet>
#include <QStringList>

#include <map>
#include <optional>

namespace wendax {

// How a command of the tool ends: 0 success, 1 an input could not be read
// (or an output not written), 2 a usage error.
enum ExitCode { kExitOk = 0, kExitInputError = 1, kExitUsage = 2 };

// A command's words sorted into its flags ("--overlay"), its options with a
// value ("--from 3" or "--from=3"; the last one given counts) and its
// operands: every other word, "-" alone among them, and every word after
// "--". A word that starts with '-' and is none of the command's options, or
// an option whose value is missing, is named and parsing stops there.
struct SCommandArgs {
    QSet<QString> flags;
    std::map<QString, QString> values;
    QStringList operands;
    QString unknown;      // the first word that is no option of the command
    QString missingValue; // the option given last without its value

    bool ok() const { return unknown.isEmpty() && missingValue.isEmpty(); }
    bool Has(const QString& flag) const { return flags.contains(flag); }
    std::optional<QString> Value(const QString& option) const;
};

SCommandArgs ParseCommandArgs(const QStringList& args, const QStringList& flags, const QStringList& valued);

} // namespace wendax
