/*
 * Runs the part of a controller that does not depend on its transport: it creates and ends the
 * script engine, loads the preset's scripts into it and passes packets between device and scripts.
 * startEngine has to come before applyPreset, which fails without an engine, and before receive,
 * which drops packets without one. Work that arrives while a script runs is put off and then
 * starts again at the top of its method, so the state is checked anew.
 */
#include "controllers/controller.h"

#include <QUrl>
#include <QtDebug>

#include "controllers/controllerengine.h"
#include "controllers/controllerscriptapi.h"
#include "script/scriptwatchdog.h"
#include "util/controllerdebug.h"
#include "util/cuttext.h"
#include "util/screensaverhelper.h"

Controller::Controller()
        : m_pEngine(nullptr),
          m_isOutputDevice(false),
          m_isInputDevice(false),
          m_isOpen(false),
          m_isLearning(false) {
    m_userActivityTimer.start();
}

Controller::~Controller() = default;

QString Controller::getDeviceIdentity() const {
    if (!m_identity.isEmpty()) {
        return m_identity;
    }
    return makeDeviceIdentity({QStringLiteral("name"), m_name});
}

// static
QString Controller::makeDeviceIdentity(const QStringList& parts) {
    // Encoding the parts first keeps the joining colon unambiguous: the parts "name" and "A:B 1"
    // become "name:A%3AB%201".
    QStringList encoded;
    for (const QString& part : parts) {
        encoded.append(QString::fromLatin1(QUrl::toPercentEncoding(part)));
    }
    return encoded.join(QLatin1Char(':'));
}

void Controller::startEngine() {
    controllerDebug("  Starting engine");
    if (m_pEngine) {
        qWarning() << "Controller: Engine already exists! Restarting:";
        stopEngine();
    }
    m_pEngine = new ControllerEngine(this, m_scriptLimits);
    // Queued: the engine is still inside the stopped script's call.
    connect(m_pEngine,
            &ControllerEngine::scriptsStopped,
            this,
            &Controller::slotScriptsStopped,
            Qt::QueuedConnection);
}

// Closing stops the engine, which must not happen under a running script. isOpen() is read after
// the wait, since the controller may have been closed in the meantime.
void Controller::slotScriptsStopped() {
    if (ScriptWatchdog::deferWhileScriptRuns(this, [this] { slotScriptsStopped(); })) {
        return;
    }
    if (isOpen()) {
        qWarning() << "Controller" << m_name << "disabled: a script of its preset was stopped";
        close();
    }
}

void Controller::stopEngine() {
    controllerDebug("  Shutting down engine");
    if (!m_pEngine) {
        qWarning() << "Controller::stopEngine(): No engine exists!";
        return;
    }
    // Must come before the delete, as it still calls the scripts' shutdown functions.
    m_pEngine->gracefulShutdown();
    delete m_pEngine;
    m_pEngine = nullptr;
}

// A preset without scripts counts as applied. The init functions run even when a file failed to
// load, so the other files of the preset still start; the result tells of the loading alone.
bool Controller::applyPreset(QList<QString> scriptPaths, bool initializeScripts) {
    qDebug() << "Applying controller preset...";
    const ControllerPreset* pPreset = preset();
    if (!m_pEngine) {
        qWarning() << "Controller::applyPreset(): No engine exists!";
        return false;
    }
    const QList<ControllerPreset::ScriptFileInfo> scripts =
            pPreset ? pPreset->scriptFiles() : QList<ControllerPreset::ScriptFileInfo>();
    if (scripts.isEmpty()) {
        qWarning() << "No script functions available! Did the XML file(s) load "
                      "successfully? See above for any errors.";
        return true;
    }
    const bool success = m_pEngine->loadScriptFiles(scriptPaths, scripts);
    if (initializeScripts) {
        m_pEngine->initializeScripts(scripts);
    }
    return success;
}

void Controller::startLearning() {
    qDebug() << m_name << "started learning";
    m_isLearning = true;
}

void Controller::stopLearning() {
    m_isLearning = false;
}

QObject* Controller::createScriptApi(QObject* pParent) {
    return new ControllerScriptApi(this, pParent);
}

void Controller::send(QList<int> data, unsigned int) {
    QByteArray bytes(data.size(), '\0');
    for (int i = 0; i < data.size(); ++i) {
        // Keeps the low byte: 300 is sent as 44 and -1 as 255.
        bytes[i] = static_cast<char>(data.at(i) & 0xFF);
    }
    send(bytes);
}

void Controller::signalUserActivity() {
    // The timer starts in the constructor, so activity within the first second is not reported.
    if (m_userActivityTimer.elapsed() > 1000) {
        tarvo::ScreenSaverHelper::triggerUserActivity();
        m_userActivityTimer.start();
    }
}

QString Controller::formatPacketForDebug(const QByteArray& data, tarvo::Duration timestamp) const {
    QString text = QStringLiteral("%1: t:%2, %3 bytes:\n")
                           .arg(m_name, timestamp.formatMillisWithUnit())
                           .arg(data.size());
    for (int i = 0; i < data.size(); ++i) {
        QString spacer = QStringLiteral(" ");
        // Tested before the group of four because 16 is a multiple of 4 too: byte 16 ends the
        // line, bytes 4, 8 and 12 get the wider gap.
        if ((i + 1) % 16 == 0) {
            spacer = QStringLiteral("\n");
        } else if ((i + 1) % 4 == 0) {
            spacer = QStringLiteral("  ");
        }
        text += QStringLiteral("%1%2")
                        .arg(static_cast<uchar>(data.at(i)), 2, 16, QChar('0'))
                        .toUpper()
                        .arg(spacer);
    }
    return text;
}

void Controller::receive(const QByteArray& data, tarvo::Duration timestamp) {
    if (!m_pEngine) {
        return;
    }
    // In arrival order after the running script, not inside it.
    if (ScriptWatchdog::deferWhileScriptRuns(
                this, [this, data, timestamp] { receive(data, timestamp); })) {
        return;
    }
    signalUserActivity();
    controllerDebug(formatPacketForDebug(data, timestamp));
    const QStringList prefixes = m_pEngine->getFunctionPrefixes();
    // The wrapped function is cached under its code, so later packets need no new evaluation. A
    // prefix whose call fails is logged and the loop goes on with the next one.
    for (const QString& prefix : prefixes) {
        if (prefix.isEmpty()) {
            continue;
        }
        const QString code = prefix + ".incomingData";
        const QScriptValue function = m_pEngine->wrapCodeInFunction(code, 2);
        if (!m_pEngine->execute(function, data, timestamp)) {
            qWarning() << "Controller: Invalid script function" << tarvo::cutText(code);
        }
    }
}
