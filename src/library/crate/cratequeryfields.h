/*
 * Holds the name-to-index mapping for crate, summary and crate-track rows, so that reading many
 * rows costs no repeated name lookup. The getters read the row on which the query currently
 * stands, so the query has to be moved onto a row before they are called.
 */
#pragma once

#include <QString>

#include "library/crate/cratesummary.h"
#include "track/trackid.h"
#include "util/db/fwdsqlquery.h"

// Result column indexes of the crate queries, looked up by name once when
// a result is made; -1 for a failed query.
class CrateQueryFields {
  public:
    CrateQueryFields() = default;
    explicit CrateQueryFields(const FwdSqlQuery& query);
    virtual ~CrateQueryFields() = default;

    CrateId getId(const FwdSqlQuery& query) const {
        return CrateId(query.fieldValue(m_iId));
    }
    QString getName(const FwdSqlQuery& query) const {
        return query.fieldValue(m_iName).toString();
    }
    bool isLocked(const FwdSqlQuery& query) const {
        return query.fieldValueBoolean(m_iLocked);
    }
    bool isAutoDjSource(const FwdSqlQuery& query) const {
        return query.fieldValueBoolean(m_iAutoDjSource);
    }

    void populateFromQuery(const FwdSqlQuery& query, Crate* pCrate) const;

  private:
    // Stays -1 in a default-constructed object, which is what a default-constructed cursor holds.
    int m_iId = -1;
    int m_iName = -1;
    int m_iLocked = -1;
    int m_iAutoDjSource = -1;
};

class CrateSummaryQueryFields : public CrateQueryFields {
  public:
    CrateSummaryQueryFields() = default;
    explicit CrateSummaryQueryFields(const FwdSqlQuery& query);
    ~CrateSummaryQueryFields() override = default;

    uint getTrackCount(const FwdSqlQuery& query) const;
    // A crate without tracks has a NULL duration: 0.
    double getTrackDuration(const FwdSqlQuery& query) const;

    // Hides the base method instead of overriding it: neither is virtual and the pointer types
    // differ, so a call through CrateQueryFields fills only the Crate part.
    void populateFromQuery(const FwdSqlQuery& query, CrateSummary* pCrateSummary) const;

  private:
    int m_iTrackCount = -1;
    int m_iTrackDuration = -1;
};

// Not derived from CrateQueryFields, as membership rows are read for their two ids and not for
// crate columns.
class CrateTrackQueryFields {
  public:
    CrateTrackQueryFields() = default;
    explicit CrateTrackQueryFields(const FwdSqlQuery& query);

    CrateId crateId(const FwdSqlQuery& query) const {
        return CrateId(query.fieldValue(m_iCrateId));
    }
    TrackId trackId(const FwdSqlQuery& query) const {
        return TrackId(query.fieldValue(m_iTrackId));
    }

  private:
    int m_iCrateId = -1;
    int m_iTrackId = -1;
};
