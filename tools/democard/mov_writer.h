#pragma once
// Writes a QuickTime movie the way dash cameras do: ftyp, then mdat filled
// second by second, then moov. A second is one chunk of JPEG frames (MJPEG,
// sample entry 'jpeg') followed by one chunk of 16-bit mono PCM ('sowt').
// Each sound chunk takes a fixed amount of space (the telemetry payload size
// the player derives from the sound format), so the telemetry block that
// follows it sits at chunk offset + payload size, where the player looks.

#include <QByteArray>
#include <QDateTime>
#include <QSaveFile>
#include <QString>
#include <cstdint>
#include <vector>

namespace wendax::democard {

struct MovFormat {
    int width = 320;
    int height = 240;
    int fps = 10;
    int audioRate = 8000; // samples per second, 16-bit mono
    QDateTime created;    // stored in the movie and track headers
};

class MovWriter {
public:
    explicit MovWriter(const MovFormat& format);

    // Space that one second of sound occupies in mdat, padding included.
    std::uint32_t soundChunkSpace() const { return m_soundChunkSpace; }
    int soundBytesPerSecond() const { return m_format.audioRate * 2; }

    bool open(const QString& path);
    // One second: `format.fps` JPEG frames, audioRate 16-bit little-endian
    // samples, and the telemetry block written after the sound chunk's space
    // (an empty block writes zeros of the same size, keeping the layout).
    bool writeSecond(const std::vector<QByteArray>& frames, const QByteArray& pcm, const QByteArray& block, int blockSize);
    // Patches the mdat size, writes moov (with a user-data atom that starts
    // with the telemetry marker when `marker` is set) and commits the file.
    bool finish(bool marker);

    QString errorString() const { return m_error; }

private:
    bool write(const QByteArray& bytes);
    bool fail(const QString& message);
    QByteArray movie(bool marker) const;
    QByteArray videoTrack() const;
    QByteArray soundTrack() const;

    MovFormat m_format;
    std::uint32_t m_soundChunkSpace = 0;
    QSaveFile m_file;
    QString m_error;
    quint64 m_position = 0;
    quint64 m_mdatStart = 0;
    int m_seconds = 0;
    std::vector<std::uint32_t> m_frameSizes;
    std::vector<std::uint32_t> m_videoChunks;
    std::vector<std::uint32_t> m_soundChunks;
};

} // namespace wendax::democard
