#pragma once

#include <memory>
#include <vector>

#include "library/querynode.h"

// A node with an ordered list of owned children.
class GroupNode : public QueryNode {
  public:
    void addNode(std::unique_ptr<QueryNode> pNode);

  protected:
    // The non-empty SQL texts of the children, in order, each once.
    QStringList childClauses() const;

    std::vector<std::unique_ptr<QueryNode>> m_nodes;
};
