#pragma once

#include <QSqlDatabase>

#include "library/querynode.h"

// A text contained in one of the columns, compared Latin-folded. The user's
// "%" and "_" stay LIKE wildcards in the SQL form.
class TextFilterNode : public QueryNode {
  public:
    TextFilterNode(const QSqlDatabase& database,
            const QStringList& columns,
            const QString& argument);

    bool match(const TrackPointer& pTrack) const override;
    QString toSql() const override;

  private:
    QSqlDatabase m_database; // only for quoting the pattern
    QStringList m_columns;
    QString m_argument; // folded
};
