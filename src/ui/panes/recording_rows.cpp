#include "ui/panes/recording_rows.h"

#include <QSize>
#include <algorithm>
#include <ctime>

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

QString RowTimeText(std::uint64_t fileTime)
{
    constexpr std::int64_t kEpochDifference = 11644473600; // seconds from 1601 to 1970
    const std::time_t t = std::time_t(std::int64_t(fileTime / 10000000ull) - kEpochDifference);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return {};
    char text[128];
    const std::size_t n = std::strftime(text, sizeof text, "%x %X", &local);
    return QString::fromLocal8Bit(text, qsizetype(n));
}

std::optional<QString> RowDistanceText(float metres)
{
    if (metres < 0)
        return std::nullopt;
    if (metres < 1000)
        return QString::asprintf("%dm", int(metres));
    return QString::asprintf("%.1fkm", double(metres) / 1000.0);
}

int RowIndent(const SXRKFileExtItem& entry)
{
    return entry.nLevel * 20 + (entry.nType == kEntryImage ? 20 : 0);
}

} // namespace wendax
