// Names kept byte for byte: decoding and encoding are each other's inverse
// for any bytes, text stays text, and a name that is not text still opens.

#include "core/files/file_name.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace wendax {
namespace {

// One row of the table below; the label also becomes part of the generated test name.
struct SNameCase {
    const char* label;
    QByteArray bytes;
    bool raw; // holds bytes that are not text
};

class FileNameBytes : public ::testing::TestWithParam<SNameCase> {};

TEST_P(FileNameBytes, DecodeThenEncodeGivesTheSameBytes)
{
    const SNameCase& c = GetParam();
    const QString name = DecodeFileName(c.bytes);
    // The round trip has to hold for text and for raw bytes alike, so this check does not depend
    // on the raw flag.
    EXPECT_EQ(EncodeFileName(name), c.bytes) << c.label;
    // U+1F480 is D83D DC80 in UTF-16, and its low half is the same unit that stands for a raw
    // 0x80. HasRawBytes must therefore look at the unit before it, or a plain emoji would count as
    // raw.
    EXPECT_EQ(HasRawBytes(name), c.raw) << c.label;
    if (!c.raw) {
        EXPECT_EQ(name, QString::fromUtf8(c.bytes)) << c.label;
    }
    // The name made for display has to be plain text in every case, the raw ones included.
    EXPECT_FALSE(HasRawBytes(DisplayFileName(name)));
}

// Several literals are split, as in "\x80" "b", because a hex escape swallows all hex digits after
// it, and b, c and e are hex digits too.
INSTANTIATE_TEST_SUITE_P(
    Names, FileNameBytes,
    ::testing::Values(SNameCase{"ascii", "REC/20261216_081500_0001.MOV", false},
                      SNameCase{"two-, three- and four-byte text", "Fahrt-\xc3\xbc-\xe8\xa1\x8c-\xf0\x9f\x9a\x97.MOV", false},
                      // U+1F480: its low surrogate (U+DC80) is where a raw 0x80 is kept.
                      SNameCase{"four-byte text whose low surrogate is a raw byte's", "a\xf0\x9f\x92\x80" "b.MOV", false},
                      SNameCase{"raw bytes around such text", "\xb3\xf3\xb3\xb3\xb3\xb3", true},
                      SNameCase{"latin-1 byte", "Stra\xdf" "e.MOV", true},
                      SNameCase{"a lone continuation byte and 0xff", "a\x80" "b\xff.mov", true},
                      SNameCase{"a sequence cut short", "clip\xe8\xa1.MOV", true},
                      SNameCase{"an overlong slash", "x\xc0\xaf" "y", true},
                      SNameCase{"an encoded surrogate", "s\xed\xa0\x80" "t", true},
                      SNameCase{"past U+10FFFF", "\xf4\x90\x80\x80", true}),
    [](const ::testing::TestParamInfo<SNameCase>& param) {
        // GoogleTest accepts letters, digits and underscores in a parameter name, so "latin-1
        // byte" becomes "latin_1_byte". The cast matters because isalnum is undefined for negative
        // values.
        std::string s;
        for (const char ch : std::string(param.param.label))
            s += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return s;
    });

TEST(FileNameOpen, ANameThatIsNotTextOpensByItsBytes)
{
    QTemporaryDir dir;
    const QByteArray bytes = EncodeFileName(dir.path()) + "/clip\xff\xfe.NMEA";
    // Created with the system call, so the name on disk holds exactly these bytes whatever Qt's
    // conversion does. O_EXCL makes sure the file is new.
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "$GPRMC\r\n", 8), 8);
    ::close(fd);

    const QString path = DecodeFileName(bytes);
    QFile byQt(path);
    // Shows that the case is a real one: if a plain QFile could open this path, the success of
    // OpenFile below would prove nothing.
    EXPECT_FALSE(byQt.open(QIODevice::ReadOnly)) << "Qt's own conversion loses the bytes";
    QFile file;
    ASSERT_TRUE(OpenFile(file, path, QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("$GPRMC\r\n"));

    QFile missing;
    // A raw name with no file behind it must be reported as a failure.
    EXPECT_FALSE(OpenFile(missing, DecodeFileName(EncodeFileName(dir.path()) + "/gone\xff"), QIODevice::ReadOnly));
}

} // namespace
} // namespace wendax
