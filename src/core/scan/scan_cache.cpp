#include "core/scan/scan_cache.h"

#include "core/files/file_name.h"
#include "core/files/safe_file.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace wendax {

namespace {

constexpr char kMagic[] = "WXSCAN3\n";
constexpr qsizetype kMagicSize = sizeof(kMagic) - 1;
// Longest path in bytes: 4096 characters of up to three UTF-8 bytes each.
constexpr quint32 kMaxPathBytes = 3 * 4096;
constexpr quint32 kMaxCheckerBytes = 4096;
constexpr int kDigestBytes = 16;
// More events than a recording of a day could hold means damage.
constexpr quint32 kMaxEvents = 100000;
// What a recording's events state byte says.
enum : quint8 { kEventsUnknown = 0, kEventsNoTelemetry = 1, kEventsFound = 2 };

// Reads fixed-size little-endian values off the front of a byte range and
// says when the range ran out.
class CReader {
public:
    // Reads `bytes` from `offset` on; `bytes` must outlive the reader.
    CReader(const QByteArray& bytes, qsizetype offset)
        : m_p(bytes.constData() + offset), m_end(bytes.constData() + bytes.size())
    {
    }
    CReader(QByteArray&&, qsizetype) = delete;

    bool AtEnd() const { return m_p == m_end; }
    template <typename T>
    bool Read(T* out)
    {
        if (m_end - m_p < qsizetype(sizeof(T)))
            return false;
        *out = qFromLittleEndian<T>(m_p);
        m_p += sizeof(T);
        return true;
    }
    bool ReadBytes(qsizetype n, QByteArray* out)
    {
        if (n < 0 || m_end - m_p < n)
            return false;
        *out = QByteArray(m_p, n);
        m_p += n;
        return true;
    }

private:
    const char* m_p;
    const char* m_end;
};

template <typename T>
void append(QByteArray& out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, qsizetype(sizeof(T)));
}

void appendText(QByteArray& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    append<quint32>(out, quint32(utf8.size()));
    out.append(utf8);
}

// Paths are stored as the file system's bytes (UTF-8 but for names that
// are not text: see file_name.h).
void appendPath(QByteArray& out, const QString& path)
{
    const QByteArray bytes = EncodeFileName(path);
    append<quint32>(out, quint32(bytes.size()));
    out.append(bytes);
}

void appendEvents(QByteArray& out, const std::optional<SRecordingEvents>& events)
{
    if (!events) {
        append<quint8>(out, kEventsUnknown);
        return;
    }
    append<quint8>(out, events->noTelemetry ? kEventsNoTelemetry : kEventsFound);
    append<quint64>(out, events->thresholds);
    append<quint32>(out, quint32(events->events.size()));
    for (const SDriveEvent& e : events->events) {
        append<quint8>(out, quint8(e.kind));
        append<qint32>(out, e.recordingSecond);
        append<qint32>(out, e.duration);
        append<double>(out, e.peak);
        append<qint32>(out, e.lat);
        append<qint32>(out, e.lon);
        append<qint64>(out, e.startTime);
    }
}

bool readEvents(CReader& in, std::optional<SRecordingEvents>& out)
{
    quint8 state = 0;
    if (!in.Read(&state) || state > kEventsFound)
        return false;
    if (state == kEventsUnknown)
        return true;
    SRecordingEvents events;
    events.noTelemetry = state == kEventsNoTelemetry;
    quint32 count = 0;
    if (!in.Read(&events.thresholds) || !in.Read(&count) || count > kMaxEvents)
        return false;
    for (quint32 i = 0; i < count; ++i) {
        SDriveEvent e;
        quint8 kind = 0;
        if (!in.Read(&kind) || kind >= kEventKindCount || !in.Read(&e.recordingSecond) || !in.Read(&e.duration)
            || !in.Read(&e.peak) || !in.Read(&e.lat) || !in.Read(&e.lon) || !in.Read(&e.startTime)
            || e.recordingSecond < 0 || e.duration < 0)
            return false;
        e.kind = EEventKind(kind);
        e.driveSecond = e.recordingSecond;
        events.events.push_back(e);
    }
    out = std::move(events);
    return true;
}

bool storable(const QString& path)
{
    return !path.isEmpty() && EncodeFileName(path).size() <= qsizetype(kMaxPathBytes);
}

bool isLowerHex(const QString& text)
{
    if (text.size() != 2 * kDigestBytes)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
}

} // namespace

// Layout, all numbers little-endian:
//   "WXSCAN2\n"  u32 n  checker (n bytes of UTF-8)
//   then per entry: u32 n  path (n bytes, as on disk)  i64 size  i64 mtime (ns)
//                   i64 ctime (ns)  u64 inode  u64 device  16 bytes digest
//                   u8 verdict (0 fine, 1 broken, 2 broken: no video in it)
//                   u8 events (0 not known, 1 no telemetry, 2 found), unless 0:
//                     u64 thresholds key  u32 n  n times: u8 kind  i32 second
//                     i32 duration  f64 peak  i32 lat  i32 lon  i64 start time
void CScanCache::Parse(const QByteArray& bytes, const QString& checker)
{
    m_entries.clear();
    m_checker = checker;
    m_nextOrder = 0;
    if (bytes.size() < kMagicSize || !bytes.startsWith(QByteArrayView(kMagic, kMagicSize)))
        return;
    CReader in(bytes, kMagicSize);
    quint32 n = 0;
    QByteArray text;
    // Compared as the bytes this checker is written as: bytes that are not
    // UTF-8 would read as replacement characters, equal to a checker whose
    // own bytes differ (and may no longer fit the field when written back).
    if (!in.Read(&n) || n > kMaxCheckerBytes || !in.ReadBytes(n, &text) || text != checker.toUtf8())
        return;
    while (!in.AtEnd() && m_entries.size() < kMaxEntries) {
        SEntry e;
        QByteArray digest;
        quint8 verdict = 0;
        qint64 size = 0, mtime = 0, ctime = 0;
        quint64 inode = 0, device = 0;
        if (!in.Read(&n) || n == 0 || n > kMaxPathBytes || !in.ReadBytes(n, &text) || !in.Read(&size)
            || !in.Read(&mtime) || !in.Read(&ctime) || !in.Read(&inode) || !in.Read(&device) || !in.ReadBytes(kDigestBytes, &digest)
            || !in.Read(&verdict) || verdict > 2 || size < 0 || !readEvents(in, e.events))
            return; // damaged from here on
        e.key = {DecodeFileName(text), size, mtime, ctime, inode, device};
        e.verdict.md5 = QString::fromLatin1(digest.toHex());
        e.verdict.broken = verdict != 0;
        e.verdict.noVideo = verdict == 2;
        e.order = m_nextOrder++;
        m_entries.insert(e.key.path, e);
    }
}

QByteArray CScanCache::Serialize() const
{
    std::vector<const SEntry*> order;
    order.reserve(std::size_t(m_entries.size()));
    for (const SEntry& e : m_entries)
        order.push_back(&e);
    // What this run used first, then the rest in the order they were kept.
    std::sort(order.begin(), order.end(), [](const SEntry* a, const SEntry* b) {
        if (a->touched != b->touched)
            return a->touched;
        return a->order < b->order;
    });
    if (order.size() > std::size_t(kMaxEntries))
        order.resize(std::size_t(kMaxEntries));

    QByteArray out(kMagic, kMagicSize);
    appendText(out, m_checker);
    for (const SEntry* e : order) {
        if (!storable(e->key.path))
            continue;
        appendPath(out, e->key.path);
        append<qint64>(out, e->key.size);
        append<qint64>(out, e->key.mtimeNs);
        append<qint64>(out, e->key.ctimeNs);
        append<quint64>(out, e->key.inode);
        append<quint64>(out, e->key.device);
        out.append(QByteArray::fromHex(e->verdict.md5.toLatin1()));
        append<quint8>(out, e->verdict.noVideo ? 2 : e->verdict.broken ? 1 : 0);
        appendEvents(out, e->events);
    }
    return out;
}

void CScanCache::Load(const QString& file, const QString& checker)
{
    QFile f(file);
    // Our own file in our private folder; still bounded, it may be damaged.
    constexpr qint64 kMaxFileBytes = qint64(CScanCache::kMaxEntries) * (kMaxPathBytes / 8 + 64) + 8192;
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly) || f.size() > kMaxFileBytes) {
        Parse({}, checker);
        return;
    }
    Parse(f.readAll(), checker);
}

bool CScanCache::Save(const QString& file) const
{
    if (file.isEmpty())
        return false;
    return WriteFileSafely(file, Serialize(), EExisting::Replace, EFlush::ToOperatingSystem).ok();
}

std::optional<SScanVerdict> CScanCache::Lookup(const SScanCacheKey& key)
{
    const auto it = m_entries.find(key.path);
    if (it == m_entries.end())
        return std::nullopt;
    const SScanCacheKey& k = it->key;
    if (k.size != key.size || k.mtimeNs != key.mtimeNs || k.ctimeNs != key.ctimeNs || k.inode != key.inode
        || k.device != key.device)
        return std::nullopt;
    it->touched = true;
    return it->verdict;
}

const SRecordingEvents* CScanCache::EventsOf(const SScanCacheKey& key)
{
    if (!Lookup(key))
        return nullptr;
    const auto it = m_entries.find(key.path);
    return it->events ? &*it->events : nullptr;
}

bool CScanCache::StoreEvents(const SScanCacheKey& key, const SRecordingEvents& events)
{
    const auto it = m_entries.find(key.path);
    if (it == m_entries.end() || !Lookup(key) || it->events == events)
        return false;
    it->events = events;
    return true;
}

void CScanCache::Store(const SScanCacheKey& key, const SScanVerdict& verdict)
{
    if (!storable(key.path) || !isLowerHex(verdict.md5))
        return;
    SEntry e;
    e.key = key;
    e.verdict = verdict;
    e.touched = true;
    m_entries.insert(key.path, e);
}

} // namespace wendax
