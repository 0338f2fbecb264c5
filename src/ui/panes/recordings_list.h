#pragma once
// CListBoxCH: the play list's rows on Qt's model/view. One spacer row of one
// pixel per segment, a 66-pixel row per video and, under the opened video,
// one row per snapshot taken from it. Single selection; the keys move over
// video and snapshot rows and skip the spacers.
//
// A selection made by the user (click or key) is announced with
// selectionChangedByUser() first, so the owner can play the row, and then
// handled here (OnSelChange): the snapshot rows of the opened video move
// under the new one, and the engine learns the recording's identifier. A
// selection made by the program (SelectRow) runs only the handling here.

#include "ui/panes/recording_rows.h"

#include <QHash>
#include <QListView>
#include <QPixmap>
#include <functional>

namespace wendax {

class CPictureCache;
class CRecordingRowDelegate;

class CListBoxCH : public QListView {
    Q_OBJECT
public:
    explicit CListBoxCH(QWidget* parent = nullptr);
    ~CListBoxCH() override;

    void AddEntry(SXRKFileExtItem* entry);
    // Forgets the pictures and the opened video and removes every row.
    void ClearRows();
    // The selected row's entry; null when none is selected or it is a spacer.
    SXRKFileExtItem* GetSelectedEntry() const;
    int FindRow(const SXRKFileExtItem* entry) const { return m_rows->FindRow(entry); }
    // Selects the row and handles the change as OnSelChange does; the
    // owner's selectionChangedByUser() is not emitted.
    void SelectRow(int row);
    bool SelectEntry(SXRKFileExtItem* entry);
    // Moves the selection in the direction of `step` to the next row whose
    // entry is of `kind`; with `wrap` past the last row to the first.
    void SelectNextOfKind(int step, int kind, bool wrap);
    void SetBottomEdge(bool on);
    // Takes the rows of the videos `gone` picks out of the list together
    // (CRecordingRows::RemoveVideos) and leaves nothing selected: the rows
    // that move up are never taken for a choice of the user's, so nothing
    // plays or asks about them. Returns the number of videos removed.
    int RemoveVideos(const std::function<bool(const SXRKVideoExtItem&)>& gone);

    int GetCount() const { return m_rows->Count(); }
    int GetCurSel() const;
    SXRKFileExtItem* EntryAt(int row) const { return m_rows->EntryAt(row); }
    CRecordingRows* Rows() const { return m_rows; }

    // The video whose snapshot rows are shown under it, or null.
    SXRKVideoExtItem* m_pOpenedVideo = nullptr;

    // Reads a video's snapshots from disk again (the scanner's rule);
    // without one the snapshots in the catalog are shown as they are.
    void SetSnapshotReader(std::function<void(SXRKVideoExtItem&)> reader) { m_readSnapshots = std::move(reader); }
    // Text of a row's tooltip; none without a provider.
    void SetToolTipProvider(std::function<QString(const SXRKFileExtItem&)> provider) { m_toolTip = std::move(provider); }

    // For the row painter.
    CPictureCache& Pictures() const { return *m_pictures; }
    QString ThumbnailPathOf(const SXRKVideoExtItem& video) const;
    QPixmap IconPicture(int id) const;
    bool BottomEdge() const { return m_bBottomEdge; }
    // What an empty list shows.
    static QString EmptyHint();
    QColor BackColor() const { return m_clrBack; }
    QColor SelFillColor() const { return m_clrSelFill; }

signals:
    void selectionChangedByUser();

protected:
    void OnSelChange();
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    bool viewportEvent(QEvent* event) override;
    // Selecting plays: a typed letter must never start a recording.
    void keyboardSearch(const QString&) override {}
    // The wheel moves whole rows.
    void updateGeometries() override;
    // An empty list says how to fill it.
    void paintEvent(QPaintEvent* event) override;
    // A click on the selected row plays it again.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void onUserSelectionChanged();
    void setCurrentRow(int row);

    QColor m_clrSelFill{127, 127, 127};
    QColor m_clrBack{255, 255, 255};
    bool m_bBottomEdge = true;

    CRecordingRows* m_rows;
    CRecordingRowDelegate* m_delegate;
    CPictureCache* m_pictures;
    mutable QHash<const SXRKVideoExtItem*, QString> m_thumbnailPaths;
    mutable QHash<int, QPixmap> m_icons;
    std::function<void(SXRKVideoExtItem&)> m_readSnapshots;
    std::function<QString(const SXRKFileExtItem&)> m_toolTip;
    bool m_bProgrammatic = false;
    bool m_bUserChangeQueued = false;
    bool m_bPressOnSelected = false;
};

} // namespace wendax
