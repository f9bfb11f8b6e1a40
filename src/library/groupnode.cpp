#include "library/groupnode.h"

#include <QSet>

void GroupNode::addNode(std::unique_ptr<QueryNode> pNode) {
    m_nodes.push_back(std::move(pNode));
}

QStringList GroupNode::childClauses() const {
    QStringList clauses;
    QSet<QString> seen;
    for (const auto& pNode : m_nodes) {
        QString sql = pNode->toSql();
        // A repeated clause changes neither AND nor OR, but SQLite's
        // planner takes time quadratic in the number of repeats.
        if (!sql.isEmpty() && !seen.contains(sql)) {
            seen.insert(sql);
            clauses.append(std::move(sql));
        }
    }
    return clauses;
}
