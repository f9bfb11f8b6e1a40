/*
 * Turns cover descriptions into log text and compares them field by field; toRelativeText() gets
 * the readable enumerator names from two local helpers, and the stream operator wraps its result.
 */
#include "track/coverinforelative.h"

namespace {

QString typeName(CoverInfoRelative::Type type) {
    switch (type) {
    case CoverInfoRelative::NONE:
        return QStringLiteral("NONE");
    case CoverInfoRelative::METADATA:
        return QStringLiteral("METADATA");
    case CoverInfoRelative::FILE:
        return QStringLiteral("FILE");
    }
    // Reached when the number matches no enumerator, such as a 7 cast to Type.
    return QStringLiteral("INVALID TYPE VALUE");
}

QString sourceName(CoverInfoRelative::Source source) {
    switch (source) {
    case CoverInfoRelative::UNKNOWN:
        return QStringLiteral("UNKNOWN");
    case CoverInfoRelative::GUESSED:
        return QStringLiteral("GUESSED");
    case CoverInfoRelative::USER_SELECTED:
        return QStringLiteral("USER_SELECTED");
    }
    return QStringLiteral("INVALID INFO VALUE");
}

} // anonymous namespace

QString CoverInfoRelative::toRelativeText() const {
    // One arg() call inserts all four values, so a "%1" inside a location stays as it is. Guessed
    // file art "cover.jpg" with hash 26 gives "FILE,GUESSED,cover.jpg,0x1a".
    return QStringLiteral("%1,%2,%3,0x%4")
            .arg(typeName(type), sourceName(source), coverLocation,
                    QString::number(hash, 16));
}

bool operator==(const CoverInfoRelative& lhs, const CoverInfoRelative& rhs) {
    return lhs.source == rhs.source &&
            lhs.type == rhs.type &&
            lhs.hash == rhs.hash &&
            lhs.coverLocation == rhs.coverLocation;
}

bool operator!=(const CoverInfoRelative& lhs, const CoverInfoRelative& rhs) {
    return !(lhs == rhs);
}

QDebug operator<<(QDebug dbg, const CoverInfoRelative& info) {
    // Restores the caller's spacing and quoting when the function returns.
    const QDebugStateSaver saver(dbg);
    dbg.maybeSpace();
    dbg.nospace().noquote() << QStringLiteral("CoverInfoRelative(%1)").arg(info.toRelativeText());
    return dbg;
}
