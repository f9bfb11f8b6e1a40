/*
 * Filters tracks by crate name in two ways that share one text: match() looks a single track up in
 * a list of ids held in memory, while toSql() leaves the test to the database.
 */
#include "library/cratefilternode.h"

#include <algorithm>

#include "library/crate/cratestorage.h"
#include "track/track.h"

CrateFilterNode::CrateFilterNode(
        const CrateStorage* pCrateStorage, const QString& crateNameLike)
        : m_pCrateStorage(pCrateStorage),
          m_crateNameLike(crateNameLike),
          m_bLoaded(false) {
    // An SQL text ends at a NUL, so no literal can carry one.
    m_crateNameLike.remove(QChar(QChar::Null));
}

bool CrateFilterNode::match(const TrackPointer& pTrack) const {
    if (!m_bLoaded) {
        CrateTrackSelectResult crateTracks(
                m_pCrateStorage->selectTracksSortedByCrateNameLike(m_crateNameLike));
        while (crateTracks.next()) {
            m_trackIds.push_back(crateTracks.trackId());
        }
        // A flag marks the load as done, not a filled list, so a text that finds no tracks is
        // still queried only once.
        m_bLoaded = true;
    }
    const TrackId trackId = pTrack->getId();
    // The binary search relies on the sorted query result. With 3, 7 and 9 loaded, a search for 8
    // stops at 9 and is no match.
    const auto it = std::lower_bound(m_trackIds.begin(), m_trackIds.end(), trackId);
    return it != m_trackIds.end() && *it == trackId;
}

QString CrateFilterNode::toSql() const {
    return QStringLiteral("id IN (%1)")
            .arg(m_pCrateStorage->formatTrackIdsByCrateNameLikeQuery(m_crateNameLike));
}
