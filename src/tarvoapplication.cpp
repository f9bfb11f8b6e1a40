#include "tarvoapplication.h"

#include <QMetaType>
#include <QThread>
#include <QtGlobal>
#include <clocale>

#include "library/crate/crateid.h"
#include "soundio/sounddeviceid.h"
#include "sources/soundsourceproxy.h"
#include "track/bpm.h"
#include "track/replaygain.h"
#include "track/trackid.h"
#include "track/trackpointer.h"
#include "util/cmdlineargs.h"
#include "util/duration.h"
#include "util/logger.h"

#if defined(__SANITIZE_THREAD__)
#include "tsanqtordering.h"
#endif

// static
void TarvoApplication::selectPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
            qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

TarvoApplication::TarvoApplication(int& argc, char** argv)
        : QApplication(argc, argv) {
    registerMetaTypes();
}

TarvoApplication::~TarvoApplication() {
    if (m_logging) {
        Logging::shutdown();
    }
}

void TarvoApplication::startUp(const CommandLineArgs& args) {
    // The build's own Qt plug-ins (the skin script extensions) are in
    // "plugins" beside the program.
    addLibraryPath(applicationDirPath() + QStringLiteral("/plugins"));
    // The error dialogs show their boxes from the thread of this name only.
    QThread::currentThread()->setObjectName(QStringLiteral("Main"));
    Logging::initialize(args.getSettingsPath(), args.getLogLevel());
    m_logging = true;
    // Once, before any file is opened.
    SoundSourceProxy::registerSoundSourceProviders();
    // Number parsing must not depend on the user's locale.
    std::setlocale(LC_NUMERIC, "C");
}

#if defined(__SANITIZE_THREAD__)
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
