#include "core/telemetry/mov_telemetry.h"

#include "core/telemetry/gps_info.h"
#include "core/telemetry/mp4_box.h"

#include <cstring>
#include <vector>

namespace wendax {

Q_LOGGING_CATEGORY(lcMov, "wendax.mov", QtWarningMsg)

namespace {

// One walk over one file. Reads go through the device's position; skips are
// relative seeks, and a skip never goes backwards: an atom whose size cannot
// cover what was already read of it ends the walk.
class MovWalk {
public:
    MovWalk(QIODevice& file, CGPSInfo& info) : m_file(file), m_info(info) {}

    void run()
    {
        unsigned char header[8];
        while (readExact(header, 8)) {
            const std::uint32_t size = Be32(header);
            const std::uint32_t type = Be32(header + 4);
            if (type == Mp4Type("moov")) {
                qCDebug(lcMov, "%s %d", "mov_telemetry.cpp", __LINE__);
                walkTracks();
            } else if (type == Mp4Type("mdat") || type == Mp4Type("free") || type == Mp4Type("ftyp")) {
                qCDebug(lcMov, "%s %d", "mov_telemetry.cpp", __LINE__);
                if (!skip(size, 8))
                    break;
            }
            // Any other atom is entered: the next header follows this one.
        }
        m_info.SetTelemetryMarker(m_marker);
        readBlocks();
    }

private:
    bool readExact(void* out, qint64 count) { return m_file.read(static_cast<char*>(out), count) == count; }

    // Skips the rest of an atom of `size` bytes of which `consumed` were read.
    bool skip(std::uint32_t size, std::uint32_t consumed)
    {
        if (size < consumed)
            return false;
        return m_file.seek(m_file.pos() + (size - consumed));
    }

    // Goes on to the end of the file, past the end of moov; returns when a
    // read fails or a skip cannot go forward.
    void walkTracks()
    {
        unsigned char header[8];
        unsigned char body[100];
        while (readExact(header, 8)) {
            const std::uint32_t size = Be32(header);
            switch (Be32(header + 4)) {
            case Mp4Type("mvhd"):
                if (!readExact(body, 100))
                    return;
                break;
            case Mp4Type("tkhd"):
                if (!readExact(body, 84))
                    return;
                m_soundTrack = Be32(body + 76) == 0 && Be32(body + 80) == 0;
                break;
            case Mp4Type("mdhd"):
                if (!readExact(body, 24))
                    return;
                break;
            case Mp4Type("vmhd"):
                if (!readExact(body, 12))
                    return;
                break;
            case Mp4Type("hdlr"):
            case Mp4Type("dref"):
            case Mp4Type("stts"):
            case Mp4Type("stss"):
            case Mp4Type("stsc"):
            case Mp4Type("stsz"):
                if (!skip(size, 8))
                    return;
                break;
            case Mp4Type("stsd"):
                if (!m_soundTrack) {
                    if (!skip(size, 8))
                        return;
                } else {
                    // The walk goes on right after these 44 bytes, whatever the atom's size.
                    if (!readExact(body, 44))
                        return;
                    const std::uint64_t channels = Be16(body + 32);
                    const std::uint64_t bits = Be16(body + 34);
                    const std::uint64_t rate = Be16(body + 40);
                    m_payloadSize = MovChunkPayloadSize(rate * bits * channels / 8);
                }
                break;
            case Mp4Type("stco"):
                if (!m_soundTrack) {
                    if (!skip(size, 8))
                        return;
                } else if (!readChunkOffsets()) {
                    return;
                }
                break;
            case Mp4Type("udta"):
                if (!readExact(body, 4))
                    return;
                m_marker = std::memcmp(body, kTelemetryMarker, 4) == 0;
                if (!skip(size, 12))
                    return;
                break;
            default:
                break; // entered: trak, mdia, minf, stbl, mdat, ...
            }
        }
    }

    bool readChunkOffsets()
    {
        unsigned char head[8];
        if (!readExact(head, 8)) {
            qCDebug(lcMov, "MOV_Parse_stco parse error");
            return false;
        }
        const std::uint32_t count = Be32(head + 4);
        m_offsets.clear();
        // A count larger than the rest of the file can hold ends at the first short read.
        const qint64 room = (m_file.size() - m_file.pos()) / 4;
        m_offsets.reserve(std::size_t(std::min<qint64>(count, std::max<qint64>(room, 0))));
        unsigned char entry[4];
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!readExact(entry, 4))
                break;
            if (m_payloadSize != 0)
                m_offsets.push_back(Be32(entry) + m_payloadSize); // 32-bit, as the table stores it
        }
        return true;
    }

    void readBlocks()
    {
        const qint64 fileSize = m_file.size();
        unsigned char payload[kMovBlockPayloadSize];
        for (const std::uint32_t offset : m_offsets) {
            const qint64 at = qint64(offset) + 16;
            // A block that does not lie wholly inside the file is skipped.
            if (at + qint64(kMovBlockPayloadSize) > fileSize || !m_file.seek(at) || !readExact(payload, sizeof payload))
                continue;
            m_info.AddMovRecord(payload);
        }
        m_offsets.clear();
    }

    QIODevice& m_file;
    CGPSInfo& m_info;
    bool m_soundTrack = false;
    bool m_marker = false;
    std::uint32_t m_payloadSize = 0;
    std::vector<std::uint32_t> m_offsets;
};

} // namespace

std::uint32_t MovChunkPayloadSize(std::uint64_t bytesPerSecond)
{
    if (bytesPerSecond <= 32000)
        return 32768;
    if (bytesPerSecond <= 64000)
        return 65536;
    return 131072;
}

void WalkMovContainer(QIODevice& file, CGPSInfo& info)
{
    if (!file.seek(0))
        return;
    MovWalk(file, info).run();
}

} // namespace wendax
