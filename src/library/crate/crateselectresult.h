/*
 * Steps through a crate query and copies each row into a Crate supplied by the caller, which stays
 * unchanged once populateNext() returns false.
 */
#pragma once

#include "library/crate/cratequeryfields.h"
#include "util/db/fwdsqlqueryselectresult.h"

// Cursor over selected crate rows.
class CrateSelectResult : public FwdSqlQuerySelectResult {
  public:
    CrateSelectResult() = default;
    // The indexes are taken from the base's query(), since the parameter has already been moved
    // from.
    explicit CrateSelectResult(FwdSqlQuery&& query)
            : FwdSqlQuerySelectResult(std::move(query)),
              m_queryFields(FwdSqlQuerySelectResult::query()) {
    }
    CrateSelectResult(CrateSelectResult&& other) = default;
    ~CrateSelectResult() override = default;

    bool populateNext(Crate* pCrate) {
        if (!next()) {
            return false;
        }
        m_queryFields.populateFromQuery(query(), pCrate);
        return true;
    }

  private:
    CrateQueryFields m_queryFields;
};
