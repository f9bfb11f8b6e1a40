/*
 * Settles the accepted keys once in the constructor; the in-memory test and the SQL clause both
 * read that list, so they follow one rule. Keys are compared in SQL by enum number.
 */
#include "library/keyfilternode.h"

#include "track/track.h"

KeyFilterNode::KeyFilterNode(KeyUtils::ChromaticKey key, bool fuzzy) {
    if (fuzzy) {
        m_keys = KeyUtils::getCompatibleKeys(key);
    } else {
        m_keys.append(key);
    }
}

bool KeyFilterNode::match(const TrackPointer& pTrack) const {
    return m_keys.contains(pTrack->getKey());
}

QString KeyFilterNode::toSql() const {
    QStringList clauses;
    clauses.reserve(m_keys.size());
    for (const KeyUtils::ChromaticKey key : m_keys) {
        clauses.append(QStringLiteral("key_id IS %1").arg(static_cast<int>(key)));
    }
    return concatSqlClauses(clauses, QStringLiteral("OR"));
}
