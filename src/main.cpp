// The program a DJ starts: the main window on every real manager.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "control/control.h"
#include "control/controlobject.h"
#include "controllers/manager/controllermanager.h"
#include "mixer/basetrackplayer.h"
#include "mixer/playermanager.h"
#include "preferences/usersettings.h"
#include "tarvoapplication.h"
#include "tarvomainwindow.h"
#include "track/track.h"
#include "util/cmdlineargs.h"
#include "util/console.h"
#include "util/logger.h"
#include "util/ownerfiles.h"
#include "util/quitsignals.h"
#include "util/savefile.h"
#include "util/settingsfolderlock.h"
#include "util/stallguard.h"
#include "util/versioninfo.h"

namespace {

const tarvo::Logger kLogger("main");

const QString kSettingsFileName = QStringLiteral("tarvo.cfg");

constexpr int kUsageError = 2;
constexpr int kSettingsFolderInUse = 3;

// On stderr, and in a box where there is a window system.
void tellSettingsFolderInUse(const QString& program, const QString& folder) {
    const QString text = QObject::tr(
            "Another %1 is running on the settings folder %2. Quit it first, or "
            "start this one with --settings-path naming another folder.")
                                 .arg(VersionInfo::applicationName(), folder);
    std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(text));
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
        QMessageBox::critical(nullptr, VersionInfo::applicationName(), text);
    }
}

// Each readable file onto the next deck, in order; the others are
// reported and skipped.
void loadStartFiles(const QStringList& files, PlayerManager* pPlayerManager) {
    int deck = 0;
    const int decks = static_cast<int>(pPlayerManager->numberOfDecks());
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (!info.isFile() || !info.isReadable()) {
            kLogger.warning() << "Cannot read the file" << file << "- skipped";
            std::fprintf(stderr, "tarvo: cannot read %s: skipped\n", qPrintable(file));
            BaseTrackPlayer::showLoadFailedBox(
                    QObject::tr("The file '%1' could not be read and was not loaded.")
                            .arg(QDir::toNativeSeparators(info.absoluteFilePath())));
            continue;
        }
        if (deck >= decks) {
            kLogger.warning() << "No deck left for" << file << "- skipped";
            std::fprintf(stderr, "tarvo: no deck left for %s: skipped\n", qPrintable(file));
            continue;
        }
        ++deck;
        BaseTrackPlayer* pPlayer =
                pPlayerManager->getPlayer(PlayerManager::deckGroupName(deck - 1));
        if (pPlayer) {
            auto pConnection = std::make_shared<QMetaObject::Connection>();
            *pConnection = QObject::connect(pPlayer, &BaseTrackPlayer::newTrackLoaded, pPlayer,
                    [deck, pConnection](TrackPointer pTrack) {
                        if (pTrack) {
                            kLogger.info() << "Deck" << deck << "holds" << pTrack->getLocation();
                        }
                        QObject::disconnect(*pConnection);
                    });
        }
        pPlayerManager->slotLoadToDeck(info.absoluteFilePath(), deck);
    }
}

// Guard thread: the decks' play controls, read as any thread may.
bool anyDeckPlays() {
    const int decks = static_cast<int>(
            ControlObject::get(ConfigKey(QStringLiteral("[Master]"), QStringLiteral("num_decks"))));
    for (int i = 0; i < decks; ++i) {
        if (ControlObject::get(ConfigKey(PlayerManager::deckGroupName(i), QStringLiteral("play"))) >
                0.0) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // First of all: SIGINT or SIGTERM during the start ends it cleanly.
    const bool watchingQuitSignals = tarvo::quitsignals::watch();
    // Destroyed last, after the application object.
    Console console;
    // A JACK server is used when one runs; the program never starts one.
    if (qEnvironmentVariableIsEmpty("JACK_NO_START_SERVER")) {
        qputenv("JACK_NO_START_SERVER", "1");
    }
    TarvoApplication::selectPlatform();
    TarvoApplication application(argc, argv);

    CommandLineArgs& args = CommandLineArgs::instance();
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (!args.parse(QCoreApplication::arguments(), CommandLineArgs::UnknownOptions::Reject)) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n",
                qPrintable(program), qPrintable(args.getParseError()), qPrintable(program));
        return kUsageError;
    }
    if (args.getHelp()) {
        std::fputs(qPrintable(CommandLineArgs::helpText(program)), stdout);
        return 0;
    }
    if (args.getVersion()) {
        std::printf("%s\n", qPrintable(VersionInfo::applicationTitle()));
        return 0;
    }
    if (tarvo::quitsignals::requested()) {
        return 0;
    }
    if (!tarvo::makeOwnerOnlyPath(args.getSettingsPath())) {
        std::fprintf(stderr, "%s: cannot make the settings folder %s\n", qPrintable(program),
                qPrintable(args.getSettingsPath()));
        return 1;
    }
    // Before the log is started afresh: a second program on the folder
    // touches nothing of the first's, whose quit would write back its own
    // settings over this one's.
    QString lockError;
    switch (tarvo::lockSettingsFolder(args.getSettingsPath(), &lockError)) {
    case tarvo::SettingsFolderLock::Held:
        break;
    case tarvo::SettingsFolderLock::InUse:
        tellSettingsFolderInUse(program, QDir(args.getSettingsPath()).absolutePath());
        return kSettingsFolderInUse;
    case tarvo::SettingsFolderLock::Unavailable:
        std::fprintf(stderr, "%s: cannot lock the settings folder (%s): another start on it "
                             "is not refused\n",
                qPrintable(program), qPrintable(lockError));
        break;
    }
    application.startUp(args);
    // What saves killed half-way left in the settings folder; each saved
    // file in place is the last complete one.
    tarvo::removeSaveLeftoversIn(args.getSettingsPath());

    // From here a request is answered in every event loop, a modal one of
    // the window's construction too; main looks at it between the steps.
    TarvoMainWindow* pWindow = nullptr;
    std::unique_ptr<QSocketNotifier> pQuitNotifier;
    if (watchingQuitSignals) {
        pQuitNotifier = std::make_unique<QSocketNotifier>(
                tarvo::quitsignals::readEnd(), QSocketNotifier::Read);
        QObject::connect(pQuitNotifier.get(),
                &QSocketNotifier::activated,
                pQuitNotifier.get(),
                [&pWindow] {
                    tarvo::stallguard::quitAnswered();
                    tarvo::quitsignals::drain();
                    kLogger.info() << "Quit signal received";
                    if (pWindow) {
                        pWindow->close();
                    }
                    QCoreApplication::quit();
                });
    } else {
        kLogger.warning() << "SIGINT and SIGTERM are not watched";
    }

    const QString settingsFile = QDir(args.getSettingsPath()).filePath(kSettingsFileName);
    // The store reads only a file that exists.
    if (!tarvo::createOwnerOnlyFile(settingsFile)) {
        kLogger.warning() << "Cannot make" << settingsFile;
    }
    UserSettingsPointer pConfig = UserSettingsPointer::create(settingsFile);
    // From here a script of a skin that never returns, or a quit that the
    // window cannot take up, ends the program from the guard's thread with
    // the settings written.
    tarvo::stallguard::Options guardOptions;
    guardOptions.anyDeckPlays = anyDeckPlays;
    guardOptions.quitRequested = tarvo::quitsignals::requested;
    guardOptions.saveSafely = [pConfig] {
        if (!pConfig->save()) {
            kLogger.warning() << "Cannot write" << pConfig->getFileName();
        }
        Logging::flushLogFile();
    };
    tarvo::stallguard::start(std::move(guardOptions));
    if (tarvo::quitsignals::requested()) {
        tarvo::stallguard::stop();
        kLogger.info() << "Quit signal received before the window was built";
        return 0;
    }
    ControlDoublePrivate::setUserConfig(pConfig);
    {
        TarvoMainWindow window(pConfig);
        pWindow = &window;
        // A request during the construction: the window is taken down
        // unshown, saving what it holds as at every quit.
        if (!tarvo::quitsignals::requested()) {
            window.openSoundDevices();
        }
        if (!tarvo::quitsignals::requested()) {
            if (args.getStartInFullscreen()) {
                window.slotViewFullScreen(true);
            } else {
                window.show();
            }
            loadStartFiles(args.getMusicFiles(), window.playerManager());
            kLogger.info() << "Window shown";
            // A request that came after the last look is in the pipe.
            QCoreApplication::exec();
        }
        // Main takes up a request that came while it built the window.
        if (tarvo::quitsignals::requested()) {
            tarvo::stallguard::quitAnswered();
        }
        window.hide();
        tarvo::quitsignals::stopWatching();
        pWindow = nullptr;
    }
    pQuitNotifier.reset();
    tarvo::quitsignals::close();
    tarvo::stallguard::stop();
    // The window's managers have written their controls into the store.
    if (!pConfig->save()) {
        kLogger.warning() << "Cannot write" << settingsFile;
    }
    ControlDoublePrivate::setUserConfig(UserSettingsPointer());
    if (ControllerManager::anyLeftRunning()) {
        // A controller thread still runs a script that reached no check:
        // everything is saved, and nothing that thread uses is destroyed
        // under it.
        kLogger.info() << "Quitting while a controller thread still runs";
        Logging::shutdown();
        std::_Exit(0);
    }
    return 0;
}
