#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include "track/trackpointer.h"

// One condition of a parsed library search. The SQL form selects from the
// library table what match() accepts in memory; an empty SQL text means no
// condition. Used on the thread that built it.
class QueryNode {
  public:
    QueryNode() = default;
    QueryNode(const QueryNode&) = delete;
    QueryNode& operator=(const QueryNode&) = delete;
    virtual ~QueryNode() = default;

    virtual bool match(const TrackPointer& pTrack) const = 0;
    virtual QString toSql() const = 0;
};

// No clause gives "", one clause itself, more each in parentheses joined by
// " op ". Long lists are grouped into nested parentheses so that the
// expression stays within the depth that SQLite accepts.
QString concatSqlClauses(const QStringList& clauses, const QString& op);

// The track's value of a library column; invalid for an unknown column.
QVariant getTrackValueForColumn(const TrackPointer& pTrack, const QString& column);
