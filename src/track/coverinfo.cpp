/*
 * Adds the track location to the text and comparison inherited from the relative description.
 */
#include "track/coverinfo.h"

QString CoverInfo::toText() const {
    return QStringLiteral("%1,%2,").arg(toRelativeText(), trackLocation);
}

bool operator==(const CoverInfo& lhs, const CoverInfo& rhs) {
    // The casts select the base class comparison; without them this operator would call itself
    // forever.
    return static_cast<const CoverInfoRelative&>(lhs) ==
            static_cast<const CoverInfoRelative&>(rhs) &&
            lhs.trackLocation == rhs.trackLocation;
}

bool operator!=(const CoverInfo& lhs, const CoverInfo& rhs) {
    return !(lhs == rhs);
}

QDebug operator<<(QDebug dbg, const CoverInfo& info) {
    const QDebugStateSaver saver(dbg);
    dbg.maybeSpace();
    dbg.nospace().noquote() << QStringLiteral("CoverInfo(%1)").arg(info.toText());
    return dbg;
}
