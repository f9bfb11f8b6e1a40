#pragma once

#include <QList>

#include "library/querynode.h"
#include "track/keyutils.h"

// The track's key is the given key or, fuzzy, one compatible with it.
class KeyFilterNode : public QueryNode {
  public:
    KeyFilterNode(KeyUtils::ChromaticKey key, bool fuzzy);

    bool match(const TrackPointer& pTrack) const override;
    QString toSql() const override;

  private:
    QList<KeyUtils::ChromaticKey> m_keys;
};
