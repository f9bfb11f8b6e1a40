/*
 * Routes MIDI messages between a device and the application's controls. A received message becomes
 * a key made of its status and control byte, which is looked up first in the temporary rules while
 * learning and then in the preset. The rules found either call a script or compute a value and set
 * a control. Half-received 14-bit values and the soft takeover state persist between messages, so
 * the order of messages matters. In the other direction, output handlers built from the preset
 * live from applyPreset() until close(), the next preset or destruction.
 */
#include "controllers/midi/midicontroller.h"

#include <QtDebug>
#include <algorithm>
#include <mutex>

#include "control/controlobject.h"
#include "controllers/controllerengine.h"
#include "controllers/controllervisitor.h"
#include "controllers/midi/midicontrollerscriptapi.h"
#include "controllers/midi/midioutputhandler.h"
#include "controllers/midicontrollerpresetfilehandler.h"
#include "controllers/midiutils.h"
#include "mixer/playermanager.h"
#include "util/controllerdebug.h"
#include "util/cuttext.h"
#include "util/errordialoghandler.h"
#include "util/errordialogproperties.h"

namespace {

// "0x90 0x3C" for opcodes with a control byte, else "0xE0".
QString learnedKeyText(const MidiKey& key) {
    if (midiOpCodeHasControlByte(midiOpCodeFromStatus(key.status))) {
        // Only the digits are put in upper case, so the prefix stays "0x".
        return QStringLiteral("0x%1 0x%2")
                .arg(QString::number(key.status, 16).toUpper(),
                        QStringLiteral("%1")
                                .arg(key.control, 2, 16, QLatin1Char('0'))
                                .toUpper());
    }
    return QStringLiteral("0x%1").arg(QString::number(key.status, 16).toUpper());
}

} // anonymous namespace

MidiController::MidiController()
        : Controller() {
    setDeviceCategory(tr("MIDI Controller"));
}

MidiController::~MidiController() {
    // Covers a controller that ends without close(). After close() the list is empty and this does
    // nothing.
    destroyOutputHandlers();
}

QString MidiController::presetExtension() const {
    return QStringLiteral(".midi.xml");
}

void MidiController::accept(ControllerVisitor* pVisitor) {
    if (pVisitor) {
        pVisitor->visit(this);
    }
}

bool MidiController::savePreset(const QString& fileName) const {
    MidiControllerPresetFileHandler handler;
    // Held for the whole save, so that the file cannot show a half-finished commit of learned
    // rules.
    const std::lock_guard<TsanVisibleMutex> locker(m_presetMutex);
    return handler.save(m_preset, getName(), fileName);
}

ControllerPresetPointer MidiController::getPreset() const {
    const std::lock_guard<TsanVisibleMutex> locker(m_presetMutex);
    // A copy made under the lock. Changes to it do not reach this controller, unlike changes made
    // through preset().
    return ControllerPresetPointer(new MidiControllerPreset(m_preset));
}

bool MidiController::isMappable() const {
    const std::lock_guard<TsanVisibleMutex> locker(m_presetMutex);
    return m_preset.isMappable();
}

bool MidiController::matchPreset(const PresetInfo&) {
    return false;
}

void MidiController::visit(const MidiControllerPreset* pPreset) {
    if (!pPreset) {
        return;
    }
    {
        // The lock ends with this block because getPreset() below takes the same mutex.
        const std::lock_guard<TsanVisibleMutex> locker(m_presetMutex);
        m_preset = *pPreset;
    }
    emit presetLoaded(getPreset());
}

void MidiController::visit(const HidControllerPreset*) {
    qWarning() << "ERROR: Attempting to load an HidControllerPreset to a MidiController!";
}

QObject* MidiController::createScriptApi(QObject* pParent) {
    return new MidiControllerScriptApi(this, pParent);
}

void MidiController::sendSysexMsg(QList<int> data, unsigned int length) {
    send(data, length);
}

int MidiController::close() {
    destroyOutputHandlers();
    return 0;
}

bool MidiController::applyPreset(QList<QString> scriptPaths, bool initializeScripts) {
    const bool result = Controller::applyPreset(scriptPaths, initializeScripts);
    if (isOutputDevice()) {
        // The old handlers must go before new ones are made, or outputs of the previous preset
        // would keep sending. The update afterwards brings the device in line with the present
        // state of the controls. Output mappings that fail do not change the result, which is the
        // base class's alone.
        if (!m_outputHandlers.isEmpty()) {
            destroyOutputHandlers();
        }
        createOutputHandlers();
        updateAllOutputs();
    }
    return result;
}

void MidiController::learnTemporaryInputMappings(const MidiInputMappings& mappings) {
    for (const MidiInputMapping& mapping : mappings) {
        // The table holds one rule per key, so a rule learned later for the same key replaces the
        // earlier one.
        m_temporaryInputMappings.insert(mapping.key.key(), mapping);
        qDebug() << "Set mapping for" << learnedKeyText(mapping.key) << "to"
                 << mapping.control.group << mapping.control.item;
    }
}

void MidiController::clearTemporaryInputMappings() {
    m_temporaryInputMappings.clear();
}

void MidiController::commitTemporaryInputMappings() {
    // Learned rules replace the preset's rules instead of joining them. A key that had two rules
    // in the preset loses both in the first loop and has just the learned one after the second.
    // Keys that were not learned keep their rules. The lock spans both loops, so getPreset() never
    // copies the state in between.
    const std::lock_guard<TsanVisibleMutex> locker(m_presetMutex);
    for (auto it = m_temporaryInputMappings.constBegin();
            it != m_temporaryInputMappings.constEnd();
            ++it) {
        m_preset.inputMappings.remove(it.key());
    }
    for (auto it = m_temporaryInputMappings.constBegin();
            it != m_temporaryInputMappings.constEnd();
            ++it) {
        m_preset.inputMappings.insert(it.key(), it.value());
    }
    m_temporaryInputMappings.clear();
}

void MidiController::receive(unsigned char status,
        unsigned char control,
        unsigned char value,
        tarvo::Duration timestamp) {
    const unsigned char channel = midiChannelFromStatus(status);
    const unsigned char opCode = midiOpCodeFromStatus(status);
    controllerDebug(midiMessageText(
            getName(), status, control, value, channel, opCode, timestamp));

    // Made from the whole status, channel bits included, not from the opcode alone.
    const MidiKey mappingKey(status, control);
    signalUserActivity();

    if (isLearning()) {
        // Emitted before the lookup, so that whoever is learning also sees messages that a
        // temporary rule then handles.
        emit messageReceived(status, control, value);
        const auto it = m_temporaryInputMappings.constFind(mappingKey.key());
        if (it != m_temporaryInputMappings.constEnd()) {
            // A copy: the script call may change the temporary table.
            const MidiInputMapping mapping = it.value();
            processInputMapping(mapping, status, control, value, timestamp);
            // A temporary rule hides the preset's rules for its key, so the control does not react
            // twice while it is being learned.
            return;
        }
    }

    // values() copies, so a rule may change the table while it runs.
    const QList<MidiInputMapping> mappings = m_preset.inputMappings.values(mappingKey.key());
    for (const MidiInputMapping& mapping : mappings) {
        processInputMapping(mapping, status, control, value, timestamp);
    }
}

void MidiController::receive(const QByteArray& data, tarvo::Duration timestamp) {
    controllerDebug(midiSysexText(getName(), data, timestamp));
    if (data.isEmpty()) {
        // Nothing to index; the device readers never deliver one.
        return;
    }
    // A packet is matched by its first byte alone. The 0xFF in place of a control lies outside the
    // range of MIDI data bytes, 0x00 to 0x7F.
    const MidiKey mappingKey(static_cast<unsigned char>(data.at(0)), 0xFF);
    signalUserActivity();

    if (isLearning()) {
        emit messageReceived(mappingKey.status, mappingKey.control, 0x7F);
        const auto it = m_temporaryInputMappings.constFind(mappingKey.key());
        if (it != m_temporaryInputMappings.constEnd()) {
            const MidiInputMapping mapping = it.value();
            processInputMapping(mapping, data, timestamp);
            return;
        }
    }

    const QList<MidiInputMapping> mappings = m_preset.inputMappings.values(mappingKey.key());
    for (const MidiInputMapping& mapping : mappings) {
        processInputMapping(mapping, data, timestamp);
    }
}

void MidiController::processInputMapping(const MidiInputMapping& mapping,
        unsigned char status,
        unsigned char control,
        unsigned char value,
        tarvo::Duration timestamp) {
    const unsigned char channel = midiChannelFromStatus(status);
    unsigned char opCode = midiOpCodeFromStatus(status);

    // Script rules leave the method here, so value options, 14-bit pairing and soft takeover have
    // no effect on them and a waiting 14-bit half stays in the queue.
    if (mapping.options.testFlag(MidiOption::Script)) {
        ControllerEngine* pEngine = getEngine();
        if (!pEngine) {
            return;
        }
        // The 5 matches the values passed ahead of the timestamp: channel, control, value, status
        // and group.
        const QScriptValue function = pEngine->wrapCodeInFunction(mapping.control.item, 5);
        if (!pEngine->execute(function,
                    channel,
                    control,
                    value,
                    status,
                    mapping.control.group,
                    timestamp)) {
            qDebug() << "MidiController: Invalid script function"
                     << tarvo::cutText(mapping.control.item);
        }
        return;
    }

    ControlObject* pControl = ControlObject::getControl(mapping.control, true);
    if (!pControl) {
        return;
    }

    double newValue = 0.0;
    if (mapping.options.testFlag(MidiOption::FourteenBitMsb) ||
            mapping.options.testFlag(MidiOption::FourteenBitLsb)) {
        // False means that there is no value yet or that the pair was rejected. In both cases the
        // control must stay as it is.
        if (!pairFourteenBit(mapping, value, &newValue)) {
            return;
        }
    } else {
        // A message with an ordinary rule in between breaks the pairing. The queue is emptied for
        // all controls, so that an old half is not joined to a much later one.
        if (!m_fourteenBitQueue.isEmpty()) {
            qWarning() << "MidiController was waiting for the MSB/LSB of a 14-bit"
                       << "message but the next message received was not mapped as 14-bit."
                       << "Ignoring the original message.";
            m_fourteenBitQueue.clear();
        }
        if (opCode == MIDI_PITCH_BEND) {
            // For pitch bend the control byte holds the low 7 bits and the value byte the high 7.
            // The centre, 0x00 and 0x40, gives 8192 / 128 = 64.0. The largest, 16383 / 128, is
            // just below 128 and is cut to 127.
            const unsigned int combined = (static_cast<unsigned int>(value) << 7) | control;
            newValue = std::min(combined / 128.0, 127.0);
        } else {
            // The control's present MIDI value is passed along because the relative options add to
            // it.
            newValue = computeValue(mapping.options, pControl->getMidiParameter(), value);
        }
    }

    // Button and switch rules act as a note-on whatever message came in, for example a control
    // change.
    if (mapping.options.testFlag(MidiOption::Button) ||
            mapping.options.testFlag(MidiOption::Switch)) {
        opCode = MIDI_NOTE_ON;
    }

    if (mapping.options.testFlag(MidiOption::SoftTakeover)) {
        m_softTakeover.enable(pControl);
        // Soft takeover is judged on the control's own parameter, so the MIDI value is converted
        // first. An ignored message leaves the control unchanged.
        const double newParameter = pControl->getParameterForMidi(newValue);
        if (m_softTakeover.ignore(pControl, newParameter)) {
            return;
        }
    }

    pControl->setValueFromMidi(static_cast<MidiOpCode>(opCode), newValue);
}

bool MidiController::pairFourteenBit(
        const MidiInputMapping& mapping, unsigned char value, double* pNewValue) {
    for (int i = 0; i < m_fourteenBitQueue.size(); ++i) {
        const MidiInputMapping& waiting = m_fourteenBitQueue.at(i).first;
        // Halves for other controls may wait at the same time, so two 14-bit faders can be moved
        // together.
        if (waiting.control != mapping.control) {
            continue;
        }
        const unsigned char waitingValue = m_fourteenBitQueue.at(i).second;
        // Both checks come before removeAt(), since waiting refers to the list entry that is
        // removed there. The waiting byte is copied for the same reason.
        const bool bothLsb = waiting.options.testFlag(MidiOption::FourteenBitLsb) &&
                mapping.options.testFlag(MidiOption::FourteenBitLsb);
        const bool bothMsb = waiting.options.testFlag(MidiOption::FourteenBitMsb) &&
                mapping.options.testFlag(MidiOption::FourteenBitMsb);
        m_fourteenBitQueue.removeAt(i);
        // Two halves of the same kind cannot form a value. Both are gone from the queue by now, so
        // the next message for this control starts a new pair.
        if (bothLsb || bothMsb) {
            qWarning() << "MidiController: 14-bit MIDI mapping has mis-matched LSB/MSB options."
                       << "Ignoring both messages.";
            return false;
        }
        unsigned int combined = 0;
        // The halves may arrive in either order; the option of the present rule tells which one it
        // is. An MSB of 64 and an LSB of 32 give (64 << 7) | 32 = 8224, and 8224 / 128 is 64.25.
        // The result thus keeps the 0 to 127 scale, with the LSB as the fraction.
        if (mapping.options.testFlag(MidiOption::FourteenBitMsb)) {
            combined = (static_cast<unsigned int>(value) << 7) | waitingValue;
        } else {
            combined = value | (static_cast<unsigned int>(waitingValue) << 7);
        }
        *pNewValue = std::min(combined / 128.0, 127.0);
        return true;
    }
    // The first half is stored with a copy of its rule, whose control and options are needed when
    // the second arrives.
    m_fourteenBitQueue.append(qMakePair(mapping, value));
    return false;
}

void MidiController::processInputMapping(
        const MidiInputMapping& mapping, const QByteArray& data, tarvo::Duration timestamp) {
    // Only a script can handle a packet, as it holds no single value to set a control to. Other
    // rules just log a warning.
    if (mapping.options.testFlag(MidiOption::Script)) {
        ControllerEngine* pEngine = getEngine();
        if (!pEngine) {
            return;
        }
        const QScriptValue function = pEngine->wrapCodeInFunction(mapping.control.item, 2);
        if (!pEngine->execute(function, data, timestamp)) {
            qDebug() << "MidiController: Invalid script function"
                     << tarvo::cutText(mapping.control.item);
        }
        return;
    }
    qWarning() << "MidiController: No script function specified for"
               << tarvo::cutText(midiSysexText(getName(), data, timestamp));
}

double MidiController::computeValue(
        MidiOptions options, double currentMidiValue, double newMidiValue) {
    // The options are tried in a fixed order. Invert and the Rot64 kinds return at once, while
    // those further down work on the same value one after the other, so their order affects the
    // result.
    if (options.all == 0) {
        return newMidiValue;
    }
    if (options.testFlag(MidiOption::Invert)) {
        return 127.0 - newMidiValue;
    }
    if (options.testFlag(MidiOption::Rot64) || options.testFlag(MidiOption::Rot64Inv)) {
        double diff = newMidiValue - 64.0;
        // The distance from 64 is the speed of the knob. One step is made fine, larger ones are
        // reduced by one: 65 adds 1/16, 66 adds 1, 70 adds 5 and 62 subtracts 1. Rot64Inv turns
        // the direction round.
        if (diff == -1.0 || diff == 1.0) {
            diff /= 16.0;
        } else {
            diff += diff > 0.0 ? -1.0 : 1.0;
        }
        const double result = options.testFlag(MidiOption::Rot64) ? currentMidiValue + diff
                                                                  : currentMidiValue - diff;
        return std::clamp(result, 0.0, 127.0);
    }
    if (options.testFlag(MidiOption::Rot64Fast)) {
        // Each step counts 1.5 without a fine range: 66 adds 3, so a control at 126 would reach
        // 129 and is held at 127.
        return std::clamp(currentMidiValue + (newMidiValue - 64.0) * 1.5, 0.0, 127.0);
    }

    double value = newMidiValue;
    if (options.testFlag(MidiOption::Diff)) {
        // Reads the value as a signed 7-bit number: 1 is +1 and 127 is -1, so a control at 60 goes
        // to 61 or 59.
        value = currentMidiValue + (newMidiValue >= 64.0 ? newMidiValue - 128.0 : newMidiValue);
    }
    // The same signed reading, but the result is the step itself and is not added to the current
    // value: 127 gives -1.
    if (options.testFlag(MidiOption::SelectKnob) && value >= 64.0) {
        value -= 128.0;
    }
    if (options.testFlag(MidiOption::Button)) {
        // Any value but 0 counts as pressed, so the velocity is lost.
        value = value != 0.0 ? 1.0 : 0.0;
    }
    if (options.testFlag(MidiOption::Switch)) {
        // The incoming value is ignored, so a message with 0 also gives 1.
        value = 1.0;
    }
    if (options.testFlag(MidiOption::Spread64)) {
        // Moves the centre to 0: 64 gives 0 and 60 gives -4.
        value -= 64.0;
    }
    if (options.testFlag(MidiOption::HercJog)) {
        // Values above 64 are negative steps: 127 is -1 and 65 is -63, while 64 itself stays +64.
        if (value > 64.0) {
            value -= 128.0;
        }
        value += currentMidiValue;
    }
    if (options.testFlag(MidiOption::HercJogFast)) {
        if (value > 64.0) {
            value -= 128.0;
        }
        // As for HercJog, but with each step counted three times: from 10, a 127 leads to 7.
        value = currentMidiValue + 3.0 * value;
    }
    return value;
}

namespace {

// Upper-case hex, padded to the width with "0".
QString upperHex(unsigned int value, int width) {
    // The width is a minimum: 5 with width 2 gives "05", and 0x90 with width 0 gives "90".
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

} // anonymous namespace

void MidiController::createOutputHandlers() {
    if (m_preset.outputMappings.isEmpty()) {
        return;
    }
    QStringList failures;
    for (auto it = m_preset.outputMappings.constBegin(); it != m_preset.outputMappings.constEnd();
            ++it) {
        const MidiOutputMapping& mapping = it.value();
        const QString group = mapping.controlKey.group;
        const QString item = mapping.controlKey.item;
        controllerDebug(QStringLiteral("Creating output handler for %1,%2 between %3 and %4 to "
                                       "MIDI out: 0x%5 0x%6, on: 0x%7 off: 0x%8")
                                .arg(group, item)
                                .arg(mapping.min, 0, 'g', 6)
                                .arg(mapping.max, 0, 'g', 6)
                                .arg(upperHex(mapping.status, 0),
                                        upperHex(mapping.control, 2),
                                        upperHex(mapping.on, 2),
                                        upperHex(mapping.off, 2)));
        auto* pHandler = new MidiOutputHandler(this, mapping);
        // A handler that validates passes to the list, which owns it. One that does not is deleted
        // at the end of the loop body.
        if (pHandler->validate()) {
            m_outputHandlers.append(pHandler);
            continue;
        }
        const QString failure = QStringLiteral("MIDI output message 0x%1 0x%2 has invalid "
                                               "TarvoControl %3, %4")
                                        .arg(upperHex(mapping.status, 0),
                                                upperHex(mapping.control, 2),
                                                group,
                                                item);
        qWarning() << tarvo::cutText(failure);
        int deckNumber = 0;
        // All failures are logged, but the dialog lists only those for decks that exist, or every
        // one while controller debugging is on. With two decks, a mapping for deck 4 gives just a
        // log line. isDeckGroup() has to run first because it fills in the deck number.
        if (controllerDebugEnabled() ||
                (PlayerManager::isDeckGroup(group, &deckNumber) &&
                        static_cast<unsigned int>(deckNumber) <= PlayerManager::numDecks())) {
            failures.append(failure);
        }
        delete pHandler;
    }

    // The failures are gathered, so the user sees one dialog per preset and not one per mapping.
    if (failures.isEmpty()) {
        return;
    }
    ErrorDialogProperties* pProps = ErrorDialogHandler::instance()->newDialogProperties();
    pProps->setType(ErrorDialogHandler::DLG_WARNING);
    pProps->setTitle(tr("TarvoControl(s) not found"));
    pProps->setText(tr("One or more TarvoControls specified in the outputs section of the loaded "
                       "preset were invalid."));
    pProps->setInfoText(tr("Some LEDs or other feedback may not work correctly."));
    QString details = tr("* Check to see that the TarvoControl names are spelled correctly in the "
                         "mapping file (.xml)\n");
    details += tr("* Make sure the TarvoControls in question actually exist. They are all "
                  "listed in the README of the controller preset folder (res/controllers).\n\n");
    details += failures.join("\n");
    pProps->setDetails(details);
    ErrorDialogHandler::instance()->requestErrorDialog(pProps);
}

void MidiController::destroyOutputHandlers() {
    while (!m_outputHandlers.isEmpty()) {
        // Each handler leaves the list before it is deleted, so the list never holds a dead
        // pointer and a second call finds nothing to do.
        delete m_outputHandlers.takeLast();
    }
}

void MidiController::updateAllOutputs() {
    for (MidiOutputHandler* pHandler : qAsConst(m_outputHandlers)) {
        pHandler->update();
    }
}
