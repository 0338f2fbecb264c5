// The EXIF user comment of a snapshot, read from any picture bytes.
#include "core/files/image_comment.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString comment = wendax::ReadImageComment(data, size);
    if (comment.size() > 32)
        __builtin_trap();
    return 0;
}
