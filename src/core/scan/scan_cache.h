#pragma once
// What the scanner learnt about each recording it checked: its identifier,
// the broken-file verdict and the events its telemetry held, kept in the private temporary folder so that a card
// seen before scans without reading every file again. An entry holds only
// while the file is the same: same path, size, last-write and change times,
// inode and device; anything else and the file is checked again.

#include "core/events/drive_events.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace wendax {

struct SScanCacheKey {
    QString path;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t ctimeNs = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
};

// The events that started in a recording when its drive's telemetry was
// last read, for the thresholds of that time: what the list shows of a
// recording whose telemetry (inside the video) is read only when it is chosen.
struct SRecordingEvents {
    bool noTelemetry = false;
    std::uint64_t thresholds = 0; // EventThresholdsKey of the thresholds used
    std::vector<SDriveEvent> events; // recording 0, driveSecond = recordingSecond

    bool operator==(const SRecordingEvents&) const = default;
};

struct SScanVerdict {
    QString md5; // 32 lower-case hexadecimal digits
    bool broken = false;
    bool noVideo = false; // broken this way: it lists no video (its index damaged)
};

class CScanCache {
public:
    // Entries kept at most; the ones seen longest ago go first.
    static constexpr int kMaxEntries = 20000;

    // Reads the cache file; a missing, foreign or damaged file gives an empty
    // cache (whole entries before the damage are kept). `checker` names the
    // broken-file checker that gave the verdicts: a cache made by another
    // one is ignored.
    void Load(const QString& file, const QString& checker);
    // Writes the cache atomically: the entries used or stored since Load
    // first, then the others. False when the file cannot be written.
    bool Save(const QString& file) const;

    std::optional<SScanVerdict> Lookup(const SScanCacheKey& key);
    void Store(const SScanCacheKey& key, const SScanVerdict& verdict);
    // Keeps the events with the entry of that file (a Store of a new verdict
    // drops them); nothing when the cache holds no entry for the file as it
    // is now. True when they changed.
    bool StoreEvents(const SScanCacheKey& key, const SRecordingEvents& events);
    // The events kept with the entry of that file as it is now, or null;
    // valid until the cache changes.
    const SRecordingEvents* EventsOf(const SScanCacheKey& key);
    int Count() const { return int(m_entries.size()); }

    // The file format, exposed for tests and the fuzzer. Parse keeps every
    // whole, valid entry up to the first damaged one.
    QByteArray Serialize() const;
    void Parse(const QByteArray& bytes, const QString& checker);

private:
    struct SEntry {
        SScanCacheKey key;
        SScanVerdict verdict;
        std::optional<SRecordingEvents> events; // none until its telemetry was read
        bool touched = false; // used or stored in this run
        std::uint64_t order = 0; // file order of untouched entries
    };
    QString m_checker;
    QHash<QString, SEntry> m_entries; // by path
    std::uint64_t m_nextOrder = 0;
};

} // namespace wendax
