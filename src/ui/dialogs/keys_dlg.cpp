#include "ui/dialogs/keys_dlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace wendax {

std::vector<CKeysDlg::SRow> CKeysDlg::Rows(std::span<const SPanelKey> keys)
{
    std::vector<SRow> rows;
    const SPanelKey* previous = nullptr;
    for (const SPanelKey& entry : keys) {
        const QString name = QKeySequence(entry.Combination()).toString(QKeySequence::NativeText);
        if (previous && previous->action == entry.action)
            rows.back().keys += QStringLiteral(", ") + name;
        else
            rows.push_back({name, tr(entry.description)});
        previous = &entry;
    }
    return rows;
}

CKeysDlg::CKeysDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("keysDialog"));
    setWindowTitle(tr("Keys"));
    const std::vector<SRow> rows = Rows();
    m_table = new QTableWidget(int(rows.size()), 2, this);
    m_table->setHorizontalHeaderLabels({tr("Key"), tr("What it does")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    for (int i = 0; i < int(rows.size()); ++i) {
        m_table->setItem(i, 0, new QTableWidgetItem(rows[std::size_t(i)].keys));
        m_table->setItem(i, 1, new QTableWidgetItem(rows[std::size_t(i)].description));
    }
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->resizeRowsToContents();

    // A button of its own: the catalogs translate its text in this context.
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(tr("Close"), QDialogButtonBox::RejectRole);
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(buttons);

    // Every row in sight without scrolling where the screen allows it.
    const int width = m_table->horizontalHeader()->length() + 2 * m_table->frameWidth() + 40;
    const int height = m_table->verticalHeader()->length() + m_table->horizontalHeader()->height() + 2 * m_table->frameWidth();
    m_table->setMinimumSize(std::min(width, 700), std::min(height, 560));
}

} // namespace wendax
