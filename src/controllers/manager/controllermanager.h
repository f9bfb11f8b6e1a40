#pragma once

#include <QHash>
#include <QList>
#include <atomic>
#include <mutex>
#include <QObject>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "controllers/controllerpreset.h"
#include "preferences/usersettings.h"

class Controller;
class ControllerLearningEventFilter;
class ControllerEnumerator;
class PresetInfoEnumerator;
class QThread;

// Finds the controllers of every transport, gives each its preset, opens
// those the user enabled, polls those that need it, saves presets and
// imports script files. Runs on a controller thread of its own, which it
// starts in its constructor; its work is done by the slots behind the
// request signals. getControllerList, importScript, the preset directory
// functions and getPresetInfoEnumerator may be called from any thread.
//
// A device's enabled flag and preset path are kept under its identity
// (numbered when devices cannot be told apart); entries under the preset
// file name, as older settings have them, move there at set-up.
class ControllerManager : public QObject {
    Q_OBJECT
  public:
    // Makes the enumerators, in the order they are queried; called on the
    // controller thread. The default makes PortMidi, HSS1394 and HID.
    using EnumeratorFactory = std::function<QList<ControllerEnumerator*>()>;

    static constexpr qint64 kPollBudgetNanos = 1000000;
    // The controller thread beats this often while its event loop runs,
    // also inside a script at its checks; only a step that returns to
    // neither (a built-in call no limit interrupts) keeps it from beating.
    static constexpr int kHeartbeatMillis = 250;
    // Checks in a row (a second apart) that saw no beat before the thread
    // counts as held: far past any script's limit.
    static constexpr int kHeldChecks = 15;

    explicit ControllerManager(UserSettingsPointer pConfig,
            EnumeratorFactory enumeratorFactory = EnumeratorFactory(),
            int pollIntervalMillis = 1);
    // Shuts down (when that has not happened yet) and waits for the
    // controller thread to end.
    ~ControllerManager() override;

    // Blanks, slashes and backslashes become "_".
    static QString presetFilenameFromName(QString name);
    static QString userPresetDirectory(UserSettingsPointer pConfig);
    static QString systemPresetDirectory(UserSettingsPointer pConfig);
    // The user directory first: its copy of a file wins.
    static QStringList presetDirectories(UserSettingsPointer pConfig);
    static QString findFileInDirectories(const QString& path, const QStringList& directories);

    // The controllers that are output devices when outputDevices is set
    // (or not, when clear), plus those that are input devices when
    // inputDevices is set (or not). Any thread.
    QList<Controller*> getControllerList(bool outputDevices = false, bool inputDevices = true);
    // Copies a script file into the user preset directory under a name not
    // yet taken by other content; stores that name. Any thread.
    bool importScript(const QString& scriptPath, QString* pNewScriptFileName);
    QSharedPointer<PresetInfoEnumerator> getPresetInfoEnumerator();

    // Blocks until the controller thread ended (after requestShutdown).
    void waitForShutdown();
    // Asks the controller thread to shut down and waits for it to end, at
    // most that long (a script that runs then is stopped at its next
    // check). False when it still runs: a script that reaches no check.
    // Then the manager must outlive the thread, which may still use it and
    // its controllers: the caller hands it to leaveRunning.
    bool shutDown(int timeoutMillis);
    // Keeps the manager to the end of the process, never destroyed, with
    // what its thread may still reach (the players and engine whose
    // controls its scripts set).
    static void leaveRunning(std::unique_ptr<ControllerManager> pManager,
            std::vector<std::shared_ptr<void>> kept = {});
    // Deletes the managers left running whose threads have ended since,
    // then what was kept with each, in its order. How many went.
    static int reapFinished();
    // Whether a manager was left running; any thread.
    static bool anyLeftRunning();

    // GUI thread, about once a second: false from the kHeldChecks-th call
    // in a row before which the controller thread did not beat.
    bool checkAnswering();
    // The beats so far; any thread.
    quint64 heartbeats() const {
        return m_heartbeats.load(std::memory_order_acquire);
    }
    // For a manager whose thread is held: the controllers running a script
    // on it (all of its open ones when none does) are closed in the
    // settings and named in pClosed, the manager is asked to shut down and
    // left running, and a new manager on a new thread opens the others.
    // GUI thread.
    static std::unique_ptr<ControllerManager> replaceHeld(
            std::unique_ptr<ControllerManager> pHeld, QStringList* pClosed);

    // The filter through which skin widgets report clicks to the learning
    // wizard; it lives on the thread that made the manager (the GUI
    // thread), as long as the manager.
    ControllerLearningEventFilter* learningEventFilter() const {
        return m_pLearningEventFilter.get();
    }

  signals:
    void devicesChanged();
    void requestSetUpDevices();
    void requestShutdown();
    void requestSave(bool onlyActive);
    void requestInitialize();

  public slots:
    void updateControllerList();
    void openController(Controller* pController);
    void closeController(Controller* pController);
    void slotSavePresets(bool onlyActive = false);

  private slots:
    void slotInitialize();
    void slotSetUpDevices();
    void slotShutdown();
    bool loadPreset(Controller* pController, ControllerPresetPointer preset);
    void pollDevices();
    void startPolling();
    void stopPolling();
    void maybeStartOrStopPolling();

  private:
    friend class ControllerManagerTest;

    struct SettingsKey {
        QString identity;
        QString key;
    };

    // Loads the controller's scripts and runs their init under the load
    // mark of presets.
    void applyPresetMarked(Controller* pController, const QStringList& directories);
    // Gives every controller of the list the item of its settings entries.
    void assignSettingsKeys(const QList<Controller*>& controllers);
    // The item of the controller's settings entries, read and written
    // alike. Controller thread.
    QString settingsKey(Controller* pController) const;
    // Moves the controller entries under the old item to the new item,
    // unless the new item has its own already.
    void migrateSettings(const QString& oldKey, const QString& key);
    // The user preset file (without extension) that the controller loaded
    // or saved last, when it is one of its name's files; empty when none,
    // or when mustExist and it is gone.
    QString ownPresetFilename(Controller* pController, bool mustExist) const;
    // The preset file names of one pass for the named controllers: each
    // keeps its own file, the others take the next free one of their name
    // in order. The own files of all controllers are taken. So devices of
    // one name keep their own files whatever order they are found in.
    QHash<Controller*, QString> presetFilenames(const QList<Controller*>& all,
            const QList<Controller*>& named,
            bool mustExist) const;

    UserSettingsPointer m_pConfig;
    QTimer m_pollTimer; // child
    const int m_pollIntervalMillis;
    std::mutex m_mutex; // a std::mutex, so that the thread sanitizer sees it
    QList<ControllerEnumerator*> m_enumerators; // owned; guarded by m_mutex
    QList<Controller*> m_controllers;           // not owned; guarded by m_mutex
    // Written by the controller thread under m_mutex; its own reads need
    // none.
    QHash<Controller*, SettingsKey> m_settingsKeys;
    QThread* m_pThread;
    EnumeratorFactory m_enumeratorFactory;
    QSharedPointer<PresetInfoEnumerator> m_pMainThreadPresetEnumerator; // guarded by m_mutex
    bool m_skipPoll;
    bool m_shutDown; // guarded by m_mutex
    QTimer m_heartbeatTimer; // child
    std::atomic<quint64> m_heartbeats{0}; // counted by the controller thread
    quint64 m_checkedHeartbeats = 0;      // GUI thread
    int m_missedChecks = 0;               // GUI thread
    // Set by the GUI thread once the manager is left: its thread, should
    // it come back, polls no device.
    std::atomic<bool> m_left{false};
    // No Qt child: it must stay on the GUI thread with the widgets.
    const std::unique_ptr<ControllerLearningEventFilter> m_pLearningEventFilter;
};
