/*
 * Pairs a summary query with its column indexes and fills one caller-owned CrateSummary per
 * populateNext() call, so the same object can be reused for a whole loop.
 */
#pragma once

#include "library/crate/cratequeryfields.h"
#include "util/db/fwdsqlqueryselectresult.h"

// Cursor over crate rows with "track_count" and "track_duration".
class CrateSummarySelectResult : public FwdSqlQuerySelectResult {
  public:
    CrateSummarySelectResult() = default;
    // Base classes are constructed before members, so the query is in place when its columns are
    // looked up.
    explicit CrateSummarySelectResult(FwdSqlQuery&& query)
            : FwdSqlQuerySelectResult(std::move(query)),
              m_queryFields(FwdSqlQuerySelectResult::query()) {
    }
    CrateSummarySelectResult(CrateSummarySelectResult&& other) = default;
    ~CrateSummarySelectResult() override = default;

    bool populateNext(CrateSummary* pCrateSummary) {
        if (!next()) {
            return false;
        }
        m_queryFields.populateFromQuery(query(), pCrateSummary);
        return true;
    }

  private:
    CrateSummaryQueryFields m_queryFields;
};
