/*
 * Turns the fields of the bar into a library query and, when the place is an address, finds its
 * position on a worker thread first. RequestSearch decides whether a lookup is needed;
 * OnLookupFinished stores a found position in m_found and only then emits searchRequested. Query
 * reads the fields as they stand and takes an address's position from m_found, so it does not wait
 * for the network. The thread and its SLookup are set and cleared together, which keeps lookups to
 * one at a time.
 */
#include "ui/panes/library_search_bar.h"

#include "core/events/drive_events.h"
#include "core/reverse_geocoder.h"
#include "core/service_settings.h"
#include "ui/panes/event_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>

#include <atomic>

namespace wendax {

namespace {

// The earliest day a date field offers stands for "any day".
const QDate kAnyDay(2000, 1, 1);

// A place of two numbers split by a comma is a position (perhaps off the
// globe); any other text is an address.
bool ReadsAsPosition(const QString& place, double& lat, double& lon)
{
    // "48.137, 11.575" gives two numbers and is a position; "48,137, 11,575" splits into four
    // parts and counts as an address. Without a comma value(1) is empty and fails to convert. Both
    // outputs are written even when the result is false, so use them only after true.
    const QStringList parts = place.split(u',');
    bool okLat = false, okLon = false;
    lat = parts.value(0).trimmed().toDouble(&okLat);
    lon = parts.value(1).trimmed().toDouble(&okLon);
    return parts.size() == 2 && okLat && okLon;
}

} // namespace

// One lookup of a typed address, shared with the thread that does it.
struct CLibrarySearchBar::SLookup {
    // The address and the configuration are filled in before the thread starts, and the answer is
    // read only after it has ended. The abandon flag is the one member both threads touch during
    // the lookup, hence the atomic.
    QString address;
    SGeocoderConfig config;
    SGeocodeAnswer answer;
    std::atomic<bool> abandon{false};
};

CLibrarySearchBar::CLibrarySearchBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("librarySearch"));
    const auto dateField = [this](const QString& name, const QString& tip) {
        auto* edit = new QDateEdit(this);
        edit->setObjectName(name);
        edit->setCalendarPopup(true);
        // Qt shows the special text only while the date equals the minimum, so the minimum, the
        // starting date and the value Query compares with must all stay kAnyDay.
        edit->setMinimumDate(kAnyDay);
        edit->setSpecialValueText(tr("Any day"));
        edit->setDate(kAnyDay);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setToolTip(tip);
        return edit;
    };
    m_from = dateField(QStringLiteral("libraryFrom"), tr("Recorded on or after this day"));
    m_to = dateField(QStringLiteral("libraryTo"), tr("Recorded on or before this day"));
    m_event = new QComboBox(this);
    m_event->setObjectName(QStringLiteral("libraryEvent"));
    m_event->setToolTip(tr("Recordings with an event of this kind"));
    // Puts "Any event" in the list at once, so the field has a valid choice before the kinds are
    // known.
    SetEventKinds({});
    m_inMapArea = new QCheckBox(tr("Map area"), this);
    m_inMapArea->setObjectName(QStringLiteral("libraryInMapArea"));
    m_inMapArea->setToolTip(tr("Recordings that passed through the area the map shows"));
    m_near = new QLineEdit(this);
    m_near->setObjectName(QStringLiteral("libraryNear"));
    m_near->setPlaceholderText(tr("Near: address, or latitude, longitude"));
    m_near->setToolTip(tr("Recordings that passed near this address or position (degrees, north and east positive)"));
    m_within = new QSpinBox(this);
    m_within->setObjectName(QStringLiteral("libraryWithin"));
    m_within->setRange(1, 1000000);
    m_within->setValue(500);
    m_within->setSuffix(QStringLiteral(" m"));
    m_within->setToolTip(tr("How far from the position"));
    m_search = new QPushButton(tr("Search"), this);
    m_search->setObjectName(QStringLiteral("librarySearchButton"));
    connect(m_search, &QPushButton::clicked, this, &CLibrarySearchBar::RequestSearch);
    m_map = new QPushButton(tr("Map"), this);
    m_map->setObjectName(QStringLiteral("libraryMapButton"));
    m_map->setToolTip(tr("The drives found, on the map: a click on one plays it from there"));
    connect(m_map, &QPushButton::clicked, this, &CLibrarySearchBar::mapRequested);
    connect(m_near, &QLineEdit::returnPressed, this, &CLibrarySearchBar::RequestSearch);
    // One place at a time: the map's area or a position.
    connect(m_inMapArea, &QCheckBox::toggled, this, [this](bool on) {
        m_near->setEnabled(!on);
        m_within->setEnabled(!on);
    });
}

CLibrarySearchBar::~CLibrarySearchBar()
{
    // A QThread must not be destroyed while it runs, so the lookup is told to give up and waited
    // for. m_lookup is set whenever the thread is.
    if (m_lookupThread) {
        m_lookup->abandon = true;
        m_lookupThread->wait();
    }
}

void CLibrarySearchBar::RequestSearch()
{
    const QString place = m_near->text().trimmed();
    double lat = 0, lon = 0;
    // No lookup is needed for the map's area, an empty field, two numbers or the address found
    // last. Numbers off the globe, such as "95, 10", also pass here; Query then leaves the place
    // out and reports it.
    if (UsesMapArea() || place.isEmpty() || ReadsAsPosition(place, lat, lon) || place == m_found.address) {
        emit searchRequested();
        return;
    }
    // One lookup at a time: when it ends it looks at the field again.
    if (m_lookupThread)
        return;
    m_lookup = std::make_shared<SLookup>();
    m_lookup->address = place;
    m_lookup->config = ReadGeocoderConfig();
    // The thread holds its own reference to the lookup and does not touch the widget or its
    // fields.
    m_lookupThread.reset(QThread::create([lookup = m_lookup] {
        CBaiduApiConvertWrapper client;
        client.SetConfig(lookup->config);
        lookup->answer = client.ForwardGeocode(lookup->address, &lookup->abandon);
    }));
    // The slot destroys the QThread, so it has to run from the event loop of the bar's thread, not
    // inside the worker's own signal.
    connect(m_lookupThread.get(), &QThread::finished, this, &CLibrarySearchBar::OnLookupFinished, Qt::QueuedConnection);
    emit statusText(tr("Looking up “%1”…").arg(place));
    m_lookupThread->start();
}

void CLibrarySearchBar::OnLookupFinished()
{
    // finished is emitted just before the thread really ends; waiting makes the reset below legal
    // and the answer complete to read.
    m_lookupThread->wait();
    m_lookupThread.reset();
    // With the thread and m_lookup both cleared, the RequestSearch call below can start a new
    // lookup instead of returning at its guard.
    const std::shared_ptr<SLookup> lookup = std::move(m_lookup);
    // The place was changed while it was looked up: the new one counts.
    if (lookup->address != m_near->text().trimmed() || UsesMapArea()) {
        RequestSearch();
        return;
    }
    const SGeocodeAnswer& answer = lookup->answer;
    switch (answer.outcome) {
    case SGeocodeAnswer::EOutcome::Found:
        // Stored before the signal, because a receiver that calls Query needs the position already
        // there. The other outcomes leave m_found alone: the failed address is looked up again at
        // the next search, while the one found earlier still needs no lookup.
        m_found = {lookup->address, answer.lat, answer.lon};
        emit searchRequested();
        return;
    case SGeocodeAnswer::EOutcome::NoKey:
        emit statusText(tr("Addresses are looked up only with a geocoding key (GeocoderKey in the settings): "
                           "type the place as latitude, longitude"));
        return;
    case SGeocodeAnswer::EOutcome::NotFound:
        emit statusText(tr("“%1” was not found").arg(lookup->address));
        return;
    case SGeocodeAnswer::EOutcome::ServiceError:
        emit statusText(tr("“%1” was not found: the geocoding service answered %2 (%3)")
                            .arg(lookup->address, answer.message, QString::number(answer.serviceStatus)));
        return;
    case SGeocodeAnswer::EOutcome::NoAnswer:
        emit statusText(tr("“%1” was not looked up: the geocoding service did not answer").arg(lookup->address));
        return;
    }
}

void CLibrarySearchBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int row = 26, gap = 3;
    // At a width of 600 each third is 198, with fields at 0, 201 and 402. The event field takes
    // what the division leaves over, so the row ends at the right edge.
    const int third = std::max(0, (w - 2 * gap) / 3);
    m_from->setGeometry(0, 0, third, row);
    m_to->setGeometry(third + gap, 0, third, row);
    m_event->setGeometry(2 * (third + gap), 0, std::max(0, w - 2 * (third + gap)), row);
    const int button = std::min(w / 4, 80), within = std::min(w / 4, 90);
    const int area = std::min(w / 4, m_inMapArea->sizeHint().width());
    m_inMapArea->setGeometry(0, row + gap, area, row);
    const int map = std::min(w / 7, 60);
    // The place field gets what the others leave: at 600 with an 80 wide check box, 600 - 80 - 80
    // - 90 - 60 - 12 = 278. The shares of w / 4 and w / 7 shrink the others in a narrow bar, and
    // the width stops at zero.
    m_near->setGeometry(area + gap, row + gap, std::max(0, w - area - button - within - map - 4 * gap), row);
    m_within->setGeometry(w - button - within - map - 2 * gap, row + gap, within, row);
    m_map->setGeometry(w - button - map - gap, row + gap, map, row);
    m_search->setGeometry(w - button, row + gap, button, row);
}

void CLibrarySearchBar::SetEventKinds(const QStringList& kinds)
{
    // Read before clear() drops it, and chosen again at the end. A kind no longer offered falls
    // back to "Any event".
    const QString current = m_event->currentData().toString();
    m_event->clear();
    m_event->addItem(tr("Any event"), QString());
    for (const QString& kind : kinds) {
        // The events code's kinds by their titles; any other as it is filed.
        QString title = kind;
        for (int k = 0; k < kEventKindCount; ++k) {
            if (kind == QLatin1String(EventKindName(EEventKind(k))))
                title = EventKindText(EEventKind(k));
        }
        // The title is only for show; the kind as filed travels as item data, which Query and
        // SetEventKind work with.
        m_event->addItem(title, kind);
    }
    SetEventKind(current);
}

void CLibrarySearchBar::SetDays(const QDate& from, const QDate& to)
{
    m_from->setDate(from.isValid() ? from : kAnyDay);
    m_to->setDate(to.isValid() ? to : kAnyDay);
}

void CLibrarySearchBar::SetPlace(const QString& position, int metres)
{
    m_near->setText(position);
    // The spin box holds the distance within 1 to 1000000. Filling the fields does not start a
    // search or a lookup.
    m_within->setValue(metres);
}

void CLibrarySearchBar::SetEventKind(const QString& kind)
{
    const int index = m_event->findData(kind);
    m_event->setCurrentIndex(index < 0 ? 0 : index);
}

bool CLibrarySearchBar::UsesMapArea() const { return m_inMapArea->isChecked(); }

void CLibrarySearchBar::SetUsesMapArea(bool use) { m_inMapArea->setChecked(use); }

SLibraryQuery CLibrarySearchBar::Query(QString* error) const
{
    SLibraryQuery q;
    if (m_from->date() != kAnyDay)
        q.from = m_from->date();
    if (m_to->date() != kAnyDay)
        q.to = m_to->date();
    q.eventKind = m_event->currentData().toString();
    const QString near = m_near->text().trimmed();
    // With the map's area chosen the query carries no place, so the caller has to ask UsesMapArea
    // and add the area itself.
    if (!near.isEmpty() && !UsesMapArea()) {
        double lat = 0, lon = 0;
        const double metres = m_within->value();
        if (!ReadsAsPosition(near, lat, lon)) {
            // Both texts are trimmed, so spaces around the address do not matter, but any other
            // edit makes the stored position unusable until the next lookup. `error` is written
            // only when a place is dropped; otherwise it keeps what the caller put in.
            if (near == m_found.address)
                q.near = SGeoCircle{m_found.lat, m_found.lon, metres};
            else if (error)
                *error = tr("“%1” is looked up when you search: searched everywhere").arg(near);
        } else if (std::abs(lat) <= 90 && std::abs(lon) <= 180) {
            q.near = SGeoCircle{lat, lon, metres};
        } else if (error) {
            *error = tr("The place reads as latitude, longitude in degrees, such as 48.137, 11.575");
        }
    }
    return q;
}

} // namespace wendax
