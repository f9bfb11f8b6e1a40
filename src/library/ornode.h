#pragma once

#include "library/groupnode.h"

// Some child must hold; no children accept every track.
class OrNode : public GroupNode {
  public:
    bool match(const TrackPointer& pTrack) const override;
    QString toSql() const override;
};
