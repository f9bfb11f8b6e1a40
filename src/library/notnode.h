/*
 * Declares a query node that wraps one child and inverts its result.
 */
#pragma once

#include <memory>

#include "library/querynode.h"

// The negation of its owned child.
class NotNode : public QueryNode {
  public:
    // pNode must not be null, since match() and toSql() use it directly.
    explicit NotNode(std::unique_ptr<QueryNode> pNode);

    bool match(const TrackPointer& pTrack) const override;
    QString toSql() const override;

  private:
    std::unique_ptr<QueryNode> m_pNode;
};
