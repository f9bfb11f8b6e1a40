#pragma once

#include <QSqlRecord>

#include "util/db/fwdsqlquery.h"

// Base of the result cursors of the data-access objects: owns an executed
// query and the record of its result columns, taken when the result is made.
class FwdSqlQuerySelectResult {
  public:
    FwdSqlQuerySelectResult();
    explicit FwdSqlQuerySelectResult(FwdSqlQuery&& query);
    FwdSqlQuerySelectResult(FwdSqlQuerySelectResult&& other);
    virtual ~FwdSqlQuerySelectResult();

    FwdSqlQuerySelectResult(const FwdSqlQuerySelectResult&) = delete;
    FwdSqlQuerySelectResult& operator=(const FwdSqlQuerySelectResult&) = delete;

    bool next() {
        return m_query.next();
    }

    // Finishes an active query and replaces it by an empty one; false when
    // the query was not active.
    bool release();

  protected:
    const FwdSqlQuery& query() const {
        return m_query;
    }
    const QSqlRecord& record() const {
        return m_record;
    }

  private:
    FwdSqlQuery m_query;
    QSqlRecord m_record;
};
