#include "core/telemetry/nmea_sentence.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace wendax {

namespace {

bool isDelimiter(char c)
{
    return c == '*' || c == '\r' || c == '\n' || c == ',' || c == ' ';
}

bool isAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

ENmeaChecksum CheckNmeaChecksum(const char* line, std::size_t length)
{
    if (!line || length == 0)
        return ENmeaChecksum::Absent;
    const char* star = static_cast<const char*>(std::memchr(line, '*', length));
    if (!star)
        return ENmeaChecksum::Absent;
    unsigned sum = 0;
    for (const char* c = line + (line[0] == '$' ? 1 : 0); c < star; ++c)
        sum ^= static_cast<unsigned char>(*c);
    const std::size_t after = length - std::size_t(star - line) - 1;
    const int high = after >= 1 ? hexDigit(star[1]) : -1;
    const int low = after >= 2 ? hexDigit(star[2]) : -1;
    if (high < 0 || low < 0)
        return ENmeaChecksum::Bad;
    return unsigned(high * 16 + low) == sum ? ENmeaChecksum::Good : ENmeaChecksum::Bad;
}

CNmeaSentence::CNmeaSentence()
{
    std::memset(m_text, 0, sizeof m_text);
    std::fill(std::begin(m_fields), std::end(m_fields), CFieldItem{});
}

// Everything past the held bytes and the found fields is already zero, so
// clearing what was used clears it all (a line costs its own length, not 3 KiB).
void CNmeaSentence::Reset()
{
    std::memset(m_text, 0, m_length);
    m_length = 0;
    std::fill(m_fields, m_fields + m_fieldCount, CFieldItem{});
    m_fieldCount = 0;
}

bool CNmeaSentence::SetSentence(const char* bytes, std::size_t count)
{
    Reset();
    const std::size_t n = std::min(count, kMaxText);
    if (n > 0 && bytes)
        std::memcpy(m_text, bytes, n);
    m_length = static_cast<std::uint32_t>(n);
    return Parse();
}

// Positions are stored in 8 bits on purpose (see the header); a field that
// starts past 255 wraps, as in the camera tools that read these files.
bool CNmeaSentence::storeField(std::size_t start, std::size_t length)
{
    if (length > static_cast<std::size_t>(kMaxFieldLength)) {
        Reset();
        return false;
    }
    m_fields[m_fieldCount].start = static_cast<std::uint8_t>(start);
    m_fields[m_fieldCount].length = static_cast<std::uint8_t>(length);
    ++m_fieldCount;
    return true;
}

bool CNmeaSentence::Parse()
{
    const std::size_t n = m_length;
    // "$G..." for the GNSS talkers and the camera's own sentences; "$BD" is the
    // one talker (BeiDou) that does not start with G.
    const bool beidou = n >= 3 && m_text[1] == 'B' && m_text[2] == 'D';
    if (n < 2 || m_text[0] != '$' || (m_text[1] != 'G' && !beidou))
        return false;

    std::size_t fieldLength = 0;
    for (std::size_t j = 1; j < n; ++j) {
        if (isDelimiter(m_text[j])) {
            if (m_fieldCount < kMaxFields && !storeField(j - fieldLength, fieldLength))
                return false;
            fieldLength = 0;
        } else {
            ++fieldLength;
        }
    }
    if (isAlnum(m_text[n - 1]) && m_fieldCount < kMaxFields && !storeField(n - fieldLength, fieldLength))
        return false;
    return true;
}

bool CNmeaSentence::GetField(int index, char* out, std::size_t capacity) const
{
    if (index < 0 || index >= m_fieldCount)
        return false;
    const CFieldItem& f = m_fields[index];
    if (f.length > capacity)
        return false;
    std::memcpy(out, m_text + f.start, f.length);
    out[f.length] = '\0';
    return true;
}

const char* CNmeaSentence::GetFieldPtr(int index) const
{
    if (index < 0 || index >= m_fieldCount)
        return nullptr;
    return m_text + m_fields[index].start;
}

std::size_t CNmeaSentence::GetFieldLength(int index) const
{
    if (index < 0 || index >= m_fieldCount)
        return 0;
    return m_fields[index].length;
}

} // namespace wendax
