// The catalog's searches: by days, by event kind and by place (the spatial
// index's box first, then the exact distance).
#include "core/library/catalog_rows.h"
#include "core/library/library_catalog.h"

#include <QSqlError>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace wendax {

using namespace catalog_detail;

namespace {

// Great-circle distance in metres (mean earth radius), for the exact test
// of a search near a place after the index's box.
double metresBetween(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double kEarth = 6371008.8;
    constexpr double kRad = 3.14159265358979323846 / 180.0;
    const double dLat = (lat2 - lat1) * kRad;
    const double dLon = (lon2 - lon1) * kRad;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2)
                     + std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can lift the root slightly above 1 for opposite points of the globe, and asin would
    // then give NaN.
    return 2 * kEarth * std::asin(std::min(1.0, std::sqrt(a)));
}

SGeoBox boxAround(const SGeoCircle& c)
{
    // One degree of latitude is about 111195 m, and a degree of longitude shrinks with the cosine
    // of the latitude. 1000 m at latitude 60 gives about 0.009 degrees north and south but 0.018
    // east and west. The 1e-6 is a small margin for rounding; the floor of 0.01 keeps the divisor
    // away from zero at the poles.
    const double dLat = c.metres / 111195.0 + 1e-6;
    const double cosLat = std::max(0.01, std::cos(c.lat * 3.14159265358979323846 / 180.0));
    const double dLon = c.metres / (111195.0 * cosLat) + 1e-6;
    return {c.lat - dLat, c.lon - dLon, c.lat + dLat, c.lon + dLon};
}

// Boxes that do not meet give an inverted result: latitudes 10 to 20 and 30 to 40 give south 30
// and north 20. recordingsAtPlace relies on its own comparison to reject every position for such a
// box.
SGeoBox intersect(const SGeoBox& a, const SGeoBox& b)
{
    return {std::max(a.south, b.south), std::max(a.west, b.west), std::min(a.north, b.north), std::min(a.east, b.east)};
}

} // namespace

// The recordings with a position in the query's place (and days): the
// index gives the positions in the box, the exact distance test the circle.
std::vector<qint64> CLibraryCatalog::recordingsAtPlace(const SLibraryQuery& query) const
{
    SGeoBox box = query.area.value_or(SGeoBox{-90, -180, 90, 180});
    if (query.near)
        box = intersect(box, boxAround(*query.near));
    // Days are counted from 1970-01-01, so 1970-01-02 is 1. An open end becomes the limit of a
    // 32-bit integer, so the statement keeps the same placeholders with or without days.
    const qint64 day0 = query.from ? query.from->toJulianDay() - QDate(1970, 1, 1).toJulianDay()
                                   : qint64(std::numeric_limits<qint32>::min());
    const qint64 day1 = query.to ? query.to->toJulianDay() - QDate(1970, 1, 1).toJulianDay()
                                 : qint64(std::numeric_limits<qint32>::max());
    QSqlQuery q(database(m_name));
    q.setForwardOnly(true);
    if (m_engine == ECatalogEngine::Sqlite) {
        q.prepare(QStringLiteral("SELECT p.recording_id, p.lat, p.lon FROM positions_place i JOIN positions p ON p.id = i.id "
                                 "WHERE i.lat0 >= ? AND i.lat1 <= ? AND i.lon0 >= ? AND i.lon1 <= ? "
                                 "AND i.day0 >= ? AND i.day1 <= ?"));
        // The index is asked in whole millionths of a degree. Rounding outwards keeps positions on
        // the edge: a south of 48.1234567 becomes 48123456, a north of the same value 48123457.
        // What this lets in too much is dropped by the comparison in the loop below.
        q.addBindValue(qint64(std::floor(box.south * 1e6)));
        q.addBindValue(qint64(std::ceil(box.north * 1e6)));
        q.addBindValue(qint64(std::floor(box.west * 1e6)));
        q.addBindValue(qint64(std::ceil(box.east * 1e6)));
    } else {
        q.prepare(QStringLiteral("SELECT recording_id, lat, lon FROM positions "
                                 "WHERE place <@ box(point(?, ?), point(?, ?)) AND day >= ? AND day <= ?"));
        // Points are x before y, so longitude is bound before latitude.
        q.addBindValue(box.west);
        q.addBindValue(box.south);
        q.addBindValue(box.east);
        q.addBindValue(box.north);
    }
    // Both statements end with the two day placeholders, so these values must be bound after those
    // of the box.
    q.addBindValue(day0);
    q.addBindValue(day1);
    std::vector<qint64> ids;
    if (!q.exec()) {
        fail(QStringLiteral("cannot search by place"), q.lastError());
        return ids;
    }
    std::unordered_set<qint64> seen;
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        // A recording can have many positions; one that passes is enough. The id is noted only
        // after all tests, so a position that fails does not shut out later ones of the same
        // recording.
        if (seen.contains(id))
            continue;
        const double lat = q.value(1).toDouble(), lon = q.value(2).toDouble();
        // Repeats the box test on the exact coordinates, which undoes the outward rounding and
        // yields nothing for an inverted box.
        if (lat < box.south || lat > box.north || lon < box.west || lon > box.east)
            continue;
        if (query.near && metresBetween(query.near->lat, query.near->lon, lat, lon) > query.near->metres)
            continue;
        seen.insert(id);
        ids.push_back(id);
    }
    return ids;
}

std::vector<SKeptRecording> CLibraryCatalog::Find(const SLibraryQuery& query) const
{
    std::vector<SKeptRecording> out;
    // The condition that is always true lets each later one start with AND, whichever of them are
    // present.
    QString where = QStringLiteral(" WHERE 1 = 1");
    QVariantList values;
    const qint64 epochDay = QDate(1970, 1, 1).toJulianDay();
    // Keeps recordings that overlap the days rather than lie within them: one running from day 10
    // into day 11 is found for either day. The values must be added in the order of their
    // placeholders.
    if (query.from) {
        where += QStringLiteral(" AND end_day >= ?");
        values << query.from->toJulianDay() - epochDay;
    }
    if (query.to) {
        where += QStringLiteral(" AND start_day <= ?");
        values << query.to->toJulianDay() - epochDay;
    }
    if (!query.eventKind.isEmpty()) {
        where += QStringLiteral(" AND EXISTS (SELECT 1 FROM events e WHERE e.recording_id = recordings.id AND e.kind = ?)");
        values << query.eventKind;
    }
    std::vector<qint64> ids;
    const bool byPlace = query.area || query.near;
    if (byPlace) {
        ids = recordingsAtPlace(query);
        // Also taken when the place search failed, since it then returns no ids. Going on would
        // build an empty IN list.
        if (ids.empty())
            return out;
    }
    // By place: the recordings found there, a bounded number at a time.
    constexpr std::size_t kChunk = 500;
    // 1200 ids make three statements, of 500, 500 and 200. Without a place the bound is 1, so the
    // body runs once and adds no id condition. The ids are distinct, so no recording comes back
    // from two chunks.
    for (std::size_t at = 0; at < (byPlace ? ids.size() : 1); at += kChunk) {
        QString sql = QStringLiteral("SELECT %1 FROM recordings").arg(QLatin1String(kRecordingColumns)) + where;
        QVariantList bound = values;
        if (byPlace) {
            const std::size_t end = std::min(ids.size(), at + kChunk);
            QStringList marks;
            for (std::size_t i = at; i < end; ++i) {
                marks << QStringLiteral("?");
                bound << ids[i];
            }
            sql += QStringLiteral(" AND id IN (%1)").arg(marks.join(u','));
        }
        QSqlQuery q(database(m_name));
        q.setForwardOnly(true);
        q.prepare(sql);
        for (const QVariant& v : bound)
            q.addBindValue(v);
        if (!q.exec()) {
            // A failure in a later chunk also discards the rows already read, so the caller never
            // gets part of a result.
            fail(QStringLiteral("cannot search"), q.lastError());
            return {};
        }
        while (q.next())
            out.push_back(readRecording(q));
    }
    // The statements set no order and chunks follow the order of the ids, so sorting has to wait
    // until all rows are in. The name decides between equal start times.
    std::sort(out.begin(), out.end(), [](const SKeptRecording& a, const SKeptRecording& b) {
        return a.start != b.start ? a.start < b.start : a.name < b.name;
    });
    return out;
}

QStringList CLibraryCatalog::EventKinds() const
{
    QStringList kinds;
    QSqlQuery q(database(m_name));
    // A failed query gives an empty list, just as a catalog without events does, and is not passed
    // to fail().
    if (q.exec(QStringLiteral("SELECT DISTINCT kind FROM events ORDER BY kind"))) {
        while (q.next())
            kinds << q.value(0).toString();
    }
    return kinds;
}

} // namespace wendax
