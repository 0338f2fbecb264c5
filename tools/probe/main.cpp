// wendax-probe: answers the scanner's questions about one recording after
// another over its standard input and output, until the input ends.
//
// Request:  u32 n, n bytes of the video's path, u32 m, m bytes of the path
//           the thumbnail goes to (m = 0: no thumbnail). Little-endian.
// Answer:   two bytes: 'B' broken, 'V' no video in it (its index damaged) or
//           'F' fine, then 'T' thumbnail written
//           or 'N' none.
// Anything else on the input ends the program with status 2.
#include "probe.h"

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr std::uint32_t kMaxPathBytes = 65536;
constexpr int kThumbnailWidth = 80;
constexpr int kThumbnailHeight = 60;

bool readAll(void* data, std::size_t size)
{
    return size == 0 || std::fread(data, 1, size, stdin) == size;
}

// false at the end of the input or on a malformed request
bool readText(std::string* text, bool* atEnd)
{
    unsigned char bytes[4];
    const std::size_t got = std::fread(bytes, 1, 4, stdin);
    if (got == 0 && atEnd) {
        *atEnd = true;
        return false;
    }
    if (got != 4)
        return false;
    const std::uint32_t n = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16
        | std::uint32_t(bytes[3]) << 24;
    if (n > kMaxPathBytes)
        return false;
    text->resize(n);
    return readAll(text->data(), n);
}

} // namespace

int main()
{
    // A decoder's pictures (12 MB each in 4K) are mapped for each file and
    // unmapped after it by default, and every page of them faults in again
    // for the next file: a third of a 4K thumbnail's time. Kept in the heap
    // they are reused; a worker then holds what one file needed at most.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    for (;;) {
        std::string video, thumbnail;
        bool atEnd = false;
        if (!readText(&video, &atEnd))
            return atEnd ? 0 : 2;
        if (!readText(&thumbnail, nullptr) || video.empty())
            return 2;
        bool written = false;
        using wendax::probe::EVerdict;
        const EVerdict verdict = wendax::probe::ProbeFile(video, thumbnail, kThumbnailWidth, kThumbnailHeight, &written);
        const char answer[2] = {verdict == EVerdict::Broken ? 'B' : verdict == EVerdict::NoVideo ? 'V' : 'F',
                                written ? 'T' : 'N'};
        if (std::fwrite(answer, 1, 2, stdout) != 2 || std::fflush(stdout) != 0)
            return 1;
    }
}
