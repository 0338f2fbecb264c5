#pragma once
// File names as the file system holds them: bytes. Names are UTF-8 on every
// card we know, but a name may hold bytes that are not (a camera's clock
// gone wrong, a file copied from an old system). Such a name still has to be
// listed, opened, played and named in messages, so it is carried in a
// QString without losing a byte: each byte that is not part of valid UTF-8
// becomes one character U+DC80..U+DCFF (a lone low surrogate, which no valid
// text contains), and turns back into the same byte on the way out. Qt's own
// conversion would replace those bytes, and the name would open another
// file or none.

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QStringView>

class QFile;

namespace wendax {

// The bytes of `name` (a path or a file name) for the system's calls.
QByteArray EncodeFileName(QStringView name);
// A name read from the system, every byte kept.
QString DecodeFileName(QByteArrayView bytes);
// Whether `name` holds bytes that are not text (so Qt's file classes would
// open another file or none).
bool HasRawBytes(QStringView name);
// `name` for people to read: raw bytes shown as U+FFFD.
QString DisplayFileName(const QString& name);

// Opens `file` on `path` with `mode`, by its bytes when the name holds raw
// bytes. A file opened that way has no file name of its own in Qt.
bool OpenFile(QFile& file, const QString& path, QIODevice::OpenMode mode);

} // namespace wendax
