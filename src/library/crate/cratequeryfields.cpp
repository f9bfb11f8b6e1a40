/*
 * Resolves the column positions of a crate result by name and uses them to copy the current row
 * into a Crate or CrateSummary. The fields object holds only indexes, so the query passed to a
 * getter must have the same column layout as the one it was built from.
 */
#include "library/crate/cratequeryfields.h"

#include "library/crate/crateschema.h"

CrateQueryFields::CrateQueryFields(const FwdSqlQuery& query)
        : m_iId(query.fieldIndex(CRATETABLE_ID)),
          m_iName(query.fieldIndex(CRATETABLE_NAME)),
          m_iLocked(query.fieldIndex(CRATETABLE_LOCKED)),
          m_iAutoDjSource(query.fieldIndex(CRATETABLE_AUTODJ_SOURCE)) {
}

void CrateQueryFields::populateFromQuery(const FwdSqlQuery& query, Crate* pCrate) const {
    pCrate->setId(getId(query));
    pCrate->setName(getName(query));
    pCrate->setLocked(isLocked(query));
    pCrate->setAutoDjSource(isAutoDjSource(query));
}

CrateSummaryQueryFields::CrateSummaryQueryFields(const FwdSqlQuery& query)
        : CrateQueryFields(query),
          m_iTrackCount(query.fieldIndex(CRATETABLE_TRACK_COUNT)),
          m_iTrackDuration(query.fieldIndex(CRATETABLE_TRACK_DURATION)) {
}

uint CrateSummaryQueryFields::getTrackCount(const FwdSqlQuery& query) const {
    return query.fieldValue(m_iTrackCount).toUInt();
}

double CrateSummaryQueryFields::getTrackDuration(const FwdSqlQuery& query) const {
    // SUM in the summary view gives NULL when every value it adds is NULL, for example for a
    // single visible track without a stored duration.
    const QVariant value = query.fieldValue(m_iTrackDuration);
    return value.isNull() ? 0.0 : value.toDouble();
}

void CrateSummaryQueryFields::populateFromQuery(
        const FwdSqlQuery& query, CrateSummary* pCrateSummary) const {
    // Fills the inherited crate values first; the summary pointer converts to Crate*.
    CrateQueryFields::populateFromQuery(query, pCrateSummary);
    pCrateSummary->setTrackCount(getTrackCount(query));
    pCrateSummary->setTrackDuration(getTrackDuration(query));
}

CrateTrackQueryFields::CrateTrackQueryFields(const FwdSqlQuery& query)
        : m_iCrateId(query.fieldIndex(CRATETRACKSTABLE_CRATEID)),
          m_iTrackId(query.fieldIndex(CRATETRACKSTABLE_TRACKID)) {
}
