/*
 * Sets up the Qt application for the test programs: construction registers the value types that
 * signals and variants carry, and under ThreadSanitizer each event delivery is wrapped in ordering
 * hooks.
 */
#include "test/tarvoapplication.h"

#include <QMetaType>

#include "library/crate/crateid.h"
#include "soundio/sounddeviceid.h"
#include "track/bpm.h"
#include "track/replaygain.h"
#include "track/trackid.h"
#include "track/trackpointer.h"
#include "util/duration.h"

#if defined(__SANITIZE_THREAD__)
#include "test/tsanqtordering.h"
#endif

TarvoApplication::TarvoApplication(int& argc, char** argv)
        : QApplication(argc, argv) {
    // Runs before the constructor returns, so the types are known before any test can queue a
    // signal.
    registerMetaTypes();
}

TarvoApplication::~TarvoApplication() = default;

#if defined(__SANITIZE_THREAD__)
// The result is kept in a variable so that the second hook runs after the receiver has handled the
// event but before the caller continues.
bool TarvoApplication::notify(QObject* pReceiver, QEvent* pEvent) {
    tarvo::tsan::beforeDelivery(pReceiver, pEvent);
    const bool result = QApplication::notify(pReceiver, pEvent);
    tarvo::tsan::afterDelivery(pReceiver, pEvent);
    return result;
}
#endif

void TarvoApplication::registerMetaTypes() {
    // Value types that travel through queued connections and QVariants;
    // each is registered under its own name, in a fixed order.
    qRegisterMetaType<TrackId>("TrackId");
    // String-based queued connections look types up by name, so the text must match the spelling
    // in the signal signatures, namespace included.
    qRegisterMetaType<QList<TrackId>>("QList<TrackId>");
    qRegisterMetaType<QSet<TrackId>>("QSet<TrackId>");
    qRegisterMetaType<CrateId>("CrateId");
    qRegisterMetaType<QList<CrateId>>("QList<CrateId>");
    qRegisterMetaType<QSet<CrateId>>("QSet<CrateId>");
    qRegisterMetaType<TrackPointer>("TrackPointer");
    qRegisterMetaType<tarvo::ReplayGain>("tarvo::ReplayGain");
    qRegisterMetaType<tarvo::Bpm>("tarvo::Bpm");
    qRegisterMetaType<tarvo::Duration>("tarvo::Duration");
    qRegisterMetaType<SoundDeviceId>("SoundDeviceId");
    // Device ids in QVariants compare by value.
    QMetaType::registerComparators<SoundDeviceId>();
}
