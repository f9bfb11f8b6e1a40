/*
 * Supplies a fixed SQL condition, while its in-memory match accepts any track.
 */
#include "library/sqlnode.h"

SqlNode::SqlNode(const QString& sql)
        : m_sql(sql) {
}

bool SqlNode::match(const TrackPointer& pTrack) const {
    Q_UNUSED(pTrack);
    return true;
}

QString SqlNode::toSql() const {
    return m_sql;
}
