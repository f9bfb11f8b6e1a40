#pragma once

#include <QDebug>
#include <QList>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include "track/trackid.h"
#include "util/logger.h"

// The failed-query warning of the library storage, written by the logger
// named kLogger of the calling file: source position, the function,
// "FAILED QUERY [", the executed statement, "]" and the driver's error. The
// caller streams its own message after it; bound values are never logged
// here, so a secret bound to a query never reaches the log.
#define LOG_FAILED_QUERY(query)                                               \
    kLogger.warning() << __FILE__ << __LINE__ << __func__ << "FAILED QUERY [" \
                      << (query).lastQuery() << "]" << (query).lastError()

// The SQL condition that track_locations.location starts with the text bound
// to ":prefix", which ends with "/": a binary comparison, never LIKE. The
// range from the prefix to the prefix with its last character raised by
// one holds exactly the texts that start with it, so the unique index on
// the location finds them without scanning the table; the substr test
// states the match itself.
inline QString locationBelowPrefixCondition() {
    return QStringLiteral(
            "track_locations.location >= :prefix AND track_locations.location < "
            "substr(:prefix, 1, length(:prefix) - 1) || "
            "char(unicode(substr(:prefix, -1)) + 1) AND "
            "substr(track_locations.location, 1, length(:prefix)) = :prefix");
}

// The ids in decimal joined with ",", for the IN lists of the statements
// (numbers only, never text).
inline QString joinTrackIds(const QList<TrackId>& trackIds) {
    QStringList ids;
    ids.reserve(trackIds.size());
    for (const TrackId& trackId : trackIds) {
        ids.append(trackId.toString());
    }
    return ids.join(',');
}
