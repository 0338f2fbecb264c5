#include "ui/panes/recording_rows.h"

#include <QDateTime>
#include <QSize>
#include <algorithm>

namespace wendax {

int CRecordingRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant CRecordingRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Count())
        return {};
    SXRKFileExtItem* entry = m_rows[std::size_t(index.row())];
    switch (role) {
    case kEntryRole:
        return QVariant::fromValue(static_cast<void*>(entry));
    case Qt::DisplayRole:
        return entry ? entry->szName.str() : QString();
    case Qt::SizeHintRole:
        return QSize(100, entry ? kEntryRowHeight : kSpacerRowHeight);

    default:
        return {};
    }
}

Qt::ItemFlags CRecordingRows::flags(const QModelIndex& index) const
{
    // Spacer rows can be neither clicked nor reached by the keys.
    if (!EntryAt(index.row()))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void CRecordingRows::AddEntry(SXRKFileExtItem* entry)
{
    if (!entry)
        return;
    if (entry->nType != kEntrySegment) {
        InsertEntry(Count(), entry);
        return;
    }
    auto* segment = static_cast<SXRKSegmentExtItem*>(entry);
    if (segment->vecVideo.empty())
        return;
    segment->SetLevel(1);
    const int first = Count();
    beginInsertRows({}, first, first + int(segment->vecVideo.size()));
    m_rows.push_back(nullptr);
    for (SXRKVideoExtItem* video : segment->vecVideo)
        m_rows.push_back(video);
    endInsertRows();
}

void CRecordingRows::InsertEntry(int row, SXRKFileExtItem* entry)
{
    row = std::clamp(row, 0, Count());
    beginInsertRows({}, row, row);
    m_rows.insert(m_rows.begin() + row, entry);
    endInsertRows();
}

void CRecordingRows::RemoveRows(int row, int count)
{
    count = std::min(count, Count() - row);
    if (row < 0 || count <= 0)
        return;
    beginRemoveRows({}, row, row + count - 1);
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
    endRemoveRows();
}

int CRecordingRows::RemoveVideos(const std::function<bool(const SXRKVideoExtItem&)>& gone)
{
    // Decided on the rows as they are, then removed from the bottom up in
    // runs, so each run's row numbers still hold when it goes.
    std::vector<bool> remove(m_rows.size(), false);
    int videos = 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const SXRKFileExtItem* entry = m_rows[i];
        if (entry && entry->nType == kEntryVideo && gone(*static_cast<const SXRKVideoExtItem*>(entry))) {
            remove[i] = true;
            ++videos;
        } else if (entry && entry->nType == kEntryImage) {
            const SXRKVideoExtItem* owner = static_cast<const SXRKImageExtItem*>(entry)->pVideoItem;
            remove[i] = owner && gone(*owner);
        }
    }
    if (videos == 0)
        return 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i])
            continue;
        bool keptVideo = false;
        for (std::size_t j = i + 1; j < m_rows.size() && m_rows[j] && !keptVideo; ++j)
            keptVideo = !remove[j] && m_rows[j]->nType == kEntryVideo;
        remove[i] = !keptVideo;
    }
    for (int end = Count(); end > 0;) {
        if (!remove[std::size_t(end - 1)]) {
            --end;
            continue;
        }
        int first = end - 1;
        while (first > 0 && remove[std::size_t(first - 1)])
            --first;
        RemoveRows(first, end - first);
        end = first;
    }
    return videos;
}

void CRecordingRows::ClearRows()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

SXRKFileExtItem* CRecordingRows::EntryAt(int row) const
{
    return row >= 0 && row < Count() ? m_rows[std::size_t(row)] : nullptr;
}

int CRecordingRows::FindRow(const SXRKFileExtItem* entry) const
{
    if (!entry)
        return -1;
    for (int i = 0; i < Count(); ++i)
        if (m_rows[std::size_t(i)] == entry)
            return i;
    return -1;
}

QString RowTimeText(std::uint64_t fileTime, const QLocale& locale)
{
    constexpr std::int64_t kEpochDifference = 11644473600; // seconds from 1601 to 1970
    const qint64 seconds = std::int64_t(fileTime / 10000000ull) - kEpochDifference;
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    if (!local.isValid())
        return {};
    if (locale.language() == QLocale::C) {
        // What strftime's "%x %X" writes in the C locale.
        return local.toString(QStringLiteral("MM/dd/yy HH:mm:ss"));
    }
    // The locale's short time, with the seconds that "%X" shows.
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    if (!timeFormat.contains(u's'))
        timeFormat.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    return locale.toString(local.date(), QLocale::ShortFormat) + u' ' + locale.toString(local.time(), timeFormat);
}

std::optional<QString> RowDistanceText(float metres, ESpeedUnit unit, const QLocale& locale)
{
    if (metres < 0)
        return std::nullopt;
    constexpr double kMetresPerFoot = 0.3048;
    constexpr double kMetresPerMile = 1609.344;
    const bool imperial = unit == ESpeedUnit::Mph;
    const double small = imperial ? metres / kMetresPerFoot : metres;
    if (small < 1000)
        return QString::number(int(small)) + (imperial ? QStringLiteral("ft") : QStringLiteral("m"));
    const double large = imperial ? metres / kMetresPerMile : metres / 1000.0;
    return locale.toString(large, 'f', 1) + (imperial ? QStringLiteral("mi") : QStringLiteral("km"));
}

int RowIndent(const SXRKFileExtItem& entry)
{
    return entry.nLevel * 20 + (entry.nType == kEntryImage ? 20 : 0);
}

} // namespace wendax
