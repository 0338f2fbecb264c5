#pragma once
// The keys window (F1, ?): every key of the playback panel with what it
// does, made from the panel's key table, so what it lists is what the keys
// do. Keys of one action share a row.

#include "ui/panes/panel_key_map.h"

#include <QDialog>
#include <QString>
#include <vector>

class QTableWidget;

namespace wendax {

class CKeysDlg : public QDialog {
    Q_OBJECT
public:
    explicit CKeysDlg(QWidget* parent = nullptr);

    struct SRow {
        QString keys;        // "F1, ?" in the desktop's words for the keys
        QString description; // in the user's language
    };
    // The rows the window shows, in the table's order.
    static std::vector<SRow> Rows(std::span<const SPanelKey> keys = PanelKeyMap());

    QTableWidget* Table() const { return m_table; }

private:
    QTableWidget* m_table = nullptr;
};

} // namespace wendax
