#pragma once
// Splits one NMEA 0183 style line into its fields.
//
//   $GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A
//   field 0 = "GPRMC", field 1 = "123519", ..., last field = "6A"
//
// Delimiters are ',', '*', ' ', CR and LF. The tokenizer does not verify the
// checksum (the characters after '*' become the last field); CheckNmeaChecksum
// does, for the readers that act on it. Only lines that start with "$G"
// or "$BD" are accepted. A field longer than 56 bytes rejects the whole line; fields
// after the 1023rd are dropped. Positions are kept in 8 bits, as the camera
// format's sentences are far shorter than 256 bytes.

#include <cstddef>
#include <cstdint>

namespace wendax {

class CNmeaSentence {
public:
    static constexpr std::size_t kMaxText = 1024;
    static constexpr int kMaxFields = 1023;
    static constexpr int kMaxFieldLength = 56;

    struct CFieldItem {
        std::uint8_t start = 0;
        std::uint8_t length = 0;
    };

    CNmeaSentence();
    virtual ~CNmeaSentence() = default;

    void Reset();
    // Keeps the first min(count, 1024) bytes and splits them. The line may be
    // passed with or without its line end.
    bool SetSentence(const char* bytes, std::size_t count);
    virtual bool Parse();

    int GetFieldCount() const { return m_fieldCount; }
    // Copies field `index` and a NUL into out (capacity + 1 bytes). False for a
    // missing field or one longer than capacity.
    bool GetField(int index, char* out, std::size_t capacity) const;
    const char* GetFieldPtr(int index) const;
    std::size_t GetFieldLength(int index) const;

private:
    bool storeField(std::size_t start, std::size_t length);

    char m_text[kMaxText];
    std::uint32_t m_length = 0;
    CFieldItem m_fields[kMaxFields + 1];
    int m_fieldCount = 0;
};

// What the "*hh" of a line says: no '*' at all, or two hex digits (either
// case) that do or do not equal the XOR of the bytes between the leading '$'
// and the first '*'. A '*' without two hex digits after it is Bad.
//   $GPRMC,123519,A*07  -> Good     $GPRMC,123519,A*00 -> Bad
//   $GPRMC,123519,A     -> Absent   $GPRMC,123519,A*   -> Bad
enum class ENmeaChecksum { Absent, Good, Bad };
ENmeaChecksum CheckNmeaChecksum(const char* line, std::size_t length);

} // namespace wendax
