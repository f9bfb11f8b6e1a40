/*
 * Pairs PortMidi's ports in two passes. The first gathers the output ports by index; the second
 * walks the input ports and gives each the first output still free whose name
 * shouldLinkInputToOutput() accepts. An output that no input claims gets no controller. Indexes
 * and identity then decide whether a controller of the last scan is used again. PortMidi is
 * initialised before the first scan and terminated after the last controller is deleted.
 */
#include "controllers/midi/portmidienumerator.h"

#include <portmidi.h>

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QtDebug>

#include "controllers/midi/portmidicontroller.h"
#include "util/cmdlineargs.h"

namespace {

// Both names must fit their pattern and agree in the first two captures: the text before the
// number, in any case, and the number, compared as text, so "1" and "01" differ. What follows the
// number is not compared, so "Pad MIDI 1 In" and "pad MIDI 1 Out" match.
bool namesMatchPattern(const QString& input,
        const QString& output,
        const QRegularExpression& inputPattern,
        const QRegularExpression& outputPattern) {
    const QRegularExpressionMatch inputMatch = inputPattern.match(input);
    if (!inputMatch.hasMatch()) {
        return false;
    }
    const QRegularExpressionMatch outputMatch = outputPattern.match(output);
    if (!outputMatch.hasMatch()) {
        return false;
    }
    return inputMatch.captured(1).compare(outputMatch.captured(1), Qt::CaseInsensitive) == 0 &&
            inputMatch.captured(2) == outputMatch.captured(2);
}

// Ports that only echo what other programs send; listed in developer mode.
bool isSkippedPort(const PmDeviceInfo* pInfo) {
    if (CommandLineArgs::instance().getDeveloper()) {
        return false;
    }
    return QString::fromUtf8(pInfo->name)
            .startsWith(QLatin1String("Midi Through Port"), Qt::CaseInsensitive);
}

QString portMidiErrorText(PmError error) {
    return QString::fromUtf8(Pm_GetErrorText(error));
}

} // anonymous namespace

// Goes from strict to loose: equal names, one fixed pair, names equal without their direction
// words, and last the numbered patterns. The order of the arguments matters, since "from", " input
// " and " in " are looked for in the input name and their counterparts in the output name.
bool shouldLinkInputToOutput(const QString& input, const QString& output) {
    if (input == output) {
        return true;
    }
    if (input == QLatin1String("KAOSS DJ CONTROL") && output == QLatin1String("KAOSS DJ SOUND")) {
        return true;
    }

    QString strippedInput = input;
    // Only a prefix is cut: "from Pad" and "to Pad" both become " Pad".
    if (input.indexOf(QLatin1String("from"), 0, Qt::CaseInsensitive) == 0) {
        strippedInput = input.mid(4);
    }
    QString strippedOutput = output;
    if (output.indexOf(QLatin1String("to"), 0, Qt::CaseInsensitive) == 0) {
        strippedOutput = output.mid(2);
    }

    if (strippedInput != strippedOutput) {
        const int inputWord = strippedInput.indexOf(QLatin1String(" input "), 0, Qt::CaseInsensitive);
        // The word goes together with its two blanks, 7 characters here and 8 for " output ", and
        // one blank takes their place: "Pad input 2" and "Pad output 2" both become "Pad 2".
        if (inputWord >= 0) {
            strippedInput.replace(inputWord, 7, QLatin1Char(' '));
        }
        const int outputWord =
                strippedOutput.indexOf(QLatin1String(" output "), 0, Qt::CaseInsensitive);
        if (outputWord >= 0) {
            strippedOutput.replace(outputWord, 8, QLatin1Char(' '));
        }
    }
    if (strippedInput == strippedOutput) {
        return true;
    }

    static const QRegularExpression kMidiNumber(QStringLiteral("^(.*) MIDI (\\d+)( .*)?$"));
    static const QRegularExpression kInNumber(QStringLiteral("^(.*) in (\\d+)( .*)?$"));
    static const QRegularExpression kOutNumber(QStringLiteral("^(.*) out (\\d+)( .*)?$"));
    static const QRegularExpression kTrailingNumber(
            QStringLiteral("^(.*) (\\d+)( [^0-9]+)?$"));
    const struct {
        const QRegularExpression& inputPattern;
        const QRegularExpression& outputPattern;
    } rules[] = {
            {kMidiNumber, kMidiNumber},
            {kInNumber, kOutNumber},
            {kTrailingNumber, kTrailingNumber},
    };
    // The full names are tried too, because cutting may hit a name that merely begins like a
    // direction word. "Torso out 1" was cut to "rso out 1", which no longer fits "Torso in 1";
    // uncut, both give "Torso" and "1".
    for (const auto& rule : rules) {
        if (namesMatchPattern(strippedInput, strippedOutput, rule.inputPattern, rule.outputPattern) ||
                namesMatchPattern(input, output, rule.inputPattern, rule.outputPattern)) {
            return true;
        }
    }
    return false;
}

PmError PortMidiPorts::initialize() {
    return Pm_Initialize();
}

PmError PortMidiPorts::terminate() {
    return Pm_Terminate();
}

int PortMidiPorts::count() {
    return Pm_CountDevices();
}

const PmDeviceInfo* PortMidiPorts::info(int index) {
    return Pm_GetDeviceInfo(index);
}

PortMidiPorts* PortMidiPorts::system() {
    static PortMidiPorts ports;
    return &ports;
}

PortMidiEnumerator::PortMidiEnumerator(PortMidiPorts* pPorts)
        : MidiEnumerator(),
          m_pPorts(pPorts) {
    const PmError error = m_pPorts->initialize();
    if (error != pmNoError) {
        qWarning() << "PortMidi error:" << portMidiErrorText(error);
    }
}

// The controllers go first: deleting one closes its streams, which has to happen while PortMidi is
// still running.
PortMidiEnumerator::~PortMidiEnumerator() {
    qDebug() << "Deleting PortMIDI devices...";
    while (!m_devices.isEmpty()) {
        delete m_devices.takeFirst();
    }
    const PmError error = m_pPorts->terminate();
    if (error != pmNoError) {
        qWarning() << "PortMidi error:" << portMidiErrorText(error);
    }
}

// Returns the controllers of the ports present now. They still belong to the enumerator, and a
// later scan may delete some of them, so a caller must not hold on to pointers from an earlier
// list.
QList<Controller*> PortMidiEnumerator::queryDevices() {
    qDebug() << "Scanning PortMIDI devices:";
    const int numDevices = m_pPorts->count();
    QList<PortMidiController*> previous = m_devices;
    QList<PortMidiController*> current;
    QHash<QString, int> occurrences;

    // Sorted by port index, so that of several fitting outputs the one with the lowest index is
    // taken. With two devices of the same name, the first input gets the first output and the
    // second input the second.
    QMap<int, QString> unassignedOutputs;
    for (int i = 0; i < numDevices; ++i) {
        const PmDeviceInfo* pInfo = m_pPorts->info(i);
        if (!pInfo || isSkippedPort(pInfo) || !pInfo->output) {
            continue;
        }
        const QString name = QString::fromUtf8(pInfo->name);
        qDebug() << " Found output device"
                 << "#" << i << name;
        unassignedOutputs.insert(i, name);
    }

    for (int i = 0; i < numDevices; ++i) {
        const PmDeviceInfo* pInputInfo = m_pPorts->info(i);
        if (!pInputInfo || isSkippedPort(pInputInfo) || !pInputInfo->input) {
            continue;
        }
        const QString inputName = QString::fromUtf8(pInputInfo->name);
        qDebug() << " Found input device"
                 << "#" << i << inputName;

        const PmDeviceInfo* pOutputInfo = nullptr;
        int outputIndex = -1;
        // The loop runs over a copy, because an entry is removed from unassignedOutputs while the
        // iterator is in use.
        const QMap<int, QString> outputs = unassignedOutputs;
        for (auto it = outputs.constBegin(); it != outputs.constEnd(); ++it) {
            if (!shouldLinkInputToOutput(inputName, it.value())) {
                continue;
            }
            outputIndex = it.key();
            pOutputInfo = m_pPorts->info(outputIndex);
            unassignedOutputs.remove(outputIndex);
            qDebug() << "    Linking to output device #" << outputIndex << it.value();
            break;
        }
        // Counted under the identity for occurrence 0, the part that pairs of the same names
        // share. A new key starts at 0, so two pairs named alike get 0 and 1 and thereby different
        // identities.
        const int occurrence =
                occurrences[PortMidiController::deviceIdentity(pInputInfo, pOutputInfo, 0)]++;
        const QString identity =
                PortMidiController::deviceIdentity(pInputInfo, pOutputInfo, occurrence);
        // A port pair still there keeps its controller (which may be open),
        // so no two controllers ever open one port.
        PortMidiController* pController = nullptr;
        for (int j = 0; j < previous.size(); ++j) {
            if (previous.at(j)->isPorts(i, outputIndex, identity)) {
                // Taken out of the list, so that whatever remains in it after the loop belongs to
                // pairs that are gone.
                pController = previous.takeAt(j);
                break;
            }
        }
        current.append(pController
                        ? pController
                        : new PortMidiController(
                                  pInputInfo, pOutputInfo, i, outputIndex, occurrence));
    }
    // The pairs that went away.
    while (!previous.isEmpty()) {
        delete previous.takeFirst();
    }
    m_devices = current;
    return QList<Controller*>(m_devices.begin(), m_devices.end());
}
