/*
 * Negates the owned child, both in memory and in SQL.
 */
#include "library/notnode.h"

NotNode::NotNode(std::unique_ptr<QueryNode> pNode)
        : m_pNode(std::move(pNode)) {
}

bool NotNode::match(const TrackPointer& pTrack) const {
    return !m_pNode->match(pTrack);
}

QString NotNode::toSql() const {
    const QString sql = m_pNode->toSql();
    if (sql.isEmpty()) {
        return QString();
    }
    // The brackets put the child's whole condition under the NOT; "NOT a OR b" would negate a
    // alone.
    return QStringLiteral("NOT (") + sql + QLatin1Char(')');
}
