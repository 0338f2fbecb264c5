/*
 * Sorts a command's words in one pass from left to right. The first word it cannot place ends the
 * pass and makes ok() false, while what was sorted before it stays in the result.
 */
#include "core/command_args.h"

namespace wendax {

std::optional<QString> SCommandArgs::Value(const QString& option) const
{
    const auto it = values.find(option);
    if (it == values.end())
        return std::nullopt;
    return it->second;
}

SCommandArgs ParseCommandArgs(const QStringList& args, const QStringList& flags, const QStringList& valued)
{
    SCommandArgs parsed;
    bool options = true;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& word = args.at(i);
        if (!options || !word.startsWith(u'-') || word.size() == 1) {
            parsed.operands.append(word);
            continue;
        }
        if (word == u"--") {
            options = false;
        } else if (flags.contains(word)) {
            parsed.flags.insert(word);
        } else if (valued.contains(word)) {
            // The next word is taken whatever it looks like, so "--from -5" stores "-5".
            if (i + 1 >= args.size()) {
                parsed.missingValue = word;
                return parsed;
            }
            parsed.values[word] = args.at(++i);
        } else if (const qsizetype equals = word.indexOf(u'='); equals > 0 && valued.contains(word.left(equals))) {
            // Splits at the first '=' only: "--from=a=b" stores "a=b", and "--from=" stores an
            // empty value, which Value tells apart from an option not given.
            parsed.values[word.left(equals)] = word.mid(equals + 1);
        } else {
            parsed.unknown = word;
            return parsed;
        }
    }
    return parsed;
}

} // namespace wendax
