#include "mov_writer.h"

#include "core/telemetry/mov_telemetry.h"

#include <QtEndian>
#include <limits>

namespace wendax::democard {

namespace {

// Seconds between 1904-01-01 (QuickTime's epoch) and 1970-01-01.
constexpr qint64 kQuickTimeEpochOffset = 2082844800;
constexpr std::uint32_t kMovieTimeScale = 1000;
constexpr int kVideoTicksPerFrame = 1000; // video time scale = fps x 1000

// Big-endian byte builder for atom bodies.
class Body {
public:
    Body& u8(std::uint8_t v)
    {
        m_bytes.append(char(v));
        return *this;
    }
    Body& u16(std::uint16_t v)
    {
        char b[2];
        qToBigEndian(v, b);
        m_bytes.append(b, 2);
        return *this;
    }
    Body& u32(std::uint32_t v)
    {
        char b[4];
        qToBigEndian(v, b);
        m_bytes.append(b, 4);
        return *this;
    }
    Body& type(const char (&t)[5])
    {
        m_bytes.append(t, 4);
        return *this;
    }
    Body& zeros(int n)
    {
        m_bytes.append(n, '\0');
        return *this;
    }
    Body& bytes(const QByteArray& b)
    {
        m_bytes.append(b);
        return *this;
    }
    // Pascal string in a field of `field` bytes (0: as long as the text).
    Body& pascal(const char* text, int field = 0)
    {
        const QByteArray t(text);
        u8(std::uint8_t(t.size()));
        m_bytes.append(t);
        if (field > 0)
            zeros(field - 1 - int(t.size()));
        return *this;
    }
    // Version 0 and flags.
    Body& fullHeader(std::uint32_t flags = 0) { return u32(flags & 0xFFFFFFu); }
    Body& matrix()
    {
        return u32(0x00010000).u32(0).u32(0).u32(0).u32(0x00010000).u32(0).u32(0).u32(0).u32(0x40000000);
    }
    const QByteArray& data() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

QByteArray atom(const char (&type)[5], const QByteArray& body)
{
    Body a;
    a.u32(std::uint32_t(8 + body.size())).type(type).bytes(body);
    return a.data();
}
QByteArray atom(const char (&type)[5], const Body& body) { return atom(type, body.data()); }

QByteArray handler(const char (&component)[5], const char (&subtype)[5], const char* name)
{
    Body b;
    b.fullHeader().type(component).type(subtype).u32(0).u32(0).u32(0).pascal(name);
    return atom("hdlr", b);
}

// The media data lies in this file: one self-referencing alias.
QByteArray dataInformation()
{
    Body dref;
    dref.fullHeader().u32(1).u32(12).type("alis").fullHeader(1);
    return atom("dinf", atom("dref", dref));
}

QByteArray chunkOffsets(const std::vector<std::uint32_t>& offsets)
{
    Body b;
    b.fullHeader().u32(std::uint32_t(offsets.size()));
    for (const std::uint32_t o : offsets)
        b.u32(o);
    return atom("stco", b);
}

QByteArray oneEntryTable(const char (&type)[5], std::uint32_t a, std::uint32_t b)
{
    Body body;
    body.fullHeader().u32(1).u32(a).u32(b);
    return atom(type, body);
}

QByteArray sampleToChunk(std::uint32_t samplesPerChunk)
{
    Body b;
    b.fullHeader().u32(1).u32(1).u32(samplesPerChunk).u32(1);
    return atom("stsc", b);
}

std::uint32_t quickTime(const QDateTime& t)
{
    return std::uint32_t(t.toSecsSinceEpoch() + kQuickTimeEpochOffset);
}

} // namespace

MovWriter::MovWriter(const MovFormat& format) : m_format(format)
{
    m_soundChunkSpace = MovChunkPayloadSize(std::uint64_t(soundBytesPerSecond()));
}

bool MovWriter::fail(const QString& message)
{
    if (m_error.isEmpty())
        m_error = message;
    m_file.cancelWriting();
    return false;
}

bool MovWriter::write(const QByteArray& bytes)
{
    if (m_file.write(bytes) != bytes.size())
        return fail(m_file.errorString());
    m_position += quint64(bytes.size());
    return true;
}

bool MovWriter::open(const QString& path)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly))
        return fail(m_file.errorString());
    Body ftyp;
    ftyp.type("qt  ").u32(0x20050300).type("qt  ");
    if (!write(atom("ftyp", ftyp)))
        return false;
    m_mdatStart = m_position;
    Body mdatHeader;
    mdatHeader.u32(0).type("mdat"); // size patched by finish()
    return write(mdatHeader.data());
}

bool MovWriter::writeSecond(const std::vector<QByteArray>& frames, const QByteArray& pcm, const QByteArray& block, int blockSize)
{
    if (int(frames.size()) != m_format.fps || pcm.size() != soundBytesPerSecond() || (!block.isEmpty() && block.size() != blockSize))
        return fail(QStringLiteral("one second of media has the wrong size"));
    const quint64 needed = m_position + quint64(m_soundChunkSpace) + quint64(blockSize);
    quint64 frameBytes = 0;
    for (const QByteArray& f : frames)
        frameBytes += quint64(f.size());
    // Chunk offsets are 32-bit, as cameras write them.
    if (needed + frameBytes > std::numeric_limits<std::uint32_t>::max())
        return fail(QStringLiteral("the recording does not fit in 4 GiB"));

    m_videoChunks.push_back(std::uint32_t(m_position));
    for (const QByteArray& f : frames) {
        m_frameSizes.push_back(std::uint32_t(f.size()));
        if (!write(f))
            return false;
    }
    m_soundChunks.push_back(std::uint32_t(m_position));
    if (!write(pcm) || !write(QByteArray(qsizetype(m_soundChunkSpace) - pcm.size(), '\0')))
        return false;
    if (!write(block.isEmpty() ? QByteArray(blockSize, '\0') : block))
        return false;
    ++m_seconds;
    return true;
}

bool MovWriter::finish(bool marker)
{
    if (!m_error.isEmpty())
        return false;
    const quint64 mdatSize = m_position - m_mdatStart;
    char size[4];
    qToBigEndian(std::uint32_t(mdatSize), size);
    if (!m_file.seek(qint64(m_mdatStart)) || m_file.write(size, 4) != 4 || !m_file.seek(qint64(m_position)))
        return fail(m_file.errorString());
    if (!write(movie(marker)))
        return false;
    if (!m_file.commit())
        return fail(m_file.errorString());
    return true;
}

QByteArray MovWriter::movie(bool marker) const
{
    const std::uint32_t created = quickTime(m_format.created);
    Body mvhd;
    mvhd.fullHeader().u32(created).u32(created).u32(kMovieTimeScale).u32(std::uint32_t(m_seconds) * kMovieTimeScale);
    mvhd.u32(0x00010000).u16(0x0100).zeros(10).matrix();
    mvhd.u32(0).u32(0).u32(0).u32(0).u32(0).u32(0); // preview, poster, selection, current time
    mvhd.u32(3);                                     // next track id

    QByteArray moov = atom("mvhd", mvhd) + videoTrack() + soundTrack();
    if (marker) {
        // The player recognises cameras that embed telemetry by these four bytes.
        moov += atom("udta", QByteArray(reinterpret_cast<const char*>(kTelemetryMarker), sizeof kTelemetryMarker));
    }
    return atom("moov", moov);
}

QByteArray MovWriter::videoTrack() const
{
    const std::uint32_t created = quickTime(m_format.created);
    const std::uint32_t timeScale = std::uint32_t(m_format.fps) * kVideoTicksPerFrame;
    const std::uint32_t frames = std::uint32_t(m_frameSizes.size());

    Body tkhd;
    tkhd.fullHeader(0xF).u32(created).u32(created).u32(1).u32(0).u32(std::uint32_t(m_seconds) * kMovieTimeScale);
    tkhd.zeros(8).u16(0).u16(0).u16(0).u16(0).matrix();
    tkhd.u32(std::uint32_t(m_format.width) << 16).u32(std::uint32_t(m_format.height) << 16);

    Body mdhd;
    mdhd.fullHeader().u32(created).u32(created).u32(timeScale).u32(frames * kVideoTicksPerFrame).u16(0x55C4).u16(0);

    Body vmhd;
    vmhd.fullHeader(1).u16(0x40).u16(0x8000).u16(0x8000).u16(0x8000);

    Body entry;
    entry.type("jpeg").zeros(6).u16(1);               // data reference 1
    entry.u16(0).u16(0).u32(0).u32(0).u32(0x200);     // version, revision, vendor, temporal/spatial quality
    entry.u16(std::uint16_t(m_format.width)).u16(std::uint16_t(m_format.height));
    entry.u32(72u << 16).u32(72u << 16).u32(0).u16(1); // resolution, data size, frames per sample
    entry.pascal("Photo - JPEG", 32).u16(24).u16(0xFFFF);
    Body stsd;
    stsd.fullHeader().u32(1).u32(std::uint32_t(4 + entry.data().size())).bytes(entry.data()); // the entry size counts itself

    Body stsz;
    stsz.fullHeader().u32(0).u32(frames);
    for (const std::uint32_t s : m_frameSizes)
        stsz.u32(s);

    const QByteArray stbl = atom("stsd", stsd) + oneEntryTable("stts", frames, kVideoTicksPerFrame)
        + sampleToChunk(std::uint32_t(m_format.fps)) + atom("stsz", stsz) + chunkOffsets(m_videoChunks);
    const QByteArray minf = atom("vmhd", vmhd) + handler("dhlr", "alis", "DataHandler") + dataInformation() + atom("stbl", stbl);
    const QByteArray mdia = atom("mdhd", mdhd) + handler("mhlr", "vide", "VideoHandler") + atom("minf", minf);
    return atom("trak", atom("tkhd", tkhd) + atom("mdia", mdia));
}

QByteArray MovWriter::soundTrack() const
{
    const std::uint32_t created = quickTime(m_format.created);
    const auto rate = std::uint32_t(m_format.audioRate);
    const std::uint32_t samples = rate * std::uint32_t(m_seconds);

    // Width and height 0: the player takes this for the sound track.
    Body tkhd;
    tkhd.fullHeader(0xF).u32(created).u32(created).u32(2).u32(0).u32(std::uint32_t(m_seconds) * kMovieTimeScale);
    tkhd.zeros(8).u16(0).u16(0).u16(0x0100).u16(0).matrix().u32(0).u32(0);

    Body mdhd;
    mdhd.fullHeader().u32(created).u32(created).u32(rate).u32(samples).u16(0x55C4).u16(0);

    Body smhd;
    smhd.fullHeader().u16(0).u16(0);

    // Sound sample description version 0, nothing after it: the player reads
    // channels, sample size and rate at fixed offsets of the first 44 bytes.
    Body entry;
    entry.type("sowt").zeros(6).u16(1);
    entry.u16(0).u16(0).u32(0);                       // version 0, revision, vendor
    entry.u16(1).u16(16).u16(0).u16(0).u32(rate << 16); // channels, bits, compression id, packet size, rate 16.16
    Body stsd;
    stsd.fullHeader().u32(1).u32(std::uint32_t(4 + entry.data().size())).bytes(entry.data()); // the entry size counts itself

    Body stsz;
    stsz.fullHeader().u32(2).u32(samples); // every sample 2 bytes

    const QByteArray stbl = atom("stsd", stsd) + oneEntryTable("stts", samples, 1) + sampleToChunk(rate)
        + atom("stsz", stsz) + chunkOffsets(m_soundChunks);
    const QByteArray minf = atom("smhd", smhd) + handler("dhlr", "alis", "DataHandler") + dataInformation() + atom("stbl", stbl);
    const QByteArray mdia = atom("mdhd", mdhd) + handler("mhlr", "soun", "SoundHandler") + atom("minf", minf);
    return atom("trak", atom("tkhd", tkhd) + atom("mdia", mdia));
}

} // namespace wendax::democard
