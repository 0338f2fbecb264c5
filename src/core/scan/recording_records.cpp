/*
 * Links the catalog's records by plain pointers: a segment points at its videos, a video at its
 * file type and a snapshot at its video. A level set on a segment passes down to its videos and
 * from them to their snapshots, so a whole branch changes from its top. Drives grow through
 * TryMerge, which asks IsAdjacent which ends touch and then moves only the end that was extended.
 */
#include "core/scan/recording_records.h"

#include "core/files/folders.h"

#include <algorithm>
#include <cstdlib>

namespace wendax {

SXRKExtItem* CXRKExtList::AddExt(const QString& extension, int icon)
{
    // Each item has its own allocation, so the returned pointer stays valid when m_items grows.
    auto item = std::make_unique<SXRKExtItem>();
    item->szExt = extension;
    item->nIcon = icon;
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

SXRKExtItem* CXRKExtList::FindExt(QStringView extension) const
{
    // ".MOV" finds "mov", but "..mov" is compared as ".mov".
    if (extension.startsWith(u'.'))
        extension = extension.mid(1);
    for (const auto& item : m_items)
        if (item->szExt.str().compare(extension, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

SXRKImageExtItem::SXRKImageExtItem(SXRKVideoExtItem* video, const QString& path, const QString& label, double seconds)
    : szPath(path), pVideoItem(video), dbSeconds(seconds)
{
    nType = kEntryImage;
    szName = label;
    nLevel = video ? video->nLevel : 0;
}

SXRKVideoExtItem::SXRKVideoExtItem(SXRKExtItem* ext, const QString& folder, const QString& fileName, const QString& md5, bool emergency)
    : szFolder(folder), szFileName(fileName), pExtItem(ext), szMD5(md5), bEmergency(emergency)
{
    nType = kEntryVideo;
    szName = szFileName.str();
}

void SXRKVideoExtItem::SetLevel(std::int32_t level)
{
    nLevel = level;
    for (SXRKImageExtItem& image : vecImage)
        image.SetLevel(level);
}

QString SXRKVideoExtItem::VideoPath() const
{
    if (!szDiskExt.isEmpty())
        return PathWithExtension(szDiskExt);
    return PathWithExtension(pExtItem ? pExtItem->szExt.str() : QString());
}

QString SXRKVideoExtItem::PathWithExtension(const QString& extension) const
{
    return MakePath(szFolder, szFileName, extension);
}

SXRKSegmentExtItem::SXRKSegmentExtItem(SXRKVideoExtItem* video)
{
    // The times stay -1 here, so TryMerge refuses this segment until they are filled in.
    nType = kEntrySegment;
    vecVideo.push_back(video);
}

void SXRKSegmentExtItem::SetLevel(std::int32_t level)
{
    nLevel = level;
    for (SXRKVideoExtItem* video : vecVideo)
        video->SetLevel(level);
}

bool SXRKSegmentExtItem::TryMerge(const SXRKSegmentExtItem& other)
{
    if (tStart <= 0 || tEnd <= 0 || other.tStart <= 0 || other.tEnd <= 0)
        return false;
    if (IsAdjacent(nEndLon, nEndLat, tEnd, other.nStartLon, other.nStartLat, other.tStart)) {
        // `other` keeps its own list and the joined videos keep their pSegment; neither is updated
        // here.
        vecVideo.insert(vecVideo.end(), other.vecVideo.begin(), other.vecVideo.end());
        nEndLon = other.nEndLon;
        nEndLat = other.nEndLat;
        tEnd = other.tEnd;
        return true;
    }
    // `other` ends where this drive starts, so its videos go in front to keep vecVideo in time
    // order.
    if (IsAdjacent(other.nEndLon, other.nEndLat, other.tEnd, nStartLon, nStartLat, tStart)) {
        vecVideo.insert(vecVideo.begin(), other.vecVideo.begin(), other.vecVideo.end());
        nStartLon = other.nStartLon;
        nStartLat = other.nStartLat;
        tStart = other.tStart;
        return true;
    }
    return false;
}

bool IsAdjacent(std::int32_t lonA, std::int32_t latA, std::int32_t timeA,
                std::int32_t lonB, std::int32_t latB, std::int32_t timeB)
{
    // Zero counts as unknown too. The time gap has no sign: an end at 1000 meets starts from 985
    // to 1015, but not 1016.
    if (lonA <= 0 || latA <= 0 || timeA <= 0 || lonB <= 0 || latB <= 0 || timeB <= 0)
        return false;
    // All values are positive here, so the differences cannot overflow.
    return std::abs(lonA - lonB) <= 500 && std::abs(latA - latB) <= 500 && std::abs(timeA - timeB) <= 15;
}

void SortVideosByTime(std::vector<SXRKVideoExtItem*>& videos)
{
    std::sort(videos.begin(), videos.end(),
              [](const SXRKVideoExtItem* a, const SXRKVideoExtItem* b) { return a->ftLastWrite < b->ftLastWrite; });
}

} // namespace wendax
