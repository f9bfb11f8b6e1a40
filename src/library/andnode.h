#pragma once

#include "library/groupnode.h"

// Every child must hold; no children accept every track.
class AndNode : public GroupNode {
  public:
    bool match(const TrackPointer& pTrack) const override;
    QString toSql() const override;
};
