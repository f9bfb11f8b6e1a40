/*
 * Writes a TrackRef to a debug stream as one bracketed group.
 */
#include "track/trackref.h"

#include <QDebug>

QDebug operator<<(QDebug debug, const TrackRef& trackRef) {
    // nospace() switches automatic spacing off on the stream, so the caller's setting is saved
    // here and restored at the end.
    const bool autoInsertSpaces = debug.autoInsertSpaces();
    debug.nospace() << '[' << trackRef.getLocation()
                    << " | " << trackRef.getCanonicalLocation()
                    << " | " << trackRef.getId()
                    << ']';
    debug.setAutoInsertSpaces(autoInsertSpaces);
    debug.maybeSpace();
    return debug;
}
