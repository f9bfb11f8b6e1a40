/*
 * Walks membership rows and converts the ids of the current row on demand; next() must have
 * returned true before crateId() or trackId() is read.
 */
#pragma once

#include "library/crate/cratequeryfields.h"
#include "util/db/fwdsqlqueryselectresult.h"

// Cursor over (crate id, track id) rows of "crate_tracks".
class CrateTrackSelectResult : public FwdSqlQuerySelectResult {
  public:
    CrateTrackSelectResult() = default;
    // The column lookup goes through the base, which holds the query by then.
    explicit CrateTrackSelectResult(FwdSqlQuery&& query)
            : FwdSqlQuerySelectResult(std::move(query)),
              m_queryFields(FwdSqlQuerySelectResult::query()) {
    }
    CrateTrackSelectResult(CrateTrackSelectResult&& other) = default;
    ~CrateTrackSelectResult() override = default;

    CrateId crateId() const {
        return m_queryFields.crateId(query());
    }
    TrackId trackId() const {
        return m_queryFields.trackId(query());
    }

  private:
    CrateTrackQueryFields m_queryFields;
};
