/*
 * Feeds a table of texts to ParseSeconds and checks the returned verdict together with the output
 * value, on both sides of the largest whole second it accepts.
 */
#include "core/seconds_text.h"

#include <gtest/gtest.h>

using wendax::ParseSeconds;

TEST(ParseSeconds, TakesPlacesInARecordingAndRefusesWhatCannotBeATime)
{
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"0", true, 0},
        {"3.25", true, 3.25},
        {"1e3", true, 1000},
        {"9223372036", true, 9223372036.0}, // the pipeline clock's last whole second
        {"9223372037", false, 0},
        {"1e300", false, 0},
        {"-1", false, 0},
        {"-0.5", false, 0},
        {"nan", false, 0},
        {"inf", false, 0},
        {"", false, 0},
        {"soon", false, 0},
        {"3s", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects -7, so a write to the output on a refused text shows up.
        double seconds = -7;
        EXPECT_EQ(ParseSeconds(QString::fromLatin1(c.text), seconds), c.ok);
        EXPECT_EQ(seconds, c.ok ? c.value : -7) << "a refused text leaves the value alone";
    }
}
