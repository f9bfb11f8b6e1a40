/*
 * Accepts a track at the first matching child; the SQL joins the childClauses() with OR.
 */
#include "library/ornode.h"

bool OrNode::match(const TrackPointer& pTrack) const {
    // Without this test an empty group would fall through to false.
    if (m_nodes.empty()) {
        return true;
    }
    for (const auto& pNode : m_nodes) {
        if (pNode->match(pTrack)) {
            return true;
        }
    }
    return false;
}

QString OrNode::toSql() const {
    return concatSqlClauses(childClauses(), QStringLiteral("OR"));
}
