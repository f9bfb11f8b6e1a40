/*
 * Finds the controllers, opens them with their presets and polls them, on a thread of its own that
 * the manager moves itself to. Other threads ask for work through queued signals, and m_mutex
 * guards the lists they may copy. Initialisation has to run before the device set-up, which
 * queries the enumerators, assigns settings keys, loads the presets and opens the enabled devices.
 * Work that would disturb a running script is put off until it has returned. Shutdown deletes the
 * enumerators, and with them the controllers, on the controller thread. A manager whose thread
 * hangs can be replaced; the old one is parked in a process-wide list until its thread has ended.
 */
#include "controllers/manager/controllermanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>
#include <QtDebug>
#include <algorithm>
#include <vector>

#include "controllers/controller.h"
#include "controllers/controllerlearningeventfilter.h"
#include "controllers/controllerenumerator.h"
#include "controllers/controllerpresetfilehandler.h"
#include "controllers/hid/hidenumerator.h"
#include "controllers/midi/hss1394enumerator.h"
#include "controllers/midi/portmidienumerator.h"
#include "controllers/presetfiles.h"
#include "controllers/presetinfoenumerator.h"
#include "preferences/saferefusals.h"
#include "script/scriptwatchdog.h"
#include "util/cmdlineargs.h"
#include "util/loadmark.h"
#include "util/time.h"

namespace {

// Holds 1 or 0 under a device's settings key: whether the set-up opens it.
const QString kControllerGroup = QStringLiteral("[Controller]");

// The managers whose threads were left running at a shut-down: reachable
// to the end of the process. Any thread.
struct LeftRunning {
    // Owned by the entry, though a plain pointer: reapFinished deletes it once its thread has
    // finished.
    ControllerManager* pManager;
    // What the thread's scripts may reach, in the order of its deletion.
    std::vector<std::shared_ptr<void>> kept;
};
std::mutex s_leftRunningMutex;
// The caller holds s_leftRunningMutex. As the vector is never destroyed, the end of the process
// does not run destructors on what threads still running may use.
std::vector<LeftRunning>& leftRunning() {
    static auto* const pManagers = new std::vector<LeftRunning>(); // never deleted
    return *pManagers;
}
// Holds the path of the preset file under a device's settings key.
const QString kControllerPresetGroup = QStringLiteral("[ControllerPreset]");

// The caller takes ownership; slotShutdown deletes them.
QList<ControllerEnumerator*> makeDeviceEnumerators() {
    return {new PortMidiEnumerator(), new Hss1394Enumerator(), new HidEnumerator()};
}

// The CRC-16 of the whole file (ISO 3309, as qChecksum computes it).
bool fileChecksum(const QString& fileName, quint16* pChecksum) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const qint64 size = file.size();
    // An empty file has no bytes to map, so it is answered here and not reported as a failure.
    if (size == 0) {
        *pChecksum = qChecksum(nullptr, 0);
        return true;
    }
    const uchar* pData = file.map(0, size);
    if (!pData) {
        file.close();
        return false;
    }
    *pChecksum = qChecksum(reinterpret_cast<const char*>(pData), static_cast<size_t>(size));
    file.unmap(const_cast<uchar*>(pData));
    file.close();
    return true;
}

// Whether two files hold the same bytes; a matching checksum alone may
// come from different content.
bool sameFileContent(const QString& first, const QString& second) {
    QFile firstFile(first);
    QFile secondFile(second);
    if (!firstFile.open(QIODevice::ReadOnly) || !secondFile.open(QIODevice::ReadOnly)) {
        return false;
    }
    // With equal sizes, reaching the end of the first file means that the second has been read to
    // its end too.
    if (firstFile.size() != secondFile.size()) {
        return false;
    }
    constexpr qint64 kChunk = 64 * 1024;
    while (!firstFile.atEnd()) {
        if (firstFile.read(kChunk) != secondFile.read(kChunk)) {
            return false;
        }
    }
    return true;
}

// Returns name itself when it is free, otherwise the first free number from 2 on: Pad, Pad--2,
// Pad--3. The result is added to the set, so the order of the calls decides who gets which number.
QString makeUniqueFilename(QSet<QString>* pFilenames, const QString& name) {
    QString filename = name;
    int i = 1;
    while (pFilenames->contains(filename)) {
        ++i;
        filename = QStringLiteral("%1--%2").arg(name, QString::number(i));
    }
    pFilenames->insert(filename);
    return filename;
}

// The one trailing slash lets the results be compared as strings and joined directly with a file
// name.
QString absoluteDirectory(const QString& path) {
    return QDir(path).absolutePath() + QStringLiteral("/");
}

} // anonymous namespace

ControllerManager::ControllerManager(UserSettingsPointer pConfig,
        EnumeratorFactory enumeratorFactory,
        int pollIntervalMillis)
        : QObject(),
          m_pConfig(pConfig),
          m_pollTimer(this),
          m_pollIntervalMillis(pollIntervalMillis),
          m_pThread(new QThread()),
          m_enumeratorFactory(enumeratorFactory ? enumeratorFactory : makeDeviceEnumerators),
          m_skipPoll(false),
          m_shutDown(false),
          m_heartbeatTimer(this),
          m_pLearningEventFilter(std::make_unique<ControllerLearningEventFilter>()) {
    // Queued signals store copies of their arguments, which needs these types to be registered.
    qRegisterMetaType<Controller*>("Controller*");
    qRegisterMetaType<ControllerPresetPointer>("ControllerPresetPointer");
    qRegisterMetaType<tarvo::Duration>("tarvo::Duration");

    // Both timers are only set up here. They are started later by slots on the controller thread,
    // because a QTimer must be started from the thread it lives in.
    m_pollTimer.setInterval(m_pollIntervalMillis);
    connect(&m_pollTimer, &QTimer::timeout, this, &ControllerManager::pollDevices);
    m_heartbeatTimer.setInterval(kHeartbeatMillis);
    connect(&m_heartbeatTimer, &QTimer::timeout, this, [this] {
        m_heartbeats.fetch_add(1, std::memory_order_release);
    });

    m_pThread->setObjectName(QStringLiteral("Controller"));
    // From here on queued slots run on the controller thread. The timers are children of this
    // object and move along; the object itself can be moved because it has no parent.
    moveToThread(m_pThread);

    connect(this,
            &ControllerManager::requestInitialize,
            this,
            &ControllerManager::slotInitialize,
            Qt::QueuedConnection);
    connect(this,
            &ControllerManager::requestSetUpDevices,
            this,
            &ControllerManager::slotSetUpDevices,
            Qt::QueuedConnection);
    // Quitting waits on no script: the one running on the controller
    // thread stops at its next check, then the shutdown runs.
    connect(this, &ControllerManager::requestShutdown, [pThread = m_pThread] {
        // Connected without a receiver object, this runs directly in the emitting thread. That is
        // what lets it reach a script that keeps the controller thread from handling queued calls.
        ScriptWatchdog::stopForQuit(pThread);
    });
    connect(this,
            &ControllerManager::requestShutdown,
            this,
            &ControllerManager::slotShutdown,
            Qt::QueuedConnection);
    connect(this,
            &ControllerManager::requestSave,
            this,
            qOverload<bool>(&ControllerManager::slotSavePresets),
            Qt::QueuedConnection);

    m_pThread->start(QThread::HighPriority);
}

// Blocks without a time limit until the thread has ended, so it must not run on the controller
// thread. Where that wait is not acceptable, shutDown gives a limit and leaveRunning parks the
// manager.
ControllerManager::~ControllerManager() {
    if (m_pThread->isRunning()) {
        emit requestShutdown();
    }
    waitForShutdown();
    ScriptWatchdog::quitDone(m_pThread);
    delete m_pThread;
}

void ControllerManager::waitForShutdown() {
    m_pThread->wait();
    const std::lock_guard<std::mutex> lock(m_mutex);
}

// Returns false when the thread is still running at the limit. The request stays queued, so the
// thread may still end later; destroying the manager before that blocks.
bool ControllerManager::shutDown(int timeoutMillis) {
    if (m_pThread->isRunning()) {
        emit requestShutdown();
    }
    // A negative timeout becomes 0. Cast directly, -1 would turn into a huge unsigned number and
    // wait practically for ever.
    if (!m_pThread->wait(static_cast<unsigned long>(std::max(0, timeoutMillis)))) {
        qWarning() << "ControllerManager: the controller thread did not end within"
                   << timeoutMillis << "ms";
        return false;
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    return true;
}

// static
void ControllerManager::leaveRunning(
        std::unique_ptr<ControllerManager> pManager, std::vector<std::shared_ptr<void>> kept) {
    const std::lock_guard<std::mutex> lock(s_leftRunningMutex);
    // Releasing the pointer keeps the destructor, which would wait for the thread, from running
    // here.
    leftRunning().push_back(LeftRunning{pManager.release(), std::move(kept)});
}

// static
int ControllerManager::reapFinished() {
    // Finished entries are taken out of the list under the lock and deleted after it is released,
    // so destructors do not run with the mutex held.
    std::vector<LeftRunning> finished;
    {
        const std::lock_guard<std::mutex> lock(s_leftRunningMutex);
        std::vector<LeftRunning>& managers = leftRunning();
        for (auto it = managers.begin(); it != managers.end();) {
            if (it->pManager->m_pThread->isFinished()) {
                finished.push_back(std::move(*it));
                it = managers.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The managers go first, while what their scripts may reach is still kept alive by the
    // entries.
    for (LeftRunning& left : finished) {
        delete left.pManager;
    }
    for (LeftRunning& left : finished) {
        // What one kept may be reached by another still running: it goes
        // to that one.
        const std::lock_guard<std::mutex> lock(s_leftRunningMutex);
        std::vector<LeftRunning>& managers = leftRunning();
        if (!managers.empty()) {
            std::vector<std::shared_ptr<void>>& kept = managers.front().kept;
            kept.insert(kept.end(), left.kept.begin(), left.kept.end());
            // Emptied so that the loop below has nothing left to release for this entry; the
            // copies now belong to the one still running.
            left.kept.clear();
        }
    }
    // Released one by one from the front, because the kept order is the order of deletion and a
    // vector does not promise one for its elements.
    for (LeftRunning& left : finished) {
        for (std::shared_ptr<void>& pKept : left.kept) {
            pKept.reset();
        }
    }
    return static_cast<int>(finished.size());
}

// static
bool ControllerManager::anyLeftRunning() {
    const std::lock_guard<std::mutex> lock(s_leftRunningMutex);
    return !leftRunning().empty();
}

// Compares the beat count with that of the previous check. A new beat clears the misses; otherwise
// they go up by one and stop at kHeldChecks. With a limit of 3, checks without a beat would return
// true, true, false, and then false until a beat arrives. The beats come from a timer on the
// controller thread, so they stop while a step keeps its event loop from running.
bool ControllerManager::checkAnswering() {
    const quint64 beats = m_heartbeats.load(std::memory_order_acquire);
    if (beats != m_checkedHeartbeats) {
        m_checkedHeartbeats = beats;
        m_missedChecks = 0;
        return true;
    }
    m_missedChecks = std::min(m_missedChecks + 1, kHeldChecks);
    return m_missedChecks < kHeldChecks;
}

// static
std::unique_ptr<ControllerManager> ControllerManager::replaceHeld(
        std::unique_ptr<ControllerManager> pHeld, QStringList* pClosed) {
    // The held thread cannot be asked to do anything, so its lists are copied under the lock and
    // the rest works on the copies.
    QList<Controller*> controllers;
    QHash<Controller*, SettingsKey> keys;
    {
        const std::lock_guard<std::mutex> lock(pHeld->m_mutex);
        controllers = pHeld->m_controllers;
        keys = pHeld->m_settingsKeys;
    }
    QList<Controller*> held;
    for (Controller* pController : qAsConst(controllers)) {
        if (pController->isScriptRunning()) {
            held.append(pController);
        }
    }
    // No script is running, so the cause cannot be narrowed down to one device: the open ones are
    // taken instead.
    if (held.isEmpty()) {
        for (Controller* pController : qAsConst(controllers)) {
            if (pController->isOpen()) {
                held.append(pController);
            }
        }
    }
    const UserSettingsPointer pConfig = pHeld->m_pConfig;
    for (Controller* pController : qAsConst(held)) {
        // A controller without an entry yields an empty key and is passed over, as there is no
        // setting to change for it.
        const QString key = keys.value(pController).key;
        if (key.isEmpty()) {
            continue;
        }
        // The new manager reads this setting during its set-up and leaves the device closed, so it
        // does not run into the same preset again.
        pConfig->setValue(ConfigKey(kControllerGroup, key), 0);
        const QString presetPath =
                pConfig->getValueString(ConfigKey(kControllerPresetGroup, key));
        // Reported as the device name with the preset's file name, such as Pad (Pad.xml), or as
        // the name alone without a preset.
        pClosed->append(presetPath.isEmpty()
                        ? pController->getName()
                        : QStringLiteral("%1 (%2)").arg(
                                  pController->getName(), QFileInfo(presetPath).fileName()));
    }
    qWarning() << "ControllerManager: the controller thread did not answer for"
               << kHeldChecks << "checks; closed:" << *pClosed;
    // Set before the shutdown request: if the step returns, a poll tick may be handled before the
    // shutdown, and pollDevices then reads no input.
    pHeld->m_left.store(true, std::memory_order_release);
    // Should the step return, its script stops at the next check and the
    // thread shuts down.
    emit pHeld->requestShutdown();
    // Built from the old manager's settings, enumerator factory and interval, so it has to come
    // before pHeld is moved away below.
    auto pManager = std::make_unique<ControllerManager>(
            pConfig, pHeld->m_enumeratorFactory, pHeld->m_pollIntervalMillis);
    leaveRunning(std::move(pHeld));
    // Both are queued to the same thread and run in this order; without the initialisation the
    // set-up would find no enumerators.
    emit pManager->requestInitialize();
    emit pManager->requestSetUpDevices();
    return pManager;
}

// Spaces and both kinds of slash become underscores, so the name cannot point into another
// directory: Pad/Mk 2 gives Pad_Mk_2.
QString ControllerManager::presetFilenameFromName(QString name) {
    return name.replace(QLatin1Char(' '), QLatin1Char('_'))
            .replace(QLatin1Char('/'), QLatin1Char('_'))
            .replace(QLatin1Char('\\'), QLatin1Char('_'));
}

QString ControllerManager::userPresetDirectory(UserSettingsPointer pConfig) {
    return absoluteDirectory(pConfig->getSettingsPath() + QStringLiteral("/controllers/"));
}

QString ControllerManager::systemPresetDirectory(UserSettingsPointer pConfig) {
    return absoluteDirectory(pConfig->getResourcePath() + QStringLiteral("/controllers/"));
}

QStringList ControllerManager::presetDirectories(UserSettingsPointer pConfig) {
    return {userPresetDirectory(pConfig), systemPresetDirectory(pConfig)};
}

QString ControllerManager::findFileInDirectories(
        const QString& path, const QStringList& directories) {
    // The leading colons pick the free function; without them this method would call itself.
    return ::findFileInDirectories(path, directories);
}

// Null until slotInitialize has run.
QSharedPointer<PresetInfoEnumerator> ControllerManager::getPresetInfoEnumerator() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_pMainThreadPresetEnumerator;
}

void ControllerManager::slotInitialize() {
    qDebug() << "ControllerManager:slotInitialize";
    auto pPresetEnumerator = QSharedPointer<PresetInfoEnumerator>::create(
            QStringList{userPresetDirectory(m_pConfig), systemPresetDirectory(m_pConfig)});
    // Called on the controller thread and before the lock is taken, so other threads do not wait
    // while the enumerators are made.
    const QList<ControllerEnumerator*> enumerators = m_enumeratorFactory();
    m_heartbeatTimer.start();
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_pMainThreadPresetEnumerator = pPresetEnumerator;
    m_enumerators.append(enumerators);
}

void ControllerManager::updateControllerList() {
    if (ScriptWatchdog::deferWhileScriptRuns(this, [this] { updateControllerList(); })) {
        return;
    }
    QList<ControllerEnumerator*> enumerators;
    QList<Controller*> oldControllers;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Set by the initialisation, which may find no enumerator at all.
        if (!m_pMainThreadPresetEnumerator) {
            qWarning() << "updateControllerList called but no enumerators have been added!";
            return;
        }
        // Copied, so that the queries below run without the lock. Until they are done, other
        // threads find an empty controller list.
        enumerators = m_enumerators;
        // A query may delete the controllers it made before; nobody may
        // copy them from the list while it runs.
        oldControllers = m_controllers;
        m_controllers.clear();
    }

    QList<Controller*> newControllers;
    for (ControllerEnumerator* pEnumerator : qAsConst(enumerators)) {
        newControllers.append(pEnumerator->queryDevices());
    }

    // The keys are assigned before the list is published, so a controller found in the list
    // already has its key.
    assignSettingsKeys(newControllers);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_controllers = newControllers;
    }
    // Compares pointers and their order. The signal is sent after the lock is released, so a
    // directly connected receiver can call getControllerList without a deadlock.
    if (oldControllers != newControllers) {
        emit devicesChanged();
    }
}

void ControllerManager::assignSettingsKeys(const QList<Controller*>& controllers) {
    // A controller kept from the last list keeps its key; a new one takes
    // its identity, numbered when another device has the same.
    QHash<Controller*, SettingsKey> keys;
    QSet<QString> used;
    // Kept controllers claim their keys before new ones are numbered. Of two equal devices with
    // the keys X and X--2, the second keeps X--2 when the first is unplugged, and a device plugged
    // in later gets X.
    for (Controller* pController : controllers) {
        const auto it = m_settingsKeys.constFind(pController);
        // The identity is compared as well, because a new controller may be allocated at the
        // address of a deleted one.
        if (it != m_settingsKeys.constEnd() &&
                it->identity == pController->getDeviceIdentity() && !used.contains(it->key)) {
            keys.insert(pController, *it);
            used.insert(it->key);
        }
    }
    for (Controller* pController : controllers) {
        if (!keys.contains(pController)) {
            const QString identity = pController->getDeviceIdentity();
            keys.insert(pController, {identity, makeUniqueFilename(&used, identity)});
        }
    }
    // replaceHeld copies this map from another thread, hence the lock around the swap.
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_settingsKeys = keys;
}

// A controller without a matching entry falls back to its bare identity, without a number.
QString ControllerManager::settingsKey(Controller* pController) const {
    const auto it = m_settingsKeys.constFind(pController);
    if (it != m_settingsKeys.constEnd() && it->identity == pController->getDeviceIdentity()) {
        return it->key;
    }
    return pController->getDeviceIdentity();
}

// Returns the file name, without extension, of the configured preset if it has the form this
// manager gives to its own files: in the user's directory, with the controller's extension, and
// named after the device. Otherwise the result is empty. With mustExist the file has to be there
// too.
QString ControllerManager::ownPresetFilename(Controller* pController, bool mustExist) const {
    const QString path = m_pConfig->getValueString(
            ConfigKey(kControllerPresetGroup, settingsKey(pController)));
    const QFileInfo info(path);
    const QString extension = pController->presetExtension();
    if (path.isEmpty() || absoluteDirectory(info.absolutePath()) != userPresetDirectory(m_pConfig) ||
            !info.fileName().endsWith(extension) || (mustExist && !info.isFile())) {
        return QString();
    }
    const QString filename = info.fileName().chopped(extension.size());
    const QString base = presetFilenameFromName(pController->getName());
    if (filename == base) {
        return filename;
    }
    const QString prefix = base + QStringLiteral("--");
    bool isNumber = false;
    // Numbers start at 2, as in makeUniqueFilename. For a device named Pad, Pad--3 is accepted,
    // while Pad--1 and Pad--old are not.
    if (filename.startsWith(prefix) && filename.mid(prefix.size()).toInt(&isNumber) > 1 &&
            isNumber) {
        return filename;
    }
    return QString();
}

// Names for the controllers in named, without clashing with files that belong to others in all. If
// a closed Pad owns the file Pad and an open Pad without a file is saved, the open one gets
// Pad--2.
QHash<Controller*, QString> ControllerManager::presetFilenames(
        const QList<Controller*>& all, const QList<Controller*>& named, bool mustExist) const {
    QSet<QString> used;
    QHash<Controller*, QString> own;
    for (Controller* pController : all) {
        const QString filename = ownPresetFilename(pController, mustExist);
        // When two controllers are configured with the same file, the first in the list keeps it
        // and the other gets a new name below.
        if (!filename.isEmpty() && !used.contains(filename)) {
            used.insert(filename);
            own.insert(pController, filename);
        }
    }
    QHash<Controller*, QString> filenames;
    for (Controller* pController : named) {
        filenames.insert(pController,
                own.contains(pController)
                        ? own.value(pController)
                        : makeUniqueFilename(&used, presetFilenameFromName(pController->getName())));
    }
    return filenames;
}

void ControllerManager::migrateSettings(const QString& oldKey, const QString& key) {
    for (const QString& group : {kControllerGroup, kControllerPresetGroup}) {
        const ConfigKey oldConfigKey(group, oldKey);
        if (!m_pConfig->exists(oldConfigKey)) {
            continue;
        }
        const ConfigKey configKey(group, key);
        if (!m_pConfig->exists(configKey)) {
            m_pConfig->set(configKey, m_pConfig->get(oldConfigKey));
        }
        m_pConfig->remove(oldConfigKey);
    }
}

// One matching side is enough. With false and true, a device with both input and output is kept
// for its input, and one with output alone is dropped.
QList<Controller*> ControllerManager::getControllerList(bool outputDevices, bool inputDevices) {
    qDebug() << "ControllerManager::getControllerList";
    QList<Controller*> controllers;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        controllers = m_controllers;
    }
    QList<Controller*> filtered;
    for (Controller* pController : qAsConst(controllers)) {
        if (pController->isOutputDevice() == outputDevices ||
                pController->isInputDevice() == inputDevices) {
            filtered.append(pController);
        }
    }
    return filtered;
}

void ControllerManager::slotSetUpDevices() {
    if (ScriptWatchdog::deferWhileScriptRuns(this, [this] { slotSetUpDevices(); })) {
        return;
    }
    qDebug() << "ControllerManager: Setting up devices";
    // Has to come first: it makes the controllers and assigns the keys that the steps below look
    // up.
    updateControllerList();
    const QList<Controller*> controllers = getControllerList(false, true);
    const QStringList directories = presetDirectories(m_pConfig);
    // Shared by the whole loop, so a second device of the same name is looked up under its
    // numbered name, Pad--2.
    QSet<QString> oldKeys;
    for (Controller* pController : controllers) {
        // Settings kept under the preset file name move to the device's key.
        migrateSettings(makeUniqueFilename(&oldKeys, presetFilenameFromName(pController->getName())),
                settingsKey(pController));
    }
    // A configured file that no longer exists does not claim its name here.
    const QHash<Controller*, QString> filenames = presetFilenames(controllers, controllers, true);
    for (Controller* pController : controllers) {
        const QString name = pController->getName();
        if (pController->isOpen()) {
            // Closed directly and not through closeController, which would store 0 and keep the
            // device from being opened again below.
            pController->close();
        }
        const QString filename = filenames.value(pController);
        const QString key = settingsKey(pController);
        const ControllerPresetPointer pPreset = ControllerPresetFileHandler::loadPreset(
                filename + pController->presetExtension(), directories);
        // Fails when no preset was found. Past this point pPreset is not null, which the checks
        // below rely on.
        if (!loadPreset(pController, pPreset)) {
            continue;
        }
        // The preset is loaded for disabled devices too; just the opening is skipped. A missing
        // setting reads as an empty string and counts as disabled.
        if (m_pConfig->getValueString(ConfigKey(kControllerGroup, key)) != QLatin1String("1")) {
            continue;
        }
        if (CommandLineArgs::instance().getSafeMode()) {
            qDebug() << "We are in safe mode -- skipping opening controller.";
            continue;
        }
        if (saferefusals::isRefused(
                    m_pConfig, saferefusals::Kind::Preset, pPreset->filePath())) {
            qWarning() << "Not opening" << name << "- an earlier run ended in its preset"
                       << pPreset->filePath() << "; enabling it again takes it back";
            continue;
        }
        qDebug() << "Opening controller:" << name;
        const int result = pController->open();
        if (result != 0) {
            qWarning() << "There was a problem opening" << name;
            continue;
        }
        applyPresetMarked(pController, directories);
    }
    // Decided once, after the loop, when it is known which devices are open.
    maybeStartOrStopPolling();
}

void ControllerManager::openController(Controller* pController) {
    if (!pController) {
        return;
    }
    if (ScriptWatchdog::deferWhileScriptRuns(
                this, [this, pController] { openController(pController); })) {
        return;
    }
    if (pController->isOpen()) {
        pController->close();
    }
    // Enabled by the user: a preset left out since a run ended in it is
    // taken back.
    if (const ControllerPresetPointer pPreset = pController->getPreset()) {
        saferefusals::takeBack(m_pConfig, saferefusals::Kind::Preset, pPreset->filePath());
    }
    const int result = pController->open();
    // Called even when opening failed, because the close above may have ended the last device that
    // needed polling.
    maybeStartOrStopPolling();
    if (result == 0) {
        applyPresetMarked(pController, presetDirectories(m_pConfig));
        // Stored after a successful open, so a failure leaves the earlier choice in place.
        m_pConfig->setValue(ConfigKey(kControllerGroup, settingsKey(pController)), 1);
    }
}

void ControllerManager::closeController(Controller* pController) {
    if (!pController) {
        return;
    }
    if (ScriptWatchdog::deferWhileScriptRuns(
                this, [this, pController] { closeController(pController); })) {
        return;
    }
    pController->close();
    // Comes after the close, so that the closed device no longer counts as one to poll.
    maybeStartOrStopPolling();
    m_pConfig->setValue(ConfigKey(kControllerGroup, settingsKey(pController)), 0);
}

void ControllerManager::applyPresetMarked(
        Controller* pController, const QStringList& directories) {
    const ControllerPresetPointer pPreset = pController->getPreset();
    const QString path = pPreset ? pPreset->filePath() : QString();
    // Without a file there is no path to mark, so the preset is applied directly.
    if (path.isEmpty()) {
        pController->applyPreset(directories, true);
        return;
    }
    // A crash, hang or kill in its scripts' load or init leaves the mark:
    // the next start does not open it.
    const tarvo::LoadMark mark(m_pConfig->getSettingsPath(), tarvo::LoadMark::Kind::Preset);
    // Has to be a named variable: the scope lasts to the end of the function and so covers
    // applyPreset, while a temporary would end on this line.
    const tarvo::LoadMark::Scope marked(mark, path);
    pController->applyPreset(directories, true);
}

// False means that there was no preset. True is also returned when the loading is put off because
// a script runs, so the caller cannot take the preset as applied yet.
bool ControllerManager::loadPreset(Controller* pController, ControllerPresetPointer preset) {
    if (!preset) {
        return false;
    }
    if (ScriptWatchdog::deferWhileScriptRuns(
                this, [this, pController, preset] { loadPreset(pController, preset); })) {
        return true;
    }
    preset->accept(pController);
    // Remembered so that ownPresetFilename can tell later whether the device has a file of its
    // own.
    m_pConfig->set(ConfigKey(kControllerPresetGroup, settingsKey(pController)),
            ConfigValue(preset->filePath()));
    return true;
}

void ControllerManager::slotSavePresets(bool onlyActive) {
    const QList<Controller*> controllers = getControllerList(false, true);
    const QString directory = userPresetDirectory(m_pConfig);
    QList<Controller*> saved;
    for (Controller* pController : controllers) {
        if (!onlyActive || pController->isOpen()) {
            saved.append(pController);
        }
    }
    // Controllers that are not saved are passed as well, which keeps their file names from being
    // given away. A configured name counts here even if its file is gone, so it is written again
    // under that name.
    const QHash<Controller*, QString> filenames = presetFilenames(controllers, saved, false);
    for (Controller* pController : qAsConst(saved)) {
        const QString name = pController->getName();
        const QString path =
                directory + filenames.value(pController) + pController->presetExtension();
        if (!pController->savePreset(path)) {
            qWarning() << "Failed to write preset for device" << name << "to" << path;
            // One failed file does not stop the others, and the device keeps its previously stored
            // path.
            continue;
        }
        m_pConfig->set(ConfigKey(kControllerPresetGroup, settingsKey(pController)),
                ConfigValue(path));
    }
}

void ControllerManager::slotShutdown() {
    // Reached from inside a running script (by its checks): it stops first.
    if (ScriptWatchdog::isScriptRunning()) {
        ScriptWatchdog::stopRunningScripts(tr("as the program quits"));
        // The shutdown is put off and starts again from the top once the script has returned,
        // because the controllers deleted below must not have a script running.
        ScriptWatchdog::deferWhileScriptRuns(this, [this] { slotShutdown(); });
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // A repeated request finds the work done and just ends the event loop.
        if (m_shutDown) {
            m_pThread->quit();
            return;
        }
    }
    // Comes before the controllers are deleted, so that no tick reaches them.
    stopPolling();
    QList<ControllerEnumerator*> enumerators;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        enumerators = m_enumerators;
        // Emptied under the lock before the deletion, so another thread can no longer copy
        // pointers that are about to become invalid.
        m_enumerators.clear();
        // The enumerators delete the controllers below.
        m_controllers.clear();
    }
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_settingsKeys.clear();
    }
    m_heartbeatTimer.stop();
    for (ControllerEnumerator* pEnumerator : qAsConst(enumerators)) {
        delete pEnumerator;
    }
    // The last lock of this thread, holding its last touch of this
    // object: whoever locks after the thread ended sees everything it did.
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_shutDown = true;
    // The event loop ends after this slot has returned, and with it the lock has been released.
    m_pThread->quit();
}

void ControllerManager::maybeStartOrStopPolling() {
    QList<Controller*> controllers;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        controllers = m_controllers;
    }
    // One open controller that needs polling is enough to keep the shared timer running.
    bool shouldPoll = false;
    for (Controller* pController : qAsConst(controllers)) {
        if (pController->isOpen() && pController->isPolling()) {
            shouldPoll = true;
            break;
        }
    }
    if (shouldPoll) {
        startPolling();
    } else {
        stopPolling();
    }
}

void ControllerManager::startPolling() {
    // Starting an active timer would restart its interval and delay the next tick.
    if (m_pollTimer.isActive()) {
        return;
    }
    m_pollTimer.start(m_pollIntervalMillis);
    qDebug() << "Controller polling started.";
}

void ControllerManager::stopPolling() {
    m_pollTimer.stop();
    qDebug() << "Controller polling stopped.";
}

void ControllerManager::pollDevices() {
    // Input read now would run scripts inside the one running; it waits in
    // the devices until that one returned.
    if (ScriptWatchdog::isScriptRunning() || m_left.load(std::memory_order_acquire)) {
        return;
    }
    // Set by a round that took too long. This tick is given up so the thread gets to its queued
    // work; the next one polls again, so a steadily slow device is read at every second tick.
    if (m_skipPoll) {
        m_skipPoll = false;
        return;
    }
    const tarvo::Duration start = tarvo::Time::elapsed();
    // Only this thread changes the list.
    for (Controller* pController : qAsConst(m_controllers)) {
        if (pController->isOpen() && pController->isPolling()) {
            pController->poll();
        }
    }
    if ((tarvo::Time::elapsed() - start).toIntegerNanos() > kPollBudgetNanos) {
        m_skipPoll = true;
    }
}

// Copies a script into the user's directory, or reuses a file there with the same bytes. The file
// name to use is written to pNewScriptFileName on success and left untouched on failure.
bool ControllerManager::importScript(const QString& scriptPath, QString* pNewScriptFileName) {
    const QDir directory(userPresetDirectory(m_pConfig));
    qDebug() << "ControllerManager::importScript importing script" << scriptPath << "to"
             << directory.absolutePath();

    const QFileInfo scriptFileInfo(scriptPath);
    if (!scriptFileInfo.exists() || !scriptFileInfo.isReadable()) {
        qWarning() << "ControllerManager::importScript script does not exist"
                   << "or is unreadable:" << scriptPath;
        return false;
    }

    quint16 scriptChecksum = 0;
    // A failed checksum does not end the import; it turns off the search for an identical file, so
    // the script goes to the first free name.
    const bool scriptChecksumGood = fileChecksum(scriptPath, &scriptChecksum);
    if (!scriptChecksumGood) {
        qWarning() << "ControllerManager::importScript could not checksum file:" << scriptPath;
    }

    QString scriptFileName = scriptFileInfo.fileName();
    // Splits at the last dot, so that the number goes before the extension: fx.lib.js becomes
    // fx.lib.1.js.
    const QString scriptBaseName = scriptFileInfo.completeBaseName();
    const QString scriptSuffix = scriptFileInfo.suffix();
    int conflictNumber = 1;
    // Tries names until one is free or holds the same content. If pad.js and pad.1.js exist with
    // other content, the script becomes pad.2.js.
    while (directory.exists(scriptFileName)) {
        const QString existingPath = directory.filePath(scriptFileName);
        quint16 existingChecksum = 0;
        // Ordered by cost: the byte comparison runs when the checksums agree.
        if (scriptChecksumGood && fileChecksum(existingPath, &existingChecksum) &&
                existingChecksum == scriptChecksum &&
                sameFileContent(scriptPath, existingPath)) {
            *pNewScriptFileName = scriptFileName;
            qDebug() << "ControllerManager::importScript" << scriptFileName
                     << "had identical checksum to a file of the same name."
                     << "Skipping import.";
            return true;
        }
        scriptFileName = QStringLiteral("%1.%2.%3")
                                 .arg(scriptBaseName, QString::number(conflictNumber), scriptSuffix);
        ++conflictNumber;
    }

    const QString destination = directory.filePath(scriptFileName);
    // QFile::copy does not overwrite, so a file that appeared under this name since the loop makes
    // the import fail and is left as it is.
    if (!QFile::copy(scriptPath, destination)) {
        qWarning() << "ControllerManager::importScript could not copy script to"
                   << "local preset path:" << destination;
        return false;
    }
    *pNewScriptFileName = scriptFileName;
    return true;
}
