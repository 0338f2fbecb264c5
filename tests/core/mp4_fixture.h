#pragma once
// Bytes of small MP4/MOV files written by the container reader tests.

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <cstdint>
#include <cstring>

namespace wendax::test {

inline QByteArray be32(std::uint32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (24 - 8 * i));
    return b;
}

inline QByteArray be16(std::uint16_t v) { return be32(v).right(2); }

inline void putLe32(QByteArray& b, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

inline void putLeFloat(QByteArray& b, int at, float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    putLe32(b, at, bits);
}

inline QByteArray atom(const char* type, const QByteArray& body) { return be32(std::uint32_t(body.size() + 8)) + type + body; }

// A GPS fix as a Novatek camera writes it.
struct NovatekFix {
    int hour, minute, second, year, month, day;
    const char* status; // status, N/S and E/W letters
    float lat, lon, knots, course;
    int x = 0, y = 0, z = 0; // G-sensor
};

// A top-level `free` atom of `size` bytes holding one block: "GPS " after
// the atom's type, then the fields at offset 48 of the block (the layout the
// walk's blocks have) or, `moved`, at offset 16.
inline QByteArray novatekAtom(const NovatekFix& f, bool moved = false, int size = 256)
{
    QByteArray a(size, '\0');
    a.replace(0, 4, be32(std::uint32_t(size)));
    a.replace(4, 8, "freeGPS ");
    const int t = moved ? 16 : 48;
    int at = t;
    for (const int v : {f.hour, f.minute, f.second, f.year, f.month, f.day}) {
        putLe32(a, at, std::uint32_t(v));
        at += 4;
    }
    a.replace(t + 24, 3, f.status);
    putLeFloat(a, t + 28, f.lat);
    putLeFloat(a, t + 32, f.lon);
    putLeFloat(a, t + 36, f.knots);
    putLeFloat(a, t + 40, f.course);
    putLe32(a, t + 44, std::uint32_t(f.x));
    putLe32(a, t + 48, std::uint32_t(f.y));
    putLe32(a, t + 52, std::uint32_t(f.z));
    return a;
}

// Overwrites the body of the file's top-level moov box with random bytes from
// `seed`, keeping its size and type (a recording whose index was damaged);
// false when the file has no moov box.
inline bool scrambleMoovBody(const QString& path, std::uint32_t seed)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    for (qsizetype at = 0; at + 8 <= bytes.size();) {
        const auto size = qsizetype(std::uint32_t(uchar(bytes[at])) << 24 | std::uint32_t(uchar(bytes[at + 1])) << 16
                                    | std::uint32_t(uchar(bytes[at + 2])) << 8 | std::uint32_t(uchar(bytes[at + 3])));
        if (size < 8 || at + size > bytes.size())
            return false;
        if (bytes.mid(at + 4, 4) == "moov") {
            QRandomGenerator random(seed);
            for (qsizetype i = at + 8; i < at + size; ++i)
                bytes[i] = char(random.bounded(256));
            return file.seek(0) && file.write(bytes) == bytes.size();
        }
        at += size;
    }
    return false;
}

} // namespace wendax::test
