/*
 * Pins down how a raw NMEA line is split into fields and how its checksum is judged, two steps
 * that the tests drive separately. SetSentence takes a pointer and a length, reports whether the
 * line is accepted, and leaves its fields to be read back by index. CheckNmeaChecksum is a free
 * function that works on the raw line, with no sentence object set up first.
 */
#include "core/telemetry/nmea_sentence.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using wendax::CNmeaSentence;
using wendax::ENmeaChecksum;

namespace {

std::vector<std::string> fields(const CNmeaSentence& s)
{
    std::vector<std::string> out;
    for (int i = 0; i < s.GetFieldCount(); ++i)
        out.emplace_back(s.GetFieldPtr(i), s.GetFieldLength(i));
    return out;
}

struct SplitCase {
    const char* line;
    bool accepted;
    std::vector<std::string> fields;
};

} // namespace

TEST(NmeaSentence, SplitsLinesIntoFields)
{
    // Splitting does not judge the checksum: the XOR over "GPRMC,,A" is 0A, yet the line ending in
    // *6A is accepted and 6A becomes an ordinary field. The star, CR and LF close a field as a
    // comma does, hence the empty last one.
    const std::vector<SplitCase> cases = {
        {"$GPRMC,123519,A", true, {"GPRMC", "123519", "A"}},
        {"$GPRMC,,A*6A\r\n", true, {"GPRMC", "", "A", "6A", ""}},
        {"$GSENSOR,1,-2,3", true, {"GSENSOR", "1", "-2", "3"}},
        {"$GPRMC,1 2", true, {"GPRMC", "1", "2"}},
        // The last field is lost when the line ends with neither a letter, a digit nor a delimiter.
        {"$GPRMC,12,A-", true, {"GPRMC", "12"}},
        {"$PMTK001", false, {}},
        {"$BDRMC,1", true, {"BDRMC", "1"}},
        {"$BPRMC,1", false, {}},
        {"GPRMC,123519,A", false, {}},
        {"$", false, {}},
        {"", false, {}},
    };
    CNmeaSentence s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(s.SetSentence(c.line, std::char_traits<char>::length(c.line)), c.accepted);
        EXPECT_EQ(fields(s), c.fields);
    }
}

TEST(NmeaSentence, FieldLongerThan56BytesRejectsTheLine)
{
    CNmeaSentence s;
    const std::string ok = "$GPRMC," + std::string(56, '1') + ",A";
    EXPECT_TRUE(s.SetSentence(ok.data(), ok.size()));
    EXPECT_EQ(s.GetFieldCount(), 3);

    // Too long in the middle, then as the last field, which no delimiter closes.
    for (const std::string& bad : {"$GPRMC," + std::string(57, '1') + ",A", "$GPRMC,A," + std::string(57, '1')}) {
        EXPECT_FALSE(s.SetSentence(bad.data(), bad.size()));
        // s still held three fields from the accepted line, so a rejection has to clear them.
        EXPECT_EQ(s.GetFieldCount(), 0);
        EXPECT_EQ(s.GetFieldPtr(0), nullptr);
    }
}

TEST(NmeaSentence, GetFieldHonoursCapacity)
{
    CNmeaSentence s;
    const std::string line = "$GPRMC,12345";
    ASSERT_TRUE(s.SetSentence(line.data(), line.size()));
    char buf[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_FALSE(s.GetField(1, buf, 4));
    // The capacity leaves out the terminator: 5 is enough for "12345", and the comparison below
    // still needs a zero at buf[5]. The buffer must be at least one byte larger than the capacity
    // passed.
    ASSERT_TRUE(s.GetField(1, buf, 5));
    EXPECT_STREQ(buf, "12345");
    EXPECT_FALSE(s.GetField(2, buf, 5));
    EXPECT_FALSE(s.GetField(-1, buf, 5));
    EXPECT_EQ(s.GetFieldLength(9), 0u);
}

TEST(NmeaSentence, KeepsOnlyTheFirst1024Bytes)
{
    CNmeaSentence s;
    // "$G" and 999 ",1": cut to "$G" and 511 ",1", that is field 0 and 511 fields.
    std::string line = "$G";
    while (line.size() < 2000)
        line += ",1";
    ASSERT_TRUE(s.SetSentence(line.data(), line.size()));
    EXPECT_EQ(s.GetFieldCount(), 512);

    std::string shortLine = "$G";
    // Steps of three bytes do not fit evenly into the limit, so here the cut falls inside a step.
    while (shortLine.size() < 1100)
        shortLine += ",22";
    ASSERT_TRUE(s.SetSentence(shortLine.data(), shortLine.size()));
    // 1024 bytes: "$G" then 340 ",22" and a final "," → 342 fields incl. field 0 and the empty last one.
    EXPECT_EQ(s.GetFieldCount(), 342);
}

TEST(NmeaChecksum, ComparesTheHexDigitsWithTheXorBetweenDollarAndStar)
{
    // "GPRMC,123519,A" XORs to 07, which makes the *07 row good. The three rows before it show
    // that a star with missing or non-hex digits counts as Bad; Absent is for lines without a
    // star.
    const struct {
        const char* line;
        ENmeaChecksum expected;
    } cases[] = {
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A", ENmeaChecksum::Good},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6a", ENmeaChecksum::Good},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n", ENmeaChecksum::Good},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A$GPGGA,1*00", ENmeaChecksum::Good},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6B", ENmeaChecksum::Bad},
        {"$GPRMC,123519,A,4807.039,N,01131.000,E,022.4,084.4,230394,003.1,W*6A", ENmeaChecksum::Bad}, // a digit changed
        {"$GPRMC,123519,A*", ENmeaChecksum::Bad},
        {"$GPRMC,123519,A*0", ENmeaChecksum::Bad},
        {"$GPRMC,123519,A*0G", ENmeaChecksum::Bad},
        {"$GPRMC,123519,A*07", ENmeaChecksum::Good},
        {"$GPRMC,123519,A", ENmeaChecksum::Absent},
        {"", ENmeaChecksum::Absent},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wendax::CheckNmeaChecksum(c.line, std::char_traits<char>::length(c.line)), c.expected) << c.line;
}
