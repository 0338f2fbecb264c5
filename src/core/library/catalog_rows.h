#pragma once
// What the catalog's files share: the connection by name and the columns of
// a recording as every query reads them.

#include "core/library/library_catalog.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace wendax::catalog_detail {

inline QSqlDatabase database(const QString& name) { return QSqlDatabase::database(name, false); }

inline constexpr char kRecordingColumns[] =
    "id, drive_id, digest, path, name, size, start_time, duration, camera, channels, emergency, identifier";

inline SKeptRecording readRecording(const QSqlQuery& q)
{
    SKeptRecording r;
    r.id = q.value(0).toLongLong();
    r.driveId = q.value(1).toLongLong();
    r.digest = q.value(2).toString();
    r.path = q.value(3).toString();
    r.name = q.value(4).toString();
    r.size = q.value(5).toLongLong();
    r.start = q.value(6).toLongLong();
    r.duration = q.value(7).toDouble();
    r.camera = q.value(8).toString();
    r.channels = q.value(9).toString().split(u',', Qt::SkipEmptyParts);
    r.emergency = q.value(10).toInt() != 0;
    r.identifier = q.value(11).toString();
    return r;
}

} // namespace wendax::catalog_detail
