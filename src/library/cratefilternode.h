#pragma once

#include <vector>

#include "library/querynode.h"
#include "track/trackid.h"

class CrateStorage;

// The track is in a crate whose name contains the text. The crates' tracks
// are read once, on the first match(); later changes of the crates are not
// seen by this node. Not for two threads at once.
class CrateFilterNode : public QueryNode {
  public:
    CrateFilterNode(const CrateStorage* pCrateStorage, const QString& crateNameLike);

    bool match(const TrackPointer& pTrack) const override;
    QString toSql() const override;

  private:
    const CrateStorage* m_pCrateStorage;
    QString m_crateNameLike;
    mutable bool m_bLoaded;
    mutable std::vector<TrackId> m_trackIds; // sorted
};
