/*
 * Tests a track against child conditions, stopping at the first that fails, or joins their SQL
 * clauses with AND.
 */
#include "library/andnode.h"

bool AndNode::match(const TrackPointer& pTrack) const {
    for (const auto& pNode : m_nodes) {
        if (!pNode->match(pTrack)) {
            return false;
        }
    }
    return true;
}

QString AndNode::toSql() const {
    return concatSqlClauses(childClauses(), QStringLiteral("AND"));
}
