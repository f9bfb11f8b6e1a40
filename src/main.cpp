// The program a DJ starts: the main window on every real manager.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <QtGlobal>
#include <cstdio>
#include <memory>

#include "control/control.h"
#include "mixer/basetrackplayer.h"
#include "mixer/playermanager.h"
#include "preferences/usersettings.h"
#include "tarvoapplication.h"
#include "tarvomainwindow.h"
#include "track/track.h"
#include "util/cmdlineargs.h"
#include "util/console.h"
#include "util/logger.h"
#include "util/versioninfo.h"

namespace {

const tarvo::Logger kLogger("main");

const QString kSettingsFileName = QStringLiteral("tarvo.cfg");

constexpr int kUsageError = 2;

// The write end of the pipe that turns SIGINT and SIGTERM into an event.
int s_signalPipe[2] = {-1, -1};

void onQuitSignal(int) {
    const char byte = 1;
    // Nothing else is safe in a signal handler; a full pipe already
    // carries a request.
    [[maybe_unused]] const ssize_t written = ::write(s_signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM quit the program as closing its window does.
bool watchQuitSignals(QObject* pParent, TarvoMainWindow* pWindow) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_signalPipe) != 0) {
        return false;
    }
    auto* pNotifier = new QSocketNotifier(s_signalPipe[0], QSocketNotifier::Read, pParent);
    QObject::connect(pNotifier, &QSocketNotifier::activated, pWindow, [pWindow] {
        char bytes[16];
        [[maybe_unused]] const ssize_t read = ::read(s_signalPipe[0], bytes, sizeof(bytes));
        kLogger.info() << "Quit signal received";
        pWindow->close();
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 &&
            ::sigaction(SIGTERM, &action, nullptr) == 0;
}

// A second signal while the program shuts down ends it at once.
void stopWatchingQuitSignals() {
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
}

void closeSignalPipe() {
    for (int& fd : s_signalPipe) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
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

} // namespace

int main(int argc, char** argv) {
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
    if (!QDir().mkpath(args.getSettingsPath())) {
        std::fprintf(stderr, "%s: cannot make the settings folder %s\n", qPrintable(program),
                qPrintable(args.getSettingsPath()));
        return 1;
    }
    application.startUp(args);

    const QString settingsFile = QDir(args.getSettingsPath()).filePath(kSettingsFileName);
    if (!QFile::exists(settingsFile)) {
        // The store reads only a file that exists.
        QFile(settingsFile).open(QIODevice::WriteOnly);
    }
    UserSettingsPointer pConfig = UserSettingsPointer::create(settingsFile);
    ControlDoublePrivate::setUserConfig(pConfig);
    {
        TarvoMainWindow window(pConfig);
        if (!watchQuitSignals(&window, &window)) {
            kLogger.warning() << "SIGINT and SIGTERM are not watched";
        }
        window.openSoundDevices();
        if (args.getStartInFullscreen()) {
            window.slotViewFullScreen(true);
        } else {
            window.show();
        }
        loadStartFiles(args.getMusicFiles(), window.playerManager());
        kLogger.info() << "Window shown";
        QCoreApplication::exec();
        window.hide();
        stopWatchingQuitSignals();
    }
    closeSignalPipe();
    // The window's managers have written their controls into the store.
    if (!pConfig->save()) {
        kLogger.warning() << "Cannot write" << settingsFile;
    }
    ControlDoublePrivate::setUserConfig(UserSettingsPointer());
    return 0;
}
