#pragma once

#include <QString>

#include <vector>

class QSqlQuery;
class QSqlRecord;
class QVariant;
class SqliteStatement;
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

// The same values bound on one raw statement, by name as above, each name
// looked up only on the first row. Per row: bindValues, then the
// statement's own values with bind, always in the same order.
class ValueBinder {
  public:
    void bindValues(SqliteStatement* pStatement, const Track& track);
    void bind(SqliteStatement* pStatement, const char* name, const QVariant& value);

  private:
    std::vector<int> m_indexes;
    std::size_t m_position = 0;
};

} // namespace LibraryTableRow
