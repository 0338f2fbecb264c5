#include "core/telemetry/gpmf_track.h"

#include "core/telemetry/mp4_box.h"

#include <algorithm>

namespace wendax {

namespace {

// The body of a full box (after version and flags), read whole.
bool readTable(QIODevice& file, const SMp4Box& stbl, std::uint32_t type, std::vector<unsigned char>& body)
{
    SMp4Box box;
    if (!FindMp4Child(file, stbl, type, box) || box.end - box.body < 8 || box.end - box.body > kMaxGpmfReadSize)
        return false;
    body.resize(std::size_t(box.end - box.body - 4));
    return ReadMp4Bytes(file, box.body + 4, body.data(), qint64(body.size()));
}

// The entry count of a table and how many entries of `width` bytes it
// really holds after the count.
std::size_t entries(const std::vector<unsigned char>& t, std::size_t headerWidth, std::size_t width)
{
    if (t.size() < headerWidth)
        return 0;
    return std::min<std::size_t>(Be32(t.data() + headerWidth - 4), (t.size() - headerWidth) / width);
}

//   stsd: 00 00 00 00  00 00 00 01  00 00 00 1c 'g' 'p' 'm' 'd' ...
bool isGpmfTrack(QIODevice& file, const SMp4Box& stbl)
{
    std::vector<unsigned char> stsd;
    return readTable(file, stbl, Mp4Type("stsd"), stsd) && stsd.size() >= 12 && Be32(stsd.data() + 8) == Mp4Type("gpmd");
}

//   mdhd version 0: 00 000000, created, modified, timescale, duration (32-bit each)
//   mdhd version 1: 01 000000, created, modified (64-bit), timescale (32-bit), duration (64-bit)
std::uint64_t timescaleOf(QIODevice& file, const SMp4Box& mdia)
{
    SMp4Box mdhd;
    unsigned char head[24];
    if (!FindMp4Child(file, mdia, Mp4Type("mdhd"), mdhd) || mdhd.end - mdhd.body < 24
        || !ReadMp4Bytes(file, mdhd.body, head, 24))
        return 0;
    return head[0] == 1 ? Be32(head + 20) : Be32(head + 12);
}

// The samples of the track from its size, chunk and time tables.
//   stsz: 00 000000, size for all (0: listed), count, sizes
//   stco: 00 000000, count, 32-bit offsets (co64: 64-bit)
//   stsc: 00 000000, count, (first chunk, samples per chunk, description)...
//   stts: 00 000000, count, (sample count, duration)...
std::vector<SGpmfSample> samplesOf(QIODevice& file, const SMp4Box& stbl, std::uint64_t timescale)
{
    std::vector<unsigned char> stsz, stco, stsc, stts;
    if (!readTable(file, stbl, Mp4Type("stsz"), stsz) || stsz.size() < 8)
        return {};
    const bool wide = !readTable(file, stbl, Mp4Type("stco"), stco);
    if (wide && !readTable(file, stbl, Mp4Type("co64"), stco))
        return {};
    readTable(file, stbl, Mp4Type("stsc"), stsc);
    readTable(file, stbl, Mp4Type("stts"), stts);

    const std::uint32_t commonSize = Be32(stsz.data());
    const std::size_t count = commonSize ? std::min<std::size_t>(Be32(stsz.data() + 4), kMaxGpmfSeconds) : entries(stsz, 8, 4);
    std::vector<SGpmfSample> samples(count);
    for (std::size_t s = 0; s < count; ++s)
        samples[s].size = commonSize ? commonSize : Be32(stsz.data() + 8 + 4 * s);

    // Chunks hold runs of samples; a chunk takes the samples-per-chunk of
    // the last stsc entry that starts at or before it (one without stsc).
    const std::size_t chunks = entries(stco, 4, wide ? 8 : 4);
    const std::size_t runs = entries(stsc, 4, 12);
    std::size_t s = 0;
    for (std::size_t c = 0, run = 0; c < chunks && s < count; ++c) {
        while (run + 1 < runs && Be32(stsc.data() + 4 + 12 * (run + 1)) <= c + 1)
            ++run;
        const std::uint64_t perChunk = runs ? Be32(stsc.data() + 4 + 12 * run + 4) : 1;
        std::uint64_t offset = wide ? Be64(stco.data() + 4 + 8 * c) : Be32(stco.data() + 4 + 4 * c);
        for (std::uint64_t k = 0; k < perChunk && s < count; ++k, ++s) {
            samples[s].offset = offset;
            offset += samples[s].size;
        }
    }
    // Samples without a chunk, and those from the first one that runs past
    // the end of the file on (a file cut short), are not in the file.
    const std::uint64_t fileSize = std::uint64_t(file.size());
    const auto past = std::find_if(samples.begin(), samples.begin() + std::ptrdiff_t(s),
                                   [&](const SGpmfSample& x) { return x.offset > fileSize || x.size > fileSize - x.offset; });
    samples.erase(past, samples.end());

    // A sample past the time table lasts as long as the one before it (a
    // second when there is no table).
    std::uint64_t t = 0, duration = timescale;
    const std::size_t times = entries(stts, 4, 8);
    std::size_t e = 0;
    std::uint32_t left = 0; // samples the current entry still times
    for (SGpmfSample& x : samples) {
        for (; left == 0 && e < times; ++e) {
            left = Be32(stts.data() + 4 + 8 * e);
            duration = Be32(stts.data() + 4 + 8 * e + 4);
        }
        if (left > 0)
            --left;
        x.start = t;
        x.duration = duration;
        t += duration;
    }
    return samples;
}

} // namespace

bool FindGpmfTrack(QIODevice& file, SGpmfTrack& track)
{
    SMp4Box moov;
    if (!FindMp4Child(file, Mp4File(file), Mp4Type("moov"), moov))
        return false;
    SMp4Box trak;
    for (qint64 at = moov.body; ReadMp4Box(file, at, moov.end, trak); at = trak.end) {
        SMp4Box mdia, minf, stbl;
        if (trak.type != Mp4Type("trak") || !FindMp4Child(file, trak, Mp4Type("mdia"), mdia)
            || !FindMp4Child(file, mdia, Mp4Type("minf"), minf) || !FindMp4Child(file, minf, Mp4Type("stbl"), stbl)
            || !isGpmfTrack(file, stbl))
            continue;
        // Without a usable time scale each payload counts as a second.
        track.timescale = timescaleOf(file, mdia);
        if (track.timescale == 0)
            track.timescale = 1;
        track.samples = samplesOf(file, stbl, track.timescale);
        return true;
    }
    return false;
}

} // namespace wendax
