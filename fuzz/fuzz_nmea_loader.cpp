// The side-file loader on any text: sentences, numbers, dates, positions;
// and the same text read through a device in small pieces, which must give
// exactly what the whole text gives (names, lines and the zero byte cut at
// every place a piece can end).
#include "core/telemetry/gps_info.h"

#include <QIODevice>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// Hands the bytes out in pieces of at most `piece` bytes.
class CPieceDevice : public QIODevice {
public:
    CPieceDevice(std::string_view bytes, std::size_t piece) : m_bytes(bytes), m_piece(piece)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const std::size_t n = std::min({std::size_t(maxSize), m_piece, m_bytes.size() - m_at});
        std::memcpy(data, m_bytes.data() + m_at, n);
        m_at += n;
        return qint64(n);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::string_view m_bytes;
    std::size_t m_piece;
    std::size_t m_at = 0;
};

bool same(const wendax::S_GPSINFO& a, const wendax::S_GPSINFO& b)
{
    const auto bits = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    return std::memcmp(&a.stTime, &b.stTime, sizeof a.stTime) == 0 && a.cStatus == b.cStatus
        && bits(a.dbLatitude, b.dbLatitude) && bits(a.dbLongitude, b.dbLongitude) && bits(a.dbSpeed, b.dbSpeed)
        && a.nAngle == b.nAngle;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    wendax::CGPSInfo info;
    info.LoadNmeaText(text);
    double sum = 0;
    for (std::size_t i = 0; i < info.GetGPSCount(); ++i)
        sum += info.GetGPSInfo(i)->dbLatitude + info.GetGPSInfo(i)->dbSpeed;
    for (std::size_t i = 0; i < info.GetGSensorCount(); ++i)
        sum += info.GetGSensor(i)->dbX;
    volatile double sink = sum;
    (void)sink;

    CPieceDevice device(text, size > 0 ? std::size_t(data[0] % 13) + 1 : 1);
    wendax::CGPSInfo pieces;
    pieces.LoadNmeaDevice(device);
    if (pieces.GetGPSCount() != info.GetGPSCount() || pieces.GetGSensorCount() != info.GetGSensorCount())
        __builtin_trap();
    for (std::size_t i = 0; i < info.GetGPSCount(); ++i)
        if (!same(*pieces.GetGPSInfo(i), *info.GetGPSInfo(i)))
            __builtin_trap();
    for (std::size_t i = 0; i < info.GetGSensorCount(); ++i)
        if (std::memcmp(pieces.GetGSensor(i), info.GetGSensor(i), sizeof(wendax::S_GSENSOR)) != 0)
            __builtin_trap();
    return 0;
}
