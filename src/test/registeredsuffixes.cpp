/*
 * Filters a list of suffixes down to those that the sound source registry supports.
 */
#include "test/registeredsuffixes.h"

#include <gtest/gtest.h>

#include "sources/soundsourceproxy.h"

QStringList registeredFileNameSuffixes(const QStringList& candidates) {
    QStringList registered;
    for (const QString& suffix : candidates) {
        if (SoundSourceProxy::isFileNameSupported(suffix)) {
            registered.append(suffix);
        }
    }
    if (registered.isEmpty()) {
        // This records the failure without ending the test, so the caller still receives the empty
        // list.
        ADD_FAILURE() << "No decoder is registered for any of "
                      << candidates.join(QStringLiteral(", ")).toStdString();
    }
    return registered;
}
