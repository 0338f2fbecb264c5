// The play list's recordings that are gone since the scan (deleted, their
// card taken out): chosen, they leave the list together with one message.
#include "ui/panes/file_sel_view.h"

#include "core/files/file_name.h"
#include "core/files/safe_file.h"
#include "ui/frame/error_report.h"
#include "ui/frame/hub_messages.h"
#include "ui/panes/recordings_list.h"

#include <QDir>
#include <QSet>

#include <cerrno>

namespace wendax {

void CXRKFileSelView::ForgetVanishedVideos(SXRKVideoExtItem* chosen, const SError& why)
{
    // The source itself went (its card pulled out, its folder deleted): the
    // list goes with it as when a card is pulled during play, without a word
    // for each of its files.
    const QString source = m_scanner.GetRootPath();
    if (!QFileInfo(source).isDir()) {
        qCDebug(lcFiles).noquote() << "the scanned source is gone:" << source;
        RefreshSources();
        if (m_scanner.GetRootPath() != source)
            return;
    }
    // What was deleted with the chosen one (a card being emptied, a folder
    // cleaned up meanwhile) goes with it, in one step and with one message:
    // one at a time, each would be found only when its row moved up.
    // Only the rows go: the records stay in the catalog, where the frame and
    // the other panes may still point at them, until the next scan.
    std::vector<std::pair<const SXRKVideoExtItem*, SError>> gone{{chosen, why}};
    for (int row = 0; row < m_list->GetCount(); ++row) {
        const SXRKFileExtItem* entry = m_list->EntryAt(row);
        if (!entry || entry->nType != kEntryVideo || entry == chosen)
            continue;
        const auto* video = static_cast<const SXRKVideoExtItem*>(entry);
        if (SError regular = CheckRegularFile(video->VideoPath()); !regular.ok())
            gone.emplace_back(video, std::move(regular));
    }
    QSet<const SXRKVideoExtItem*> goneSet;
    for (const auto& [video, result] : gone)
        goneSet.insert(video);
    m_list->RemoveVideos([&](const SXRKVideoExtItem& video) { return goneSet.contains(&video); });
    qCDebug(lcFiles) << gone.size() << "listed recordings are gone";

    const auto line = [](const SXRKVideoExtItem& video, const SError& result) {
        return result.number == ENOENT ? DisplayFileName(QDir::toNativeSeparators(video.VideoPath())) : result.why;
    };
    if (gone.size() == 1) {
        const QString text = why.number == ENOENT ? tr("File not found:\n%1").arg(line(*chosen, why)) : why.why;
        ReportError(SError::Because(text + tr("\n\nIt was removed from the list.")).In(EErrorArea::Recordings, {}));
        return;
    }
    // The chosen one first, then in list order; a long list is cut short.
    constexpr std::size_t kNamed = 10;
    QStringList lines;
    for (std::size_t i = 0; i < gone.size() && i < kNamed; ++i)
        lines << line(*gone[i].first, gone[i].second);
    if (gone.size() > kNamed)
        lines << tr("and %1 more").arg(gone.size() - kNamed);
    // Never fewer than two here.
    const QString text = tr("%1 recordings are no longer there (deleted, or their card was taken out):").arg(gone.size())
                         + u'\n' + lines.join(u'\n') + tr("\n\nThey were removed from the list.");
    ReportError(SError::Because(text).In(EErrorArea::Recordings, {}));
}

} // namespace wendax
