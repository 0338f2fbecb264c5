#pragma once
// The rows of the recordings list, without any drawing: for every segment a
// one-pixel spacer row followed by its videos, and under the opened video its
// snapshots. Rows point at catalog entries that the scanner owns; a spacer
// row points at nothing.

#include "core/scan/recording_records.h"
#include "core/settings_store.h"

#include <QAbstractListModel>
#include <QLocale>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace wendax {

inline constexpr int kSpacerRowHeight = 1;
inline constexpr int kEntryRowHeight = 66;

class CRecordingRows : public QAbstractListModel {
    Q_OBJECT
public:
    // The entry of a row (null for a spacer), as Qt::UserRole data.
    static constexpr int kEntryRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // A segment adds a spacer and its videos (nothing when it has none) and
    // sets level 1 on itself, its videos and their snapshots; a video or a
    // snapshot adds one row.
    void AddEntry(SXRKFileExtItem* entry);
    void InsertEntry(int row, SXRKFileExtItem* entry);
    void RemoveRows(int row, int count);
    // Removes the rows of every video `gone` picks, with its snapshot rows,
    // and the spacer of each drive left without a video; the other rows keep
    // their order. Returns the number of video rows removed.
    int RemoveVideos(const std::function<bool(const SXRKVideoExtItem&)>& gone);
    void ClearRows();

    int Count() const { return int(m_rows.size()); }
    // Null for a spacer or a row out of range.
    SXRKFileExtItem* EntryAt(int row) const;
    int FindRow(const SXRKFileExtItem* entry) const;

private:
    std::vector<SXRKFileExtItem*> m_rows;
};

// Texts of a video row.
// A file time (100 ns since 1601, UTC) in local time: the short date and the
// time with seconds of `locale` (QLocale(), the desktop's, by default). The C
// locale gives what "%x %X" gives there, "12/16/26 14:05:09".
QString RowTimeText(std::uint64_t fileTime, const QLocale& locale = QLocale());
// In km/h: "%dm" below 1000 m, else "%.1fkm". In mph: "%dft" below 1000 ft,
// else "%.1fmi". The decimal mark is the locale's. None for a negative
// distance (no telemetry).
std::optional<QString> RowDistanceText(float metres, ESpeedUnit unit = ESpeedUnit::Kmh,
                                       const QLocale& locale = QLocale());
// Left indent of a row's drawing: 20 per level, 20 more for a snapshot.
int RowIndent(const SXRKFileExtItem& entry);

} // namespace wendax
