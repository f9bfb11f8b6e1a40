#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QObject>
#include <QScriptEngine>
#include <QScriptValue>
#include <QString>
#include <QStringList>
#include <array>

#include "control/scriptconnection.h"
#include "controllers/controllerpreset.h"
#include "controllers/controllerscriptlimits.h"
#include "controllers/enginescriptfunctions.h"
#include "controllers/softtakeoverctrl.h"
#include "preferences/configkey.h"
#include "util/duration.h"

class ByteArrayClass;
class Controller;
class ControlObjectScript;
class ScriptBudget;
class ScriptWatchdog;
class ScriptWhat;

// A timer that a script started.
struct ScriptTimer {
    QScriptValue callback; // code text or function
    QScriptValue thisObject;
    bool oneShot = false;
};

// Alpha-beta filter that turns jog ticks into a playback rate.
struct ScratchFilter {
    bool initialized = false;
    double dt = 0.0;
    double x = 0.0;
    double v = 0.0;
    double alpha = 0.0;
    double beta = 0.0;

    void init(double newDt, double startRate, double newAlpha, double newBeta) {
        dt = newDt;
        x = 0.0;
        v = startRate;
        alpha = newAlpha;
        beta = newBeta;
        initialized = true;
    }
    void observation(double input) {
        if (!initialized) {
            return;
        }
        const double predicted = dt * v + x;
        const double residual = input - predicted;
        x = alpha * residual + predicted - input;
        v = v + beta * residual / dt;
    }
};

// The script engine of one controller: the mapping scripts' globals
// ("engine", "controller", "midi", "ByteArray"), their files, the control
// API, connections, timers and scratching. Lives and runs on the thread
// that made it; takes no locks.
class ControllerEngine : public QObject {
    Q_OBJECT
  public:
    static constexpr int kDecks = 16;
    static constexpr int kMinimumTimerIntervalMillis = 20;

    explicit ControllerEngine(Controller* pController,
            const ControllerScriptLimits& limits = ControllerScriptLimits());
    ~ControllerEngine() override;

    bool hasErrors(const QString& fileName) const {
        return m_errorsByFile.contains(fileName);
    }
    QStringList getFunctionPrefixes() const {
        return m_functionPrefixes;
    }
    void setErrorPopups(bool errorPopups) {
        m_errorPopups = errorPopups;
    }

    // The callable wrapper of a code text (a function name or a function
    // expression) taking N arguments; cached by code text.
    QScriptValue wrapCodeInFunction(const QString& code, int argCount);

    bool evaluate(const QString& scriptName, const QList<QString>& scriptPaths);

    // Whether a script's deck number fits the per-deck state.
    static bool isValidDeck(int deck) {
        return deck >= 0 && deck < kDecks;
    }

    // Runs one connection's callback at once with the current value.
    void triggerConnectionOnce(const ScriptConnection& conn);
    ControlObjectScript* getControlObjectScript(const QString& group, const QString& name);
    bool hasScriptEngine() const {
        return m_pScriptEngine != nullptr;
    }

  signals:
    void initialized();
    void resetController();
    // A script ran past its limits; the engine runs no more scripts.
    void scriptsStopped(const QString& message);

  public slots:
    bool evaluate(const QString& filepath);
    bool execute(QScriptValue function,
            unsigned char channel,
            unsigned char control,
            unsigned char value,
            unsigned char status,
            const QString& group,
            tarvo::Duration timestamp);
    bool execute(QScriptValue function, const QByteArray& data, tarvo::Duration timestamp);
    bool loadScriptFiles(const QList<QString>& scriptPaths,
            const QList<ControllerPreset::ScriptFileInfo>& scripts);
    void initializeScripts(const QList<ControllerPreset::ScriptFileInfo>& scripts);
    void gracefulShutdown();
    void scriptHasChanged(const QString& path);

  protected:
    TARVO_ENGINE_SCRIPT_FUNCTIONS

    void timerEvent(QTimerEvent* pEvent) override;

  private slots:
    void errorDialogButton(const QString& key, QMessageBox::StandardButton button);
    void scriptStopped(const QString& message);

  private:
    friend class ControllerEngineTest;
    friend class ControllerEngineUnitTest;
    friend class EngineScriptApi;

    void initializeScriptEngine();
    // Every entry into the scripts: within the budget, else nothing runs
    // and the result is invalid.
    QScriptValue evaluateScript(
            const QString& code, const QString& fileName, const ScriptWhat& what);
    QScriptValue callScript(QScriptValue function,
            const QScriptValue& thisObject,
            const QScriptValueList& args,
            const ScriptWhat& what);
    // "the preset <file>", as the messages of stopped scripts name it.
    QString scriptOwner() const;
    // The script object of an object that scripts may use: only the
    // functions and properties its class declares.
    QScriptValue newScriptObject(QObject* pObject, QScriptEngine::ValueOwnership ownership);
    void callFunctionOnObjects(const QStringList& prefixes,
            const QString& function,
            const QScriptValueList& args = QScriptValueList());
    // What names the script when it is stopped: the code, by default the
    // function's, and the group it was called for.
    bool internalExecute(const QScriptValue& thisObject,
            QScriptValue functionObject,
            const QScriptValueList& args,
            const QString& code = QString(),
            const QString& group = QString());
    bool internalExecute(const QScriptValue& thisObject, const QString& scriptCode);
    bool checkSyntax(const QString& code);
    bool handleUncaughtException();
    void scriptErrorDialog(const QString& detailedError);
    QScriptValue callerThisObject();
    // "<controller>: <what>", for the messages of stopped scripts.
    QString describe(const QString& what) const;
    // What describes the text when a stop needs it.
    ScriptWhat whatOf(const QString& text) const;
    static QString describeWhat(const ScriptWhat& what);
    // The code a wrapped function was made of, else "passed code".
    static QString codeOf(const QScriptValue& function);

    void stopAllTimers();
    void fireTimer(int timerId);
    // Runs the callback, after the running script if one runs.
    void runTimer(const ScriptTimer& timer);
    void scratchProcess(int timerId);
    double deckPlaybackRate(const QString& group);
    bool isDeckPlaying(const QString& group);
    // Stops and forgets the deck's scratch timer, if any.
    void stopScratchTimer(int deck);
    // Sets the control when it exists.
    void setControlIfExists(const QString& group, const QString& name, double value);
    // Brake and spinback.
    void startBraking(int deck, bool activate, double factor, double rate);
    void startScratchTimer(int deck);
    // Starts the deck's brake, spinback or soft-start filter.
    void startRamp(int deck, double startRate, double factor);
    // The proxy of a getter; null with the "Unknown control" warning.
    ControlObjectScript* controlToRead(const QString& group, const QString& name);
    // The proxy to set with the number (a value, or a parameter); null when
    // the number is NaN, the control is missing or soft takeover drops it.
    ControlObjectScript* controlToSet(
            const QString& group, const QString& name, double number, bool isParameter);

    const ControllerScriptLimits m_limits;
    QScriptEngine* m_pScriptEngine;
    ScriptWatchdog* m_pWatchdog; // child of the script engine
    ScriptBudget* m_pBudget;     // child of the script engine
    Controller* m_pController; // not owned; null in the engine suite
    bool m_errorPopups;
    QStringList m_functionPrefixes;
    QMap<QString, QStringList> m_errorsByFile;
    QHash<ConfigKey, ControlObjectScript*> m_scriptControls; // owned
    QHash<int, ScriptTimer> m_scriptTimers;
    SoftTakeoverCtrl m_softTakeover;
    ByteArrayClass* m_pByteArrayClass; // owned

    std::array<int, kDecks> m_tickAccumulator;
    std::array<tarvo::Duration, kDecks> m_lastTickTime;
    std::array<double, kDecks> m_secondsPerTick;
    std::array<double, kDecks> m_rampTarget;
    std::array<double, kDecks> m_rampScale;
    std::array<bool, kDecks> m_ramping;
    std::array<bool, kDecks> m_braking;
    std::array<bool, kDecks> m_softStarting;
    std::array<ScratchFilter, kDecks> m_scratchFilters;
    QHash<int, int> m_scratchTimerDecks;

    QHash<QString, QScriptValue> m_wrappedFunctions;
    QFileSystemWatcher m_scriptFileWatcher;
    QList<QString> m_scriptSearchPaths;
};

// The script's handle of one connection: its id, trigger() and
// disconnect(). Owned by the script engine; deleting it disconnects
// nothing.
class ScriptConnectionInvokableWrapper : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString id READ readId)
  public:
    explicit ScriptConnectionInvokableWrapper(const ScriptConnection& conn)
            : m_connection(conn),
              m_idText(conn.idText()) {
    }
    const QString& readId() const {
        return m_idText;
    }
    Q_INVOKABLE void disconnect();
    Q_INVOKABLE void trigger();

  private:
    ScriptConnection m_connection;
    QString m_idText;
};

Q_DECLARE_METATYPE(ControllerPreset::ScriptFileInfo)
Q_DECLARE_METATYPE(QList<ControllerPreset::ScriptFileInfo>)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)
