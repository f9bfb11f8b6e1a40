#include "library/groupnode.h"

void GroupNode::addNode(std::unique_ptr<QueryNode> pNode) {
    m_nodes.push_back(std::move(pNode));
}

QStringList GroupNode::childClauses() const {
    QStringList clauses;
    for (const auto& pNode : m_nodes) {
        QString sql = pNode->toSql();
        if (!sql.isEmpty()) {
            clauses.append(std::move(sql));
        }
    }
    return clauses;
}
