/*
 * Holds an executed query with its column record, and lets go of the query in release() or on
 * destruction.
 */
#include "util/db/fwdsqlqueryselectresult.h"

#include <utility>

FwdSqlQuerySelectResult::FwdSqlQuerySelectResult()
        : m_query(QSqlDatabase(), QString()) {
}

// The record is read from m_query, not from the moved parameter; this relies on m_query being
// declared before m_record.
FwdSqlQuerySelectResult::FwdSqlQuerySelectResult(FwdSqlQuery&& query)
        : m_query(std::move(query)),
          m_record(m_query.record()) {
}

FwdSqlQuerySelectResult::FwdSqlQuerySelectResult(FwdSqlQuerySelectResult&& other)
        : m_query(std::move(other.m_query)),
          m_record(std::move(other.m_record)) {
}

FwdSqlQuerySelectResult::~FwdSqlQuerySelectResult() {
    release();
}

bool FwdSqlQuerySelectResult::release() {
    if (!m_query.isActive()) {
        return false;
    }
    m_query.finish();
    m_query = FwdSqlQuery(QSqlDatabase(), QString());
    return true;
}
