#pragma once

#include "library/querynode.h"

// An SQL condition written by the program (never by the user), used as it
// is. It takes no part in the in-memory match.
class SqlNode : public QueryNode {
  public:
    explicit SqlNode(const QString& sql);

    bool match(const TrackPointer& pTrack) const override;
    QString toSql() const override;

  private:
    QString m_sql;
};
