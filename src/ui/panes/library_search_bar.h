#pragma once
// The search bar above the play list while the library is the source: the
// days (from, to), the event kind and a place (a position and how far from
// it, or the map's visible area) that the kept recordings must match. Search (or Return in a field)
// asks the play list to list what matches; Map, to show what it listed on the map.
// A place typed as an address is looked up at the geocoding service first,
// beside the window; the search is asked for when the position is known.

#include "core/library/library_catalog.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QThread;

namespace wendax {

class CLibrarySearchBar : public QWidget {
    Q_OBJECT
public:
    explicit CLibrarySearchBar(QWidget* parent = nullptr);
    // Gives up a lookup still running (within about 100 ms).
    ~CLibrarySearchBar() override;

    // What the fields ask for; `error` says why a place does not read
    // (the query then has no place).
    SLibraryQuery Query(QString* error = nullptr) const;
    // The kinds the event field offers besides "Any event".
    void SetEventKinds(const QStringList& kinds);
    // Fills the fields (tests, a search restored).
    void SetDays(const QDate& from, const QDate& to);
    void SetPlace(const QString& position, int metres);
    void SetEventKind(const QString& kind);
    // Whether the place is the map's visible area (the play list asks the
    // map for it when the search starts).
    bool UsesMapArea() const;
    void SetUsesMapArea(bool use);

    static constexpr int kHeight = 58;

    QPushButton* SearchButton() const { return m_search; }
    QPushButton* MapButton() const { return m_map; }

signals:
    void searchRequested();
    void mapRequested();
    // A line for the status bar: an address being looked up, or why it was not found.
    void statusText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct SLookup;
    struct SFoundPlace {
        QString address;
        double lat = 0, lon = 0;
    };

    // Search, Return: looks the typed address up first when it is one not
    // looked up yet, else asks for the search at once.
    void RequestSearch();
    void OnLookupFinished();

    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QComboBox* m_event = nullptr;
    QCheckBox* m_inMapArea = nullptr;
    QLineEdit* m_near = nullptr;
    QSpinBox* m_within = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_map = nullptr;
    std::unique_ptr<QThread> m_lookupThread;
    std::shared_ptr<SLookup> m_lookup;
    SFoundPlace m_found; // the address last found, and where it is
};

} // namespace wendax
