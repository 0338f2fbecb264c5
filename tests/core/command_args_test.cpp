/*
 * Runs ParseCommandArgs on whole command lines and checks both how it sorts the words and how it
 * fails. Lines that parse go through one table; the failing ones are checked apart, since there
 * the result has to name the word at fault.
 */
#include "core/command_args.h"

#include <gtest/gtest.h>

using wendax::ParseCommandArgs;

namespace {

const QStringList kFlags{QStringLiteral("--overlay")};
const QStringList kValued{QStringLiteral("--from"), QStringLiteral("--to")};

// Empty parts are skipped, so a double space adds no empty argument. An argument with a space
// inside it can't be written this way.
QStringList words(const char* text) { return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts); }

} // namespace

TEST(CommandArgs, SortsFlagsValuesAndOperands)
{
    struct Case {
        const char* args;
        bool overlay;
        const char* from; // nullptr when not given
        const char* operands;
    };
    const Case cases[] = {
        {"out.mp4 --from 3 a.MOV --overlay", true, "3", "out.mp4 a.MOV"},
        {"--from=1e3 out.mp4", false, "1e3", "out.mp4"},
        {"--from 1 --from 2 out", false, "2", "out"},                          // the last one counts
        {"--from= out", false, "", "out"},                                      // an empty value is given
        {"- --overlay", true, nullptr, "-"},                                    // "-" alone is an operand
        {"a -- --overlay -x --from", false, nullptr, "a --overlay -x --from"}, // after "--", operands
    };
    for (const Case& c : cases) {
        const auto parsed = ParseCommandArgs(words(c.args), kFlags, kValued);
        ASSERT_TRUE(parsed.ok()) << c.args;
        EXPECT_EQ(parsed.Has(QStringLiteral("--overlay")), c.overlay) << c.args;
        const auto from = parsed.Value(QStringLiteral("--from"));
        // Presence is checked apart from the text, because value_or below turns "not given" and
        // "given but empty" into the same empty string.
        ASSERT_EQ(from.has_value(), c.from != nullptr) << c.args;
        EXPECT_EQ(from.value_or(QString()), QString::fromUtf8(c.from ? c.from : "")) << c.args;
        EXPECT_EQ(parsed.operands, words(c.operands)) << c.args;
    }
}

TEST(CommandArgs, NamesTheUnknownOptionAndTheMissingValue)
{
    const auto unknown = ParseCommandArgs(words("out --fro 3"), kFlags, kValued);
    EXPECT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.unknown, QStringLiteral("--fro"));

    // A flag takes no value, so the whole word is reported as unknown, with its "=1".
    const auto flagWithValue = ParseCommandArgs(words("--overlay=1"), kFlags, kValued);
    EXPECT_EQ(flagWithValue.unknown, QStringLiteral("--overlay=1"));

    // --to gets its 4, so only the last word lacks a value.
    const auto missing = ParseCommandArgs(words("out --to 4 --from"), kFlags, kValued);
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.unknown.isEmpty());
    EXPECT_EQ(missing.missingValue, QStringLiteral("--from"));
}
