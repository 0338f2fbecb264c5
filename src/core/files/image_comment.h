#pragma once
// Reads the EXIF user comment of a snapshot, where the player stores the
// identifier of the recording the picture was taken from.

#include <QString>
#include <cstddef>

namespace wendax {

// Sets Exiv2 up once for the whole program: its XMP parser (which must be
// started before threads use Exiv2) and its log, which goes to the
// "wendax.exif" logging category instead of stderr (when that category's
// debug messages are on at the first call). Every user of Exiv2 calls it
// first; later calls do nothing.
void InitExiv2();

// The comment (tag 0x9286), at most 32 characters: ASCII text (type 2) in
// the local 8-bit encoding; or undefined bytes (type 7) with the character
// code "ASCII\0\0\0" or "UNICODE\0" (UTF-16LE) before the text, or without
// a character code as UTF-16LE; each up to the first zero character. Empty when the file has no
// such tag, another type, or cannot be read.
QString ReadImageComment(const QString& path);
// The same for a picture already in memory.
QString ReadImageComment(const unsigned char* data, std::size_t size);

} // namespace wendax
