#pragma once
// CEventList: the open drive's events under the play list, in time order
// (kind, time, value), or why there are none. Choosing a row plays the event
// from a little before it; its context menu exports it. Both go to the main
// frame as messages; the list only shows what it is given.

#include <QTreeWidget>

namespace wendax {

struct SXRKSegmentExtItem;

class CEventList : public QTreeWidget {
    Q_OBJECT
public:
    explicit CEventList(QWidget* parent = nullptr);

    // The events of `segment` (null: nothing open, the list empties) titled
    // with the drive's title; row `current` chosen (-1: none).
    void ShowDrive(const SXRKSegmentExtItem* segment, const QString& title, int current = -1);
    // What the list says when it holds no event (empty with events).
    QString EmptyText() const { return m_emptyText; }
    // The height the list wants for its rows, at most `limit`.
    int WantedHeight(int limit) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void choose(QTreeWidgetItem* item);

    QString m_emptyText;
};

} // namespace wendax
