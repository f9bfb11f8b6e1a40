/*
 * Runs a controller preset's scripts and carries out what they ask for. Files are loaded, their
 * init functions run, and from then on packets and timers call into the scripts through callScript
 * and evaluateScript, which apply the run budget and the watchdog. In the other direction scripts
 * read and set controls through cached proxies, connect callbacks, start timers and drive scratch
 * ramps that a short timer advances. Uncaught exceptions end in an error dialog, while a stopped
 * script ends the script timers and signals the controller. gracefulShutdown needs the script
 * engine to be still there.
 */
#include "controllers/controllerengine.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QScriptContext>
#include <QScriptValueIterator>
#include <QTimerEvent>
#include <QtDebug>
#include <cmath>

#include "bytearray/bytearrayclass.h"
#include "control/controlobject.h"
#include "control/controlobjectscript.h"
#include "controllers/controller.h"
#include "controllers/enginescriptapi.h"
#include "mixer/playermanager.h"
#include "script/scriptbudget.h"
#include "script/scriptprint.h"
#include "script/scriptwatchdog.h"
#include "util/controllerdebug.h"
#include "util/cuttext.h"
#include "util/errordialoghandler.h"
#include "util/errordialogproperties.h"
#include "util/outsidefile.h"
#include "util/time.h"

namespace {

// The timer's 1 ms and the filter's time step of 0.001 below are the same span in milliseconds and
// in seconds, so they have to change together.
constexpr int kScratchTimerMillis = 1;
constexpr double kAlphaBetaDt = 0.001;
constexpr double kDefaultAlpha = 1.0 / 512;
constexpr double kDefaultBeta = 1.0 / 512 / 1024;
// One sixtieth: turns revolutions per minute into revolutions per second.
constexpr double kTicksPerSecondFactor = 0.016666666666666666;
constexpr double kRampScale = 0.001;
// Slightly above 0, so that a rate falling towards 0 passes it; scratchProcess takes that crossing
// as the end of a brake.
constexpr double kBrakeRampTarget = 0.01;
constexpr double kSoftStartInputFactor = 0.001;
constexpr double kStopTolerance = 0.00001;
constexpr qint64 kRampWaitNanos = 1000000;

const QString kPassedCode = QStringLiteral("passed code");

// Frames of an uncaught exception's backtrace that its report shows.
constexpr int kBacktraceFrames = 20;

// The functions and properties that a class declares itself, without those
// of QObject, deleteLater or child objects.
constexpr QScriptEngine::QObjectWrapOptions kScriptObjectOptions =
        QScriptEngine::ExcludeSuperClassContents | QScriptEngine::ExcludeDeleteLater |
        QScriptEngine::ExcludeChildObjects;

} // namespace

// The types are registered with Qt so that queued signals and calls can carry them. The deck
// arrays get their idle state before the script engine is built, as scripts reach them through the
// engine's API.
ControllerEngine::ControllerEngine(Controller* pController, const ControllerScriptLimits& limits)
        : m_limits(limits),
          m_pScriptEngine(nullptr),
          m_pWatchdog(nullptr),
          m_pBudget(nullptr),
          m_pController(pController),
          m_errorPopups(false),
          m_pByteArrayClass(nullptr) {
    qRegisterMetaType<QMessageBox::StandardButton>("QMessageBox::StandardButton");
    qRegisterMetaType<tarvo::Duration>("tarvo::Duration");
    qRegisterMetaType<QList<ControllerPreset::ScriptFileInfo>>(
            "QList<ControllerPreset::ScriptFileInfo>");
    m_tickAccumulator.fill(0);
    m_lastTickTime.fill(tarvo::Duration());
    m_secondsPerTick.fill(0.0);
    m_rampTarget.fill(0.0);
    m_rampScale.fill(0.0);
    m_ramping.fill(false);
    m_braking.fill(false);
    m_softStarting.fill(false);
    m_scratchFilters.fill(ScratchFilter());
    initializeScriptEngine();
}

// Ends what a missing gracefulShutdown would have left behind, without calling into the scripts
// again. The script engine pointer is cleared before the deletion is requested, so methods that
// test it return early. As a child of this object the script engine goes away with it at the
// latest.
ControllerEngine::~ControllerEngine() {
    for (auto it = m_scratchTimerDecks.constBegin(); it != m_scratchTimerDecks.constEnd(); ++it) {
        killTimer(it.key());
    }
    m_scratchTimerDecks.clear();
    // Proxies left by an engine that was not shut down.
    qDeleteAll(m_scriptControls);
    m_scriptControls.clear();
    if (m_pScriptEngine) {
        QScriptEngine* pScriptEngine = m_pScriptEngine;
        m_pScriptEngine = nullptr;
        pScriptEngine->deleteLater();
    }
}

QScriptValue ControllerEngine::newScriptObject(
        QObject* pObject, QScriptEngine::ValueOwnership ownership) {
    QScriptValue object = m_pScriptEngine->newQObject(pObject, ownership, kScriptObjectOptions);
    // Not the prototype of wrapped objects, whose findChild and
    // findChildren would reach beyond the object's own functions; the
    // engine's own Object prototype, whatever scripts did to "Object".
    object.setPrototype(m_pScriptEngine->newObject().prototype());
    return object;
}

// Builds a fresh script engine, at construction and again on a reload. The watchdog comes first
// because the budget takes it as an argument, and both must exist before the first evaluateScript
// or callScript, which use them without a null check. The watchdog, the budget and the API objects
// have the script engine as their parent, so a reload replaces them along with it.
void ControllerEngine::initializeScriptEngine() {
    m_pScriptEngine = new QScriptEngine(this);
    m_pWatchdog = new ScriptWatchdog(m_pScriptEngine,
            ScriptWatchdog::Limits{m_limits.runMillis, m_limits.memoryBytes},
            m_pScriptEngine);
    // The running flag lives in the controller, where other threads can read it. Without a
    // controller there is no flag to set and no "controller" or "midi" object below.
    if (m_pController) {
        m_pWatchdog->setRunningFlag(m_pController->scriptRunningFlag());
    }
    m_pBudget = new ScriptBudget(m_pWatchdog,
            m_pScriptEngine,
            ScriptBudget::Limits{m_limits.windowScriptMillis,
                    m_limits.windowMillis,
                    m_limits.runMillis,
                    m_limits.maxDepth,
                    m_limits.maxChain},
            scriptOwner(),
            m_pScriptEngine);
    connect(m_pWatchdog, &ScriptWatchdog::stopped, this, &ControllerEngine::scriptStopped);
    QScriptValue global = m_pScriptEngine->globalObject();
    // Scripts see small objects with only their own functions, never this
    // engine or the controller themselves. The script engine owns them.
    global.setProperty("engine",
            newScriptObject(new EngineScriptApi(this, m_pScriptEngine), QScriptEngine::QtOwnership));
    if (m_pController) {
        qDebug() << "Controller in script engine is:" << m_pController->getName();
        const QScriptValue controller = newScriptObject(
                m_pController->createScriptApi(m_pScriptEngine), QScriptEngine::QtOwnership);
        // One object under two names, so scripts find the same functions through "controller" and
        // "midi".
        global.setProperty("controller", controller);
        global.setProperty("midi", controller);
    }
    // Lets a script array be converted to a list of integers and back, which functions that take a
    // byte list from a script rely on.
    qScriptRegisterSequenceMetaType<QList<int>>(m_pScriptEngine);
    m_pByteArrayClass = new ByteArrayClass(m_pScriptEngine);
    global.setProperty("ByteArray", m_pByteArrayClass->constructorFunction());
    installCutPrint(m_pScriptEngine);
}

// Evaluates the files in the preset's order, so a later file can use what an earlier one defined.
// The search paths are kept because scriptHasChanged loads the same files again. The result is
// true when no file failed and no uncaught exception is on record.
bool ControllerEngine::loadScriptFiles(const QList<QString>& scriptPaths,
        const QList<ControllerPreset::ScriptFileInfo>& scripts) {
    m_scriptSearchPaths = scriptPaths;
    bool ok = true;
    for (const auto& script : scripts) {
        // The evaluation stands on the left of the && so that it runs even after an earlier file
        // failed; the other way round, the first failure would skip the remaining files.
        ok = evaluate(script.name, scriptPaths) && ok;
        if (m_errorsByFile.contains(script.name)) {
            qWarning() << "Errors occurred while loading" << script.name;
        }
    }
    // Connected after the loading, and disconnected by scriptHasChanged before it loads again. A
    // second connection next to this one would run the reload twice for one change.
    connect(&m_scriptFileWatcher,
            &QFileSystemWatcher::fileChanged,
            this,
            &ControllerEngine::scriptHasChanged);
    emit initialized();
    return ok && m_errorsByFile.isEmpty();
}

// Rebuilds the list of prefixes that incoming packets and the shutdown use, leaving out files
// without a prefix. Each init function gets the controller's name, or an empty string without a
// controller, and whether controller debugging is on. loadScriptFiles emits the same signal, so a
// full load emits it twice.
void ControllerEngine::initializeScripts(const QList<ControllerPreset::ScriptFileInfo>& scripts) {
    m_functionPrefixes.clear();
    for (const auto& script : scripts) {
        if (!script.functionPrefix.isEmpty()) {
            m_functionPrefixes.append(script.functionPrefix);
        }
    }
    QScriptValueList args;
    args << QScriptValue(m_pController ? m_pController->getName() : QString());
    args << QScriptValue(controllerDebugEnabled());
    callFunctionOnObjects(m_functionPrefixes, "init", args);
    emit initialized();
}

// Calls one named function on the global object of each prefix, with that object as "this". A
// prefix without an object, or an object without the function, is logged and skipped, so one
// incomplete script does not keep the others from running.
void ControllerEngine::callFunctionOnObjects(const QStringList& prefixes,
        const QString& function,
        const QScriptValueList& args) {
    if (!m_pScriptEngine) {
        return;
    }
    const QScriptValue global = m_pScriptEngine->globalObject();
    for (const QString& prefix : prefixes) {
        QScriptValue prefixObject = global.property(prefix);
        if (!prefixObject.isValid() || !prefixObject.isObject()) {
            qWarning() << "ControllerEngine: No" << prefix << "object in script";
            continue;
        }
        QScriptValue init = prefixObject.property(function);
        if (!init.isValid() || !init.isFunction()) {
            qWarning() << "ControllerEngine:" << prefix << "has no" << function << " method";
            continue;
        }
        controllerDebug("ControllerEngine: Executing" << prefix << "." << function);
        callScript(init, prefixObject, args, whatOf(prefix + QLatin1Char('.') + function));
    }
}

// Ends the scripts in an order that keeps what they use alive. The script timers stop first, then
// the shutdown functions run while the proxies and the ByteArray class still exist, and after that
// both are dropped. The script engine itself stays; the caller or the destructor disposes of it.
void ControllerEngine::gracefulShutdown() {
    qDebug() << "ControllerEngine shutting down...";
    stopAllTimers();
    callFunctionOnObjects(m_functionPrefixes, "shutdown");
    for (auto it = m_scratchTimerDecks.constBegin(); it != m_scratchTimerDecks.constEnd(); ++it) {
        qDebug() << "Aborting scratching on deck" << it.value();
        // Has to precede the deletion of the proxies: it looks up a proxy and may add a new one to
        // the cache. Deck groups are counted from 0, deck numbers from 1.
        setControlIfExists(PlayerManager::deckGroupName(it.value() - 1), "scratch2_enable", 0);
    }
    m_wrappedFunctions.clear();
    // The proxies go together with the script connections they hold, whose callbacks belong to the
    // script engine that is being shut down.
    qDeleteAll(m_scriptControls);
    m_scriptControls.clear();
    if (m_pByteArrayClass) {
        // The constructor and the QByteArray conversion find the class
        // through this data; they must not reach a deleted class.
        m_pByteArrayClass->constructorFunction().setData(QScriptValue());
        delete m_pByteArrayClass;
        m_pByteArrayClass = nullptr;
    }
}

bool ControllerEngine::evaluate(const QString& filepath) {
    return evaluate(filepath, QList<QString>());
}

// Loads one script file: finds it, reads it, checks its syntax and runs it. With search paths the
// name must lead to a file inside them; with an empty list it is used as a path as it stands. The
// result is false when one of these steps fails, when the watchdog has stopped the scripts, or
// when the code left an uncaught exception.
bool ControllerEngine::evaluate(const QString& scriptName, const QList<QString>& scriptPaths) {
    if (!m_pScriptEngine) {
        return false;
    }
    QString filename = scriptName;
    if (!scriptPaths.isEmpty()) {
        // A preset names its files relative to the preset folders.
        if (!ControllerPreset::isScriptFileNameInsidePresetFolder(scriptName)) {
            qWarning() << "ControllerEngine: Refusing script file outside the preset folders:"
                       << scriptName;
            return false;
        }
        // The first folder that holds the name; links may lead to another
        // file inside the preset folders only.
        QString resolved;
        QString resolveError;
        const OutsideFile::Found found =
                OutsideFile::resolve(scriptName, scriptPaths, &resolved, &resolveError);
        if (found == OutsideFile::Found::Yes) {
            filename = resolved;
            qDebug() << "ControllerEngine: Watching JS File:" << filename;
            // Watched before it is read and checked, so a file that fails to load now is still
            // picked up once it is edited. A reload comes through here too and adds the path
            // again.
            m_scriptFileWatcher.addPath(filename);
        } else {
            // Not found: a path in the first folder is made up, so that the read below fails and
            // its message names a full path. A refused name returns right after this.
            filename = QDir(scriptPaths.first()).absoluteFilePath(scriptName);
        }
        if (found == OutsideFile::Found::Refused) {
            qWarning().noquote() << "ControllerEngine: Refusing script file" << resolveError;
            return false;
        }
    }

    qDebug() << "ControllerEngine: Loading" << filename;
    QByteArray bytes;
    QString readError;
    if (!OutsideFile::read(filename, OutsideFile::Kind::Script, &bytes, &readError)) {
        qWarning().noquote() << "ControllerEngine: Problem opening the script file:" << readError;
        if (m_errorPopups) {
            ErrorDialogProperties* pProps = ErrorDialogHandler::instance()->newDialogProperties();
            pProps->setType(ErrorDialogHandler::DLG_WARNING);
            pProps->setTitle(tr("Controller script file problem"));
            pProps->setText(tr("There was a problem opening the controller script file %1.")
                                    .arg(filename));
            pProps->setInfoText(readError);
            ErrorDialogHandler::instance()->requestErrorDialog(pProps);
        }
        return false;
    }
    // The text ends at the first zero byte, if there is one, or else at the end of the data, which
    // needs no terminator. The line break added below closes a last line that has none.
    QString scriptCode = QString::fromUtf8(bytes.constData(),
            static_cast<int>(qstrnlen(bytes.constData(), bytes.size())));
    scriptCode.append('\n');

    // Checks the text without running it, so a file with a syntax error has no effect at all
    // instead of stopping halfway. An intermediate state means code that ends too early, for
    // instance with an unclosed brace.
    const QScriptSyntaxCheckResult result = QScriptEngine::checkSyntax(scriptCode);
    QString kind;
    if (result.state() == QScriptSyntaxCheckResult::Error) {
        kind = "Syntax error";
    } else if (result.state() == QScriptSyntaxCheckResult::Intermediate) {
        kind = "Incomplete code";
    }
    if (!kind.isEmpty()) {
        const QString error = QString("%1 at line %2, column %3 in file %4: %5")
                                      .arg(kind,
                                              QString::number(result.errorLineNumber()),
                                              QString::number(result.errorColumnNumber()),
                                              filename,
                                              result.errorMessage());
        qWarning() << "ControllerEngine:" << error;
        if (m_errorPopups) {
            ErrorDialogProperties* pProps = ErrorDialogHandler::instance()->newDialogProperties();
            pProps->setType(ErrorDialogHandler::DLG_WARNING);
            pProps->setTitle(tr("Controller script file error"));
            pProps->setText(tr("There was an error in the controller script file %1.").arg(filename));
            pProps->setInfoText(tr("The functionality provided by this script file will be disabled."));
            pProps->setDetails(error);
            ErrorDialogHandler::instance()->requestErrorDialog(pProps);
        }
        return false;
    }

    evaluateScript(scriptCode, filename, whatOf(filename));
    // After a stop the && skips the exception report, since scriptStopped shows a dialog of its
    // own.
    return !m_pWatchdog->isStopped() && !handleUncaughtException();
}

// Reports a pending exception and clears it; true means there was one. Callers use the result as a
// failure flag and have to ask right after running code, before other code runs in the same script
// engine. The texts are collected first because clearing the exception discards them.
bool ControllerEngine::handleUncaughtException() {
    if (!m_pScriptEngine || !m_pScriptEngine->hasUncaughtException()) {
        return false;
    }
    // The texts come from the script: each cut, and the backtrace to its
    // innermost frames.
    const QScriptValue exception = m_pScriptEngine->uncaughtException();
    const QString errorText = tarvo::cutText(exception.toString());
    const QString line = QString::number(m_pScriptEngine->uncaughtExceptionLineNumber());
    const QStringList frames = m_pScriptEngine->uncaughtExceptionBacktrace();
    QStringList backtrace;
    for (int i = 0; i < frames.size() && i < kBacktraceFrames; ++i) {
        backtrace.append(tarvo::cutText(frames.at(i)));
    }
    // With 25 frames the first 20 are listed and this line says that 5 more follow.
    if (frames.size() > kBacktraceFrames) {
        backtrace.append(tr("\u2026 %1 more frames").arg(frames.size() - kBacktraceFrames));
    }
    const QString filename = tarvo::cutText(exception.property("fileName").toString());

    // Filed under the file that the exception names, so a later exception from the same file
    // replaces the earlier entry. A thrown value without a fileName property gives an empty name
    // and goes under the common key for passed code.
    m_errorsByFile.insert(filename.isEmpty() ? kPassedCode : filename,
            QStringList() << filename << errorText << line);

    QString error;
    if (filename.isEmpty()) {
        error = tr("Uncaught exception at line %1 in passed code: %2").arg(line, errorText);
    } else {
        error = tr("Uncaught exception at line %1 in file %2: %3").arg(line, filename, errorText);
    }
    if (controllerDebugEnabled()) {
        error = QString("%1\nBacktrace:\n%2").arg(error, backtrace.join("\n"));
    }
    scriptErrorDialog(error);
    // Without this the next check would find the same exception again and blame it on unrelated
    // code.
    m_pScriptEngine->clearExceptions();
    return true;
}

// Logs the error and asks for a non-modal warning, so the program goes on while it is open. The
// error text is also the dialog's key. Retry leads through errorDialogButton to the
// resetController signal.
void ControllerEngine::scriptErrorDialog(const QString& detailedError) {
    qWarning() << "ControllerEngine:" << detailedError;
    ErrorDialogHandler* pHandler = ErrorDialogHandler::instance();
    ErrorDialogProperties* pProps = pHandler->newDialogProperties();
    pProps->setType(ErrorDialogHandler::DLG_WARNING);
    pProps->setTitle(tr("Controller script error"));
    pProps->setText(tr("A control you just used is not working properly."));
    pProps->setInfoText("<html>" + tr("The script code needs to be fixed.") + "<p>" +
            tr("For now, you can: Ignore this error for this session but you may experience "
               "erratic behavior.") +
            "<br>" + tr("Try to recover by resetting your controller.") + "</p>" + "</html>");
    pProps->setDetails(detailedError);
    pProps->setKey(detailedError);
    pProps->addButton(QMessageBox::Ignore);
    pProps->addButton(QMessageBox::Retry);
    pProps->addButton(QMessageBox::Close);
    pProps->setDefaultButton(QMessageBox::Close);
    pProps->setEscapeButton(QMessageBox::Close);
    pProps->setModal(false);
    // Connected only when the request was accepted. The unique connection keeps several open
    // dialogs from adding up, so one click on Retry emits resetController once.
    if (pHandler->requestErrorDialog(pProps)) {
        connect(pHandler,
                &ErrorDialogHandler::stdButtonClicked,
                this,
                &ControllerEngine::errorDialogButton,
                Qt::UniqueConnection);
    }
}

void ControllerEngine::errorDialogButton(const QString&, QMessageBox::StandardButton button) {
    disconnect(ErrorDialogHandler::instance(),
            &ErrorDialogHandler::stdButtonClicked,
            this,
            &ControllerEngine::errorDialogButton);
    if (button == QMessageBox::Retry) {
        emit resetController();
    }
}

// Reloads the preset's scripts after a watched file changed. It replaces the whole script engine,
// so globals of the old scripts do not survive, and it waits for a running script because that
// script's engine is about to be dropped.
void ControllerEngine::scriptHasChanged(const QString& path) {
    if (ScriptWatchdog::deferWhileScriptRuns(this, [this, path] { scriptHasChanged(path); })) {
        return;
    }
    qDebug() << "ControllerEngine: Reloading Scripts";
    if (!m_pController) {
        return;
    }
    const ControllerPresetPointer pPreset = m_pController->getPreset();
    // Stops further change signals during the reload; loadScriptFiles connects again when it is
    // done.
    disconnect(&m_scriptFileWatcher,
            &QFileSystemWatcher::fileChanged,
            this,
            &ControllerEngine::scriptHasChanged);
    // Runs before the script engine pointer is cleared, since the shutdown functions are called in
    // the old engine. It also removes the old proxies, so the new scripts start without
    // connections into the old engine.
    gracefulShutdown();
    if (m_pScriptEngine) {
        QScriptEngine* pScriptEngine = m_pScriptEngine;
        m_pScriptEngine = nullptr;
        // Deleted later, from the event loop, while the member already points to the new engine
        // that is built next.
        pScriptEngine->deleteLater();
    }
    initializeScriptEngine();
    const QList<ControllerPreset::ScriptFileInfo> scripts =
            pPreset ? pPreset->scriptFiles() : QList<ControllerPreset::ScriptFileInfo>();
    loadScriptFiles(m_scriptSearchPaths, scripts);
    qDebug() << "Re-initializing scripts";
    initializeScripts(scripts);
}

// The common way to call a script function for MIDI messages, packets and timers. It returns true
// when the function ran and left no uncaught exception. The code and the group go into the
// description used when the call is stopped; with empty code the description falls back on the
// text stored in the function.
bool ControllerEngine::internalExecute(const QScriptValue& thisObject,
        QScriptValue functionObject,
        const QScriptValueList& args,
        const QString& code,
        const QString& group) {
    if (!m_pScriptEngine) {
        qDebug() << "ControllerEngine::execute: No script engine exists!";
        return false;
    }
    // An error value comes from code that could not be evaluated, for example one that
    // wrapCodeInFunction has cached. It is logged as such here rather than as something that is
    // not a function.
    if (functionObject.isError()) {
        qDebug() << "ControllerEngine::internalExecute:" << tarvo::cutText(functionObject.toString());
        return false;
    }
    if (!functionObject.isFunction()) {
        qDebug() << "ControllerEngine::internalExecute:"
                 << tarvo::cutText(functionObject.toString()) << "Not a function";
        return false;
    }
    const QScriptValue result = callScript(functionObject,
            thisObject,
            args,
            ScriptWhat(&ControllerEngine::describeWhat, this, functionObject, code, group));
    // callScript returns an invalid value when the budget refuses the run, so nothing was called
    // in that case.
    if (!result.isValid()) {
        qDebug() << "QScriptValue is not a function or ...";
        return false;
    }
    return !handleUncaughtException();
}

// Runs code given as text, as a timer with a string callback does. The text is evaluated first,
// and if that yields a function, the function is called without arguments. "MyPad.tick" therefore
// evaluates to a function and is called here, while "MyPad.tick()" has already run during the
// evaluation; this returns false then, unless the call itself returned a function.
bool ControllerEngine::internalExecute(const QScriptValue& thisObject, const QString& scriptCode) {
    if (!m_pScriptEngine) {
        return false;
    }
    if (!checkSyntax(scriptCode)) {
        return false;
    }
    const QScriptValue scriptFunction = evaluateScript(scriptCode, QString(), whatOf(scriptCode));
    if (handleUncaughtException()) {
        qDebug() << "Exception evaluating:" << tarvo::cutText(scriptCode);
        return false;
    }
    if (!scriptFunction.isFunction()) {
        return false;
    }
    return internalExecute(thisObject, scriptFunction, QScriptValueList(), scriptCode);
}

// Tests code that comes as text and shows the error dialog when it does not parse. The code is cut
// in the message, as it can be of any length. Nothing is run here.
bool ControllerEngine::checkSyntax(const QString& code) {
    if (!m_pScriptEngine) {
        return false;
    }
    const QScriptSyntaxCheckResult result = QScriptEngine::checkSyntax(code);
    QString kind;
    if (result.state() == QScriptSyntaxCheckResult::Error) {
        kind = "Syntax error";
    } else if (result.state() == QScriptSyntaxCheckResult::Intermediate) {
        kind = "Incomplete code";
    }
    if (kind.isEmpty()) {
        return true;
    }
    scriptErrorDialog(QString("%1: %2 at line %3, column %4 of script code:\n%5\n")
                              .arg(kind,
                                      result.errorMessage(),
                                      QString::number(result.errorLineNumber()),
                                      QString::number(result.errorColumnNumber()),
                                      tarvo::cutText(code)));
    return false;
}

// Calls a mapped function for one MIDI message. The script sees channel, control, value, status
// and group in this order; the time stamp is not passed on. The group is handed over twice, as the
// last argument and for the description of the call.
bool ControllerEngine::execute(QScriptValue function,
        unsigned char channel,
        unsigned char control,
        unsigned char value,
        unsigned char status,
        const QString& group,
        tarvo::Duration) {
    if (!m_pScriptEngine) {
        return false;
    }
    m_pWatchdog->claimMemory();
    QScriptValueList args;
    args << QScriptValue(channel);
    args << QScriptValue(control);
    args << QScriptValue(value);
    args << QScriptValue(status);
    args << QScriptValue(group);
    return internalExecute(m_pScriptEngine->globalObject(), function, args, QString(), group);
}

bool ControllerEngine::execute(QScriptValue function, const QByteArray& data, tarvo::Duration) {
    // The ByteArray class is gone after gracefulShutdown even while the script engine still
    // exists, so both are tested.
    if (!m_pScriptEngine || !m_pByteArrayClass) {
        return false;
    }
    m_pWatchdog->claimMemory();
    QScriptValueList args;
    args << m_pByteArrayClass->createInstance(data);
    // The length is passed next to the bytes, which makes the two arguments that
    // Controller::receive wraps its functions for.
    args << QScriptValue(data.size());
    return internalExecute(m_pScriptEngine->globalObject(), function, args);
}

// Turns code that names or defines a function into a callable function and remembers it. The cache
// is keyed by the code alone, so a given code has to be used with one argument count.
// gracefulShutdown empties the cache, because the functions belong to the script engine that is
// being replaced.
QScriptValue ControllerEngine::wrapCodeInFunction(const QString& code, int argCount) {
    const auto it = m_wrappedFunctions.constFind(code);
    if (it != m_wrappedFunctions.constEnd()) {
        return it.value();
    }
    if (!m_pScriptEngine) {
        return QScriptValue();
    }
    QStringList args;
    for (int i = 1; i <= argCount; ++i) {
        args << QString("arg%1").arg(i);
    }
    const QString argList = args.join(",");
    // For "MyPad.incomingData" and two arguments this gives "(function (arg1,arg2) {
    // (MyPad.incomingData)(arg1,arg2); })". The name is looked up at each call, so a function that
    // a script redefines later is used, and MyPad is "this" inside it. The wrapper returns
    // nothing.
    const QString wrapped =
            "(function (" + argList + ") { (" + code + ")(" + argList + "); })";
    QScriptValue function = evaluateScript(wrapped, QString(), whatOf(code));
    // Reported now, so that the next check does not take this exception for one of other code.
    handleUncaughtException();
    // Names the code when a call of it is stopped.
    function.setData(QScriptValue(code));
    // A failed evaluation is stored too: bad code brings up its dialog once, and later uses fail
    // in internalExecute without evaluating it again.
    m_wrappedFunctions.insert(code, function);
    return function;
}

// The way in for code that is evaluated. The budget run is a named object so that it lasts until
// the return and covers the whole evaluation. When it is refused nothing is evaluated and the
// result is an invalid value, which callers have to expect.
QScriptValue ControllerEngine::evaluateScript(
        const QString& code, const QString& fileName, const ScriptWhat& what) {
    const ScriptBudget::Run run(m_pBudget);
    if (run.refused()) {
        return QScriptValue();
    }
    return m_pWatchdog->evaluate(code, fileName, 1, what);
}

// The counterpart of evaluateScript for calling an existing function, with the same budget run
// around it and the same invalid value on refusal. It does not look at exceptions; that is left to
// the caller.
QScriptValue ControllerEngine::callScript(QScriptValue function,
        const QScriptValue& thisObject,
        const QScriptValueList& args,
        const ScriptWhat& what) {
    const ScriptBudget::Run run(m_pBudget);
    if (run.refused()) {
        return QScriptValue();
    }
    return m_pWatchdog->call(function, thisObject, args, what);
}

// Names the scripts in messages about a stop, by the best name there is: the preset's file, else
// the controller, else a general text.
QString ControllerEngine::scriptOwner() const {
    const ControllerPresetPointer pPreset =
            m_pController ? m_pController->getPreset() : ControllerPresetPointer();
    if (pPreset && !pPreset->filePath().isEmpty()) {
        return tr("the preset %1").arg(pPreset->filePath());
    }
    if (m_pController) {
        return tr("the preset of %1").arg(m_pController->getName());
    }
    return tr("the preset");
}

// Puts the controller's name before the description, so that messages can be told apart when
// several controllers run scripts.
QString ControllerEngine::describe(const QString& what) const {
    // The code comes from the preset: its description is cut.
    const QString controller = m_pController ? m_pController->getName() : QString();
    const QString code = tarvo::cutText(what);
    return controller.isEmpty() ? code : QStringLiteral("%1: %2").arg(controller, code);
}

// Describes code by its text alone, without a function or a group, for evaluations and for calls
// made by name.
ScriptWhat ControllerEngine::whatOf(const QString& text) const {
    return ScriptWhat(&ControllerEngine::describeWhat, this, QScriptValue(), text);
}

// static
QString ControllerEngine::describeWhat(const ScriptWhat& what) {
    // The owner is the engine that made the description, passed as an untyped pointer, so this
    // function must be used only with objects that whatOf or internalExecute built. For the text
    // "MyPad.play", the detail "[Channel1]" and a controller named "Pad" the result is "Pad:
    // MyPad.play for [Channel1]". An empty text, as MIDI calls have, is replaced by the code kept
    // in the function.
    const auto* pEngine = static_cast<const ControllerEngine*>(what.owner());
    const QString code = what.text().isEmpty() ? codeOf(what.function()) : what.text();
    return pEngine->describe(
            what.detail().isEmpty() ? code : QStringLiteral("%1 for %2").arg(code, what.detail()));
}

// static
QString ControllerEngine::codeOf(const QScriptValue& function) {
    // wrapCodeInFunction stores the code as the function's data. A function that a script passed
    // in itself has no such text and gets the general name.
    const QScriptValue code = function.data();
    return code.isString() ? code.toString() : kPassedCode;
}

// Reacts to the watchdog's stop. The script timers end first so that they do not call into the
// stopped scripts, then the user is told, and the signal at the end lets the controller close
// itself. The message is the dialog's key as well as its details.
void ControllerEngine::scriptStopped(const QString& message) {
    stopAllTimers();
    ErrorDialogHandler* pHandler = ErrorDialogHandler::instance();
    ErrorDialogProperties* pProps = pHandler->newDialogProperties();
    pProps->setType(ErrorDialogHandler::DLG_WARNING);
    pProps->setTitle(tr("Controller script stopped"));
    pProps->setText(tr("A script of the controller's preset was stopped; the controller is "
                       "disabled."));
    pProps->setInfoText(tr("The script code needs to be fixed. Enable the controller again in "
                           "the preferences to retry."));
    pProps->setDetails(message);
    pProps->setKey(message);
    pProps->setModal(false);
    pHandler->requestErrorDialog(pProps);
    emit scriptsStopped(message);
}

// Finds the "this" of the script function that called into the engine. The current context is that
// of the native call itself, so the script function is one level up. It has to be asked during
// that call, as the contexts are gone afterwards; makeConnection and beginTimer therefore store
// the result for later.
QScriptValue ControllerEngine::callerThisObject() {
    if (!m_pScriptEngine) {
        return QScriptValue();
    }
    QScriptContext* pContext = m_pScriptEngine->currentContext();
    if (!pContext || !pContext->parentContext()) {
        return QScriptValue();
    }
    return pContext->parentContext()->thisObject();
}

// Control API

ControlObjectScript* ControllerEngine::getControlObjectScript(
        const QString& group, const QString& name) {
    // Returns the cached proxy for a control or creates one. A control that does not exist gives
    // null and is not cached, so a later call finds it once it has been created. The cache owns
    // the proxies, and callers must not keep the pointer past gracefulShutdown.
    const ConfigKey key(group, name);
    const auto it = m_scriptControls.constFind(key);
    if (it != m_scriptControls.constEnd()) {
        return it.value();
    }
    auto* pControl = new ControlObjectScript(key, this);
    if (!pControl->valid()) {
        delete pControl;
        return nullptr;
    }
    m_scriptControls.insert(key, pControl);
    return pControl;
}

namespace {

void warnUnknownControl(const QString& group, const QString& name) {
    qWarning() << "ControllerEngine: Unknown control" << group << name << ", returning 0.0";
}

void warnNaN(const QString& group, const QString& name) {
    qWarning() << "ControllerEngine: script setting [" << group << "," << name
               << "] to NotANumber, ignoring.";
}

} // namespace

// Reading methods go through here: an unknown control is logged, and they answer 0.0 for the null
// that comes back.
ControlObjectScript* ControllerEngine::controlToRead(const QString& group, const QString& name) {
    ControlObjectScript* pControl = getControlObjectScript(group, name);
    if (!pControl) {
        warnUnknownControl(group, name);
    }
    return pControl;
}

// Decides whether a script may set a control now, and returns null when the set is to be dropped.
// That is the case for NaN, for an unknown control and for a value that soft takeover holds back.
// NaN is turned away first, so it does not reach the soft takeover state.
ControlObjectScript* ControllerEngine::controlToSet(
        const QString& group, const QString& name, double number, bool isParameter) {
    if (std::isnan(number)) {
        warnNaN(group, name);
        return nullptr;
    }
    ControlObjectScript* pControl = getControlObjectScript(group, name);
    if (!pControl) {
        return nullptr;
    }
    // Soft takeover keeps its state by the control object, not by the script's proxy, so the
    // object is looked up as well.
    ControlObject* pOwner = ControlObject::getControl(ConfigKey(group, name));
    if (!pOwner) {
        return nullptr;
    }
    // Soft takeover compares parameters, so a plain value is converted first; setParameter already
    // has one.
    const double parameter = isParameter ? number : pControl->getParameterForValue(number);
    if (m_softTakeover.ignore(pOwner, parameter)) {
        return nullptr;
    }
    return pControl;
}

double ControllerEngine::getValue(QString group, QString name) {
    ControlObjectScript* pControl = controlToRead(group, name);
    return pControl ? pControl->get() : 0.0;
}

// The conversion to a parameter is for the soft takeover test alone; what is written is the
// script's own value.
void ControllerEngine::setValue(QString group, QString name, double newValue) {
    if (ControlObjectScript* pControl = controlToSet(group, name, newValue, false)) {
        pControl->setByScript(newValue);
    }
}

double ControllerEngine::getParameter(QString group, QString name) {
    ControlObjectScript* pControl = controlToRead(group, name);
    return pControl ? pControl->getParameter() : 0.0;
}

void ControllerEngine::setParameter(QString group, QString name, double newParameter) {
    if (ControlObjectScript* pControl = controlToSet(group, name, newParameter, true)) {
        pControl->setParameterByScript(newParameter);
    }
}

double ControllerEngine::getParameterForValue(QString group, QString name, double value) {
    if (std::isnan(value)) {
        warnNaN(group, name);
        return 0.0;
    }
    ControlObjectScript* pControl = controlToRead(group, name);
    return pControl ? pControl->getParameterForValue(value) : 0.0;
}

// Goes past controlToSet, so soft takeover does not hold a reset back.
void ControllerEngine::reset(QString group, QString name) {
    if (ControlObjectScript* pControl = getControlObjectScript(group, name)) {
        pControl->resetByScript();
    }
}

double ControllerEngine::getDefaultValue(QString group, QString name) {
    ControlObjectScript* pControl = controlToRead(group, name);
    return pControl ? pControl->getDefault() : 0.0;
}

double ControllerEngine::getDefaultParameter(QString group, QString name) {
    ControlObjectScript* pControl = controlToRead(group, name);
    // The default is kept as a value and has to be converted to the parameter that scripts expect
    // here.
    return pControl ? pControl->getParameterForValue(pControl->getDefault()) : 0.0;
}

// Announces the present value again without changing it, so that connected callbacks run, for
// example to light a controller's lamps at the start.
void ControllerEngine::trigger(QString group, QString name) {
    if (ControlObjectScript* pControl = getControlObjectScript(group, name)) {
        pControl->emitValueChanged();
    }
}

void ControllerEngine::log(QString message) {
    controllerDebug(message);
}

// Turns soft takeover on or off for one control. An unknown control is ignored without a message.
// While it is on, setValue and setParameter ask it before they write.
void ControllerEngine::softTakeover(QString group, QString name, bool set) {
    ControlObject* pOwner = ControlObject::getControl(ConfigKey(group, name));
    if (!pOwner) {
        return;
    }
    if (set) {
        m_softTakeover.enable(pOwner);
    } else {
        m_softTakeover.disable(pOwner);
    }
}

void ControllerEngine::softTakeoverIgnoreNextValue(QString group, QString name) {
    if (ControlObject* pOwner = ControlObject::getControl(ConfigKey(group, name))) {
        m_softTakeover.ignoreNext(pOwner);
    }
}

// Connections

QScriptValue ControllerEngine::makeConnection(QString group, QString name, QScriptValue callback) {
    // Binds a callback to a control and returns an object through which the script can disconnect
    // or trigger it. An unknown control, a callback that is no function or a refused connection
    // gives an invalid value instead.
    if (!m_pScriptEngine) {
        qWarning() << "Tried to connect script callback, but there is no script engine!";
        return QScriptValue();
    }
    ControlObjectScript* pControl = getControlObjectScript(group, name);
    if (!pControl) {
        qWarning() << "ControllerEngine: script tried to connect to ControlObject (" + group +
                        ", " + name + ") which is non-existent, ignoring.";
        return QScriptValue();
    }
    if (!callback.isFunction()) {
        qWarning() << "Tried to connect (" + group + ", " + name + ")"
                   << "to an invalid callback, ignoring.";
        return QScriptValue();
    }
    ScriptConnection conn;
    conn.key = ConfigKey(group, name);
    conn.engine = this;
    conn.callback = callback;
    // Read now, while the script's call is on the stack; the callback later runs with this object
    // as its "this".
    conn.thisObject = callerThisObject();
    // A new id makes each call a connection of its own, even for the same control and the same
    // callback, and it is what removal goes by.
    conn.id = QUuid::createUuid();
    if (!pControl->addScriptConnection(conn)) {
        return QScriptValue();
    }
    // The script engine owns the wrapper and may collect it once no script refers to it.
    return newScriptObject(
            new ScriptConnectionInvokableWrapper(conn), QScriptEngine::ScriptOwnership);
}

QScriptValue ControllerEngine::connectControl(
        QString group, QString name, QScriptValue passedCallback, bool disconnect) {
    // Connects, disconnects or does either by a string, depending on the kind of callback. A
    // function is connected directly. A string is evaluated to a function first. A connection
    // object is disconnected, whatever the flag says. The result is a connection object, true
    // after a disconnect by function or string, false on a failure or for an object, or an invalid
    // value for an unknown control.
    if (passedCallback.isFunction() && !disconnect) {
        return makeConnection(group, name, passedCallback);
    }
    QScriptValue function = passedCallback.isFunction() ? passedCallback : QScriptValue();

    ControlObjectScript* pControl = getControlObjectScript(group, name);
    if (!pControl) {
        if (disconnect) {
            qWarning() << "ControllerEngine: script tried to disconnect from ControlObject (" +
                            group + ", " + name + ") which is non-existent, ignoring.";
        } else {
            qWarning() << "ControllerEngine: script tried to connect to ControlObject (" + group +
                            ", " + name + ") which is non-existent, ignoring.";
        }
        return QScriptValue();
    }

    if (passedCallback.isString()) {
        if (!m_pScriptEngine) {
            qWarning() << "Tried to connect script callback, but there is no script engine!";
            return QScriptValue(false);
        }
        const QString code = passedCallback.toString();
        function = evaluateScript(code, QString(), whatOf(code));
        // handleUncaughtException stands first so that a pending exception is reported and cleared
        // whatever the evaluation returned.
        if (handleUncaughtException() || !function.isFunction()) {
            qWarning() << "Could not evaluate callback function:" << code;
            return QScriptValue(false);
        }
        // By string a control gets one connection at most: if it has one already, the first is
        // returned and the new callback is not connected. Functions passed directly are not
        // limited in this way.
        if (pControl->countConnections() > 0 && !disconnect) {
            const ScriptConnection existing = pControl->firstConnection();
            qWarning() << "Tried to make duplicate connection between (" + group + ", " + name +
                            ") and " + code +
                            " but this is not allowed when passing a callback as a string. " +
                            "If you actually want to create duplicate connections, " +
                            "use engine.makeConnection. Returning reference to connection " +
                            existing.idText();
            return newScriptObject(
                    new ScriptConnectionInvokableWrapper(existing), QScriptEngine::ScriptOwnership);
        }
    } else if (passedCallback.isQObject()) {
        qWarning() << "QObject passed to engine.connectControl. Assuming it is"
                   << "a connection object to disconnect and returning false.";
        auto* pWrapper = qobject_cast<ScriptConnectionInvokableWrapper*>(passedCallback.toQObject());
        // Another kind of object makes the cast return null and is left alone; the answer is false
        // in both cases.
        if (pWrapper) {
            pWrapper->disconnect();
        }
        return QScriptValue(false);
    }

    if (!disconnect) {
        // A callback that is neither a function, a string nor an object arrives here as an invalid
        // value, which makeConnection turns away with a warning.
        return makeConnection(group, name, function);
    }
    pControl->removeConnectionsToFunction(function);
    return QScriptValue(true);
}

// Runs this one callback with the control's present value. Other connections of the same control
// are not called, unlike with trigger.
void ControllerEngine::triggerConnectionOnce(const ScriptConnection& conn) {
    if (!m_pScriptEngine) {
        return;
    }
    ControlObjectScript* pControl = getControlObjectScript(conn.key.group, conn.key.item);
    if (pControl) {
        conn.executeCallback(pControl->get());
    }
}

void ScriptConnectionInvokableWrapper::disconnect() {
    ControllerEngine* pEngine = m_connection.engine;
    // A script may still hold its connection object after the engine has dropped its script
    // engine, when there is nothing left to disconnect from.
    if (!pEngine || !pEngine->hasScriptEngine()) {
        return;
    }
    ControlObjectScript* pControl =
            pEngine->getControlObjectScript(m_connection.key.group, m_connection.key.item);
    if (pControl) {
        pControl->removeScriptConnection(m_connection);
    }
}

void ScriptConnectionInvokableWrapper::trigger() {
    if (m_connection.engine) {
        m_connection.engine->triggerConnectionOnce(m_connection);
    }
}

// Timers

int ControllerEngine::beginTimer(int interval, QScriptValue timerCallback, bool oneShot) {
    // Starts a timer for a script and returns its id, or 0 when none was started. The callback may
    // be a function or code as a string, which is evaluated when the timer fires. The timer counts
    // against the limit until it is stopped or, if it is a one-shot timer, has fired.
    if (!timerCallback.isString() && !timerCallback.isFunction()) {
        qWarning() << "Invalid timer callback provided to beginTimer."
                   << "Valid callbacks are strings and functions.";
        return 0;
    }
    if (interval < kMinimumTimerIntervalMillis) {
        qWarning() << "Timer request for" << interval
                   << "ms is too short. Setting to the minimum of 20ms.";
        interval = kMinimumTimerIntervalMillis;
    }
    // With a limit of 3, a fourth request while three timers are pending stops the scripts
    // altogether instead of just failing, so a script that starts timers in a loop ends here.
    if (m_scriptTimers.size() >= m_limits.maxTimers) {
        m_pBudget->stop(tr("after the scripts of %1 started more than %2 timers that run at once")
                                .arg(scriptOwner(), QString::number(m_limits.maxTimers)));
        return 0;
    }
    const int timerId = startTimer(interval, Qt::CoarseTimer);
    if (timerId == 0) {
        // Nothing is stored under an id that no timer has.
        qWarning() << "Script timer could not be created";
        return 0;
    }
    ScriptTimer timer;
    timer.callback = timerCallback;
    // Taken during the script's call, like the callback itself, so that the timer later runs with
    // the "this" it was started with.
    timer.thisObject = callerThisObject();
    timer.oneShot = oneShot;
    m_scriptTimers.insert(timerId, timer);
    if (oneShot) {
        controllerDebug("Starting one-shot timer:" << timerId);
    } else {
        controllerDebug("Starting timer:" << timerId);
    }
    return timerId;
}

// Ends the Qt timer and forgets its callback together, so the map holds just timers that run. An
// id of another engine or of a scratch timer is not in this map and is refused, which keeps
// scripts from ending a ramp by its id.
void ControllerEngine::stopTimer(int timerId) {
    if (!m_scriptTimers.contains(timerId)) {
        qWarning() << "Killing timer" << timerId << ": That timer does not exist!";
        return;
    }
    controllerDebug("Killing timer:" << timerId);
    killTimer(timerId);
    m_scriptTimers.remove(timerId);
}

void ControllerEngine::stopAllTimers() {
    // Works on a copy of the ids, because stopTimer removes entries from the map during the loop.
    const QList<int> ids = m_scriptTimers.keys();
    for (int id : ids) {
        stopTimer(id);
    }
}

void ControllerEngine::timerEvent(QTimerEvent* pEvent) {
    fireTimer(pEvent->timerId());
}

// Sorts a due timer into a scratch step or a script callback. While a script runs neither is done:
// a scratch timer misses this step, and the movement it would have read stays in the accumulator
// for the next one.
void ControllerEngine::fireTimer(int timerId) {
    // A timer due while a script runs fires after it, not inside it: a
    // one-shot timer then, a repeating one at its next tick.
    if (ScriptWatchdog::isScriptRunning()) {
        const auto it = m_scriptTimers.constFind(timerId);
        if (it != m_scriptTimers.constEnd() && it->oneShot) {
            // A copy, since stopTimer deletes the entry that the iterator points to. runTimer then
            // puts the callback off until the running script has ended.
            const ScriptTimer timer = it.value();
            stopTimer(timerId);
            runTimer(timer);
        }
        return;
    }
    if (m_scratchTimerDecks.contains(timerId)) {
        scratchProcess(timerId);
        return;
    }
    const auto it = m_scriptTimers.constFind(timerId);
    if (it == m_scriptTimers.constEnd()) {
        qWarning() << "Timer" << timerId << "fired but there's no function mapped to it!";
        return;
    }
    const ScriptTimer timer = it.value();
    if (timer.oneShot) {
        // Stopped before the callback runs, so it cannot fire a second time and no longer counts
        // when the callback starts a new timer.
        stopTimer(timerId);
    }
    runTimer(timer);
}

// Runs a stored callback, later if a script is running now. The timer is captured by value, so the
// deferred call does not need the entry in the map, which a one-shot timer has already lost. A
// string callback is evaluated anew each time it runs.
void ControllerEngine::runTimer(const ScriptTimer& timer) {
    if (ScriptWatchdog::deferWhileScriptRuns(this, [this, timer] { runTimer(timer); })) {
        return;
    }
    if (timer.callback.isString()) {
        internalExecute(timer.thisObject, timer.callback.toString());
    } else if (timer.callback.isFunction()) {
        internalExecute(timer.thisObject, timer.callback, QScriptValueList());
    }
}

// Scratching

void ControllerEngine::setControlIfExists(const QString& group, const QString& name, double value) {
    // Sets a control and does nothing if it is missing. It does not pass through soft takeover, so
    // the engine's own scratch and play changes are not held back.
    if (ControlObjectScript* pControl = getControlObjectScript(group, name)) {
        pControl->setByScript(value);
    }
}

// Ends the scratch timer of a deck if it has one. The map goes from timer to deck, hence the
// search; the return after the erase matters, as the iterator is no longer valid.
void ControllerEngine::stopScratchTimer(int deck) {
    for (auto it = m_scratchTimerDecks.begin(); it != m_scratchTimerDecks.end(); ++it) {
        if (it.value() == deck) {
            killTimer(it.key());
            m_scratchTimerDecks.erase(it);
            return;
        }
    }
}

// Registers the new timer under its id, by which fireTimer recognises it. Callers stop the deck's
// earlier timer first, or two timers would advance the same filter.
void ControllerEngine::startScratchTimer(int deck) {
    const int timerId = startTimer(kScratchTimerMillis, Qt::CoarseTimer);
    if (timerId != 0) {
        m_scratchTimerDecks.insert(timerId, deck);
    }
}

void ControllerEngine::startRamp(int deck, double startRate, double factor) {
    // Factors above 1 are compressed.
    const double f = factor > 1.0 ? (factor - 1.0) * 0.1 + 1.0 : factor;
    m_scratchFilters[deck].init(kAlphaBetaDt, startRate, kDefaultAlpha, f * kDefaultBeta);
    m_ramping[deck] = true;
}

// Hands a deck's speed to the script's wheel: it works out how much time one wheel tick stands
// for, resets the deck's ramp state, starts the filter and the timer, and switches the deck to
// scratching. From then on scratchTick collects movement and scratchProcess turns it into a rate
// until scratchDisable has run its course.
void ControllerEngine::scratchEnable(
        int deck, int intervalsPerRev, double rpm, double alpha, double beta, bool ramp) {
    if (!isValidDeck(deck)) {
        qWarning() << "scratchEnable: deck" << deck << "is out of range. Ignoring request.";
        return;
    }
    if (m_secondsPerTick[deck] != 0.0) {
        stopScratchTimer(deck);
    }
    // 128 intervals at 33 1/3 rpm make about 71.1 ticks a second, so one tick stands for about
    // 0.0141 seconds. A wheel turned at that speed then yields one second of movement per second,
    // a rate of 1.
    const double ticksPerSecond = intervalsPerRev * rpm * kTicksPerSecondFactor;
    if (ticksPerSecond == 0.0) {
        qWarning() << "Invalid rpm or intervalsPerRev supplied to scratchEnable. Ignoring request.";
        return;
    }
    m_secondsPerTick[deck] = 1.0 / ticksPerSecond;
    m_tickAccumulator[deck] = 0;
    m_ramping[deck] = false;
    m_rampScale[deck] = kRampScale;
    m_braking[deck] = false;

    const QString group = PlayerManager::deckGroupName(deck - 1);
    double startRate = 0.0;
    // Chooses the rate at which the filter starts, so the speed does not jump: the present scratch
    // rate if the deck is already being scratched, else its playing rate, or 0 when it stands
    // still. Without ramp the start is 0 too.
    if (ramp) {
        ControlObjectScript* pEnable = getControlObjectScript(group, "scratch2_enable");
        if (pEnable && pEnable->get() == 1.0) {
            if (ControlObjectScript* pScratch = getControlObjectScript(group, "scratch2")) {
                startRate = pScratch->get();
            }
        } else if (isDeckPlaying(group)) {
            startRate = deckPlaybackRate(group);
        }
    }
    // Both have to be given; if one of them is 0, both defaults are used.
    if (alpha != 0.0 && beta != 0.0) {
        m_scratchFilters[deck].init(kAlphaBetaDt, startRate, alpha, beta);
    } else {
        m_scratchFilters[deck].init(kAlphaBetaDt, startRate, kDefaultAlpha, kDefaultBeta);
    }
    startScratchTimer(deck);
    setControlIfExists(group, "scratch2_enable", 1);
}

// Adds to the movement since the last timer step, as several wheel messages can arrive in between;
// a negative interval turns backwards. The time is noted so that a ramp waits while the wheel
// still moves.
void ControllerEngine::scratchTick(int deck, int interval) {
    if (!isValidDeck(deck)) {
        qWarning() << "scratchTick: deck" << deck << "is out of range. Ignoring request.";
        return;
    }
    m_lastTickTime[deck] = tarvo::Time::elapsed();
    m_tickAccumulator[deck] += interval;
}

// Starts the end of scratching rather than finishing it: scratchProcess brings the rate to the
// target and then removes the timer. Without ramp the deck is released at once and the filter runs
// down to 0 in the background. With ramp the deck stays under control until it reaches its playing
// rate, or 0 if it is not playing.
void ControllerEngine::scratchDisable(int deck, bool ramp) {
    if (!isValidDeck(deck)) {
        qWarning() << "scratchDisable: deck" << deck << "is out of range. Ignoring request.";
        return;
    }
    const QString group = PlayerManager::deckGroupName(deck - 1);
    m_rampTarget[deck] = 0.0;
    if (!ramp) {
        setControlIfExists(group, "scratch2_enable", 0);
    } else if (isDeckPlaying(group)) {
        m_rampTarget[deck] = deckPlaybackRate(group);
    }
    // The ramp's wait counts from now, and a further scratchTick moves it on, so a wheel that is
    // still spinning delays the ramp.
    m_lastTickTime[deck] = tarvo::Time::elapsed();
    m_ramping[deck] = true;
}

bool ControllerEngine::isScratching(int deck) {
    if (!isValidDeck(deck)) {
        qWarning() << "isScratching: deck" << deck << "is out of range.";
        return false;
    }
    // Reads the control, not the engine's own state, so a running brake, spinback or soft start
    // counts as scratching too.
    return getValue(PlayerManager::deckGroupName(deck - 1), "scratch2_enable") > 0;
}

// One step of the scratch filter for the deck of this timer: chooses the movement, feeds it to the
// filter, writes the new rate to the deck, and tidies up when a ramp has reached its target.
void ControllerEngine::scratchProcess(int timerId) {
    const int deck = m_scratchTimerDecks.value(timerId, -1);
    if (!isValidDeck(deck)) {
        return;
    }
    const QString group = PlayerManager::deckGroupName(deck - 1);
    ScratchFilter& filter = m_scratchFilters[deck];
    // Kept to see below whether this step passed the target.
    const double oldRate = filter.v;

    double input;
    // While ramping, the target takes the place of the wheel once the wheel has been quiet for 1
    // ms: a target rate of 1.0 times 0.001 is the distance covered in one step of 1 ms. A soft
    // start uses its target without that wait. Otherwise the ticks collected since the last step
    // count.
    if (m_ramping[deck] && !m_softStarting[deck] &&
            (tarvo::Time::elapsed() - m_lastTickTime[deck]).toIntegerNanos() >= kRampWaitNanos) {
        input = m_rampScale[deck] * m_rampTarget[deck];
    } else if (m_softStarting[deck]) {
        input = m_rampTarget[deck] * kSoftStartInputFactor;
    } else {
        input = m_tickAccumulator[deck] * m_secondsPerTick[deck];
    }
    filter.observation(input);
    const double newRate = filter.v;

    ControlObjectScript* pScratch = getControlObjectScript(group, "scratch2");
    if (!pScratch) {
        return;
    }
    pScratch->set(newRate);
    // Cleared after the ticks have been used, so the next step sees new movement alone.
    m_tickAccumulator[deck] = 0;

    const double target = m_rampTarget[deck];
    // The filter approaches its target gradually and may not hit it exactly, so a small distance
    // counts as arrived.
    bool done = m_ramping[deck] && std::fabs(target - newRate) <= kStopTolerance;
    if (!done && (m_braking[deck] || m_softStarting[deck])) {
        // A step can jump over the target without landing near it: a brake going from 0.02 to
        // 0.005 passes 0.01, and a spinback coming up from a negative rate passes it from below.
        // Brakes and soft starts also end when the deck has stopped playing.
        const bool crossed = (oldRate > target && target > newRate) ||
                (oldRate < target && target < newRate);
        done = crossed || !isDeckPlaying(group);
    }
    if (!done) {
        return;
    }
    m_ramping[deck] = false;
    // The deck is halted and play switched off before scratching is released below; the other way
    // round it would run on at its playing speed for a moment. After a soft start play stays on
    // and the deck carries on by itself.
    if (m_braking[deck]) {
        pScratch->set(0.0);
        setControlIfExists(group, "play", 0.0);
    }
    if (ControlObjectScript* pEnable = getControlObjectScript(group, "scratch2_enable")) {
        pEnable->set(0.0);
        // The ramp is over: the timer is ended here by its id, and the deck's state is cleared for
        // the next scratch, brake or soft start.
        killTimer(timerId);
        m_scratchTimerDecks.remove(timerId);
        m_secondsPerTick[deck] = 0.0;
        m_braking[deck] = false;
        m_softStarting[deck] = false;
    }
}

// Brake and spinback share this ramp. It takes over the deck by scratching and lets the rate run
// to just above 0, where scratchProcess stops the deck. Deactivating releases the deck at once and
// leaves play as it is. The deck must have been checked, as it indexes the arrays here.
void ControllerEngine::startBraking(int deck, bool activate, double factor, double rate) {
    stopScratchTimer(deck);
    const QString group = PlayerManager::deckGroupName(deck - 1);
    setControlIfExists(group, "scratch2_enable", activate ? 1.0 : 0.0);
    m_braking[deck] = activate;
    if (!activate) {
        return;
    }
    // A rate of 1.0 stands for the deck's own playing rate, which includes pitch and direction;
    // another rate is used as given, a negative one starting backwards.
    double startRate = rate == 1.0 ? deckPlaybackRate(group) : rate;
    m_rampTarget[deck] = kBrakeRampTarget;
    // A brake during a soft start goes on from the speed reached so far, so there is no jump, and
    // clears the flag so that the two do not steer the same filter.
    if (m_softStarting[deck]) {
        m_softStarting[deck] = false;
        startRate = m_scratchFilters[deck].v;
    }
    startScratchTimer(deck);
    setControlIfExists(group, "scratch2", startRate);
    startRamp(deck, startRate, factor);
}

void ControllerEngine::brake(int deck, bool activate, double factor, double rate) {
    if (!isValidDeck(deck)) {
        qWarning() << "brake: deck" << deck << "is out of range. Ignoring request.";
        return;
    }
    startBraking(deck, activate, factor, rate);
}

void ControllerEngine::spinback(int deck, bool activate, double factor, double rate) {
    if (!isValidDeck(deck)) {
        qWarning() << "spinback: deck" << deck << "is out of range. Ignoring request.";
        return;
    }
    // The same ramp as a brake; the backward spin comes from the rate that is passed.
    startBraking(deck, activate, factor, rate);
}

// The reverse of a brake: play is switched on while scratching holds the deck at the start rate,
// and the ramp then raises it to the playing rate. Deactivating releases the deck at once to its
// normal speed.
void ControllerEngine::softStart(int deck, bool activate, double factor) {
    if (!isValidDeck(deck)) {
        qWarning() << "softStart: deck" << deck << "is out of range. Ignoring request.";
        return;
    }
    stopScratchTimer(deck);
    const QString group = PlayerManager::deckGroupName(deck - 1);
    setControlIfExists(group, "scratch2_enable", activate ? 1.0 : 0.0);
    m_softStarting[deck] = activate;
    if (!activate) {
        return;
    }
    double startRate = 0.0;
    m_rampTarget[deck] = deckPlaybackRate(group);
    // Takes over from a running brake at the speed it has reached; otherwise the start is from a
    // standstill.
    if (m_braking[deck]) {
        m_braking[deck] = false;
        startRate = m_scratchFilters[deck].v;
    }
    startScratchTimer(deck);
    // Comes after scratch2_enable was set above, so the deck does not first start off at full
    // speed.
    setControlIfExists(group, "play", 1.0);
    setControlIfExists(group, "scratch2", startRate);
    startRamp(deck, startRate, factor);
}

// Works out the speed the deck has without scratching, with 1.0 as normal. A rate of 0.5, a
// direction of 1 and a range of 0.08 give 0.5 * 1 * 0.08 + 1 = 1.04, or -1.04 in reverse. Without
// a rate control the result is 1.0, as the missing rate counts as 0.
double ControllerEngine::deckPlaybackRate(const QString& group) {
    double rate = 0.0;
    if (ControlObjectScript* pRate = getControlObjectScript(group, "rate")) {
        rate = pRate->get();
    }
    if (ControlObjectScript* pRateDir = getControlObjectScript(group, "rate_dir")) {
        rate *= pRateDir->get();
    }
    if (ControlObjectScript* pRateRange = getControlObjectScript(group, "rateRange")) {
        rate *= pRateRange->get();
    }
    rate += 1.0;
    ControlObjectScript* pReverse = getControlObjectScript(group, "reverse");
    if (pReverse && pReverse->get() == 1.0) {
        rate = -rate;
    }
    return rate;
}

// A missing play control counts as not playing and brings up the error dialog. Ramps rely on this
// answer to end when the deck is stopped by other means.
bool ControllerEngine::isDeckPlaying(const QString& group) {
    ControlObjectScript* pPlay = getControlObjectScript(group, "play");
    if (!pPlay) {
        scriptErrorDialog("Could not getControlObjectScript()");
        return false;
    }
    return pPlay->get() > 0.0;
}
