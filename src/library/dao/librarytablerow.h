#pragma once

#include <QString>

class QSqlQuery;
class QSqlRecord;
class Track;

// The mapping between a row of "library" (joined with its location) and a
// Track, in both directions. Used by the track storage on its thread.
namespace LibraryTableRow {

// The 39 columns that readValues() expects, in their fixed order, joined
// with ",".
const QString& columnList();
int columnCount();

// Fills a new track from a row selected with columnList(); true when the
// row must be written back (keys rebuilt from the stored key text).
bool readValues(const QSqlRecord& record, Track* pTrack);

// Binds the values that the library insert and the update share.
void bindValues(QSqlQuery* pQuery, const Track& track);

} // namespace LibraryTableRow
