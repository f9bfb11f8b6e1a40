/*
 * Turns PortMidi events into receive() calls and outgoing messages into PortMidi writes. open()
 * brings up the input, then the output, and only then marks the controller open and starts the
 * engine; close() stops the engine before the streams go. In between, poll() reads one batch of
 * events at a time and joins SysEx messages, which arrive four bytes to an event. The SysEx
 * buffer, its length and its two flags carry over from one poll to the next, since a message may
 * span several batches.
 */
#include "controllers/midi/portmidicontroller.h"

#include <QtDebug>

#include "controllers/midiutils.h"
#include "util/controllerdebug.h"
#include "util/cuttext.h"

namespace {

QString portMidiErrorText(int error) {
    return QString::fromUtf8(Pm_GetErrorText(static_cast<PmError>(error)));
}

// PortMidi counts in milliseconds. The cast comes before the multiplication because 3000 ms
// already makes 3000000000 ns, more than a signed 32-bit number holds.
tarvo::Duration eventTimestamp(const PmEvent& event) {
    return tarvo::Duration::fromNanos(static_cast<qint64>(event.timestamp) * 1000000);
}

} // anonymous namespace

PortMidiController::PortMidiController(const PmDeviceInfo* pInputDeviceInfo,
        const PmDeviceInfo* pOutputDeviceInfo,
        int inputDeviceIndex,
        int outputDeviceIndex,
        int occurrence)
        : MidiController(),
          m_midiBuffer(),
          m_sysexBuffer(),
          m_sysexLength(0),
          m_inSysex(false),
          m_sysexTruncated(false) {
    // With both ports present the input names the controller; the output's name is used when there
    // is no input. The direction flags come from PortMidi's information, and open() wants both the
    // flag and the device object before it opens a side.
    if (pInputDeviceInfo) {
        setDeviceName(QString::fromUtf8(pInputDeviceInfo->name));
        setInputDevice(pInputDeviceInfo->input != 0);
        m_pInputDevice = std::make_unique<PortMidiDevice>(pInputDeviceInfo, inputDeviceIndex);
    }
    if (pOutputDeviceInfo) {
        if (!pInputDeviceInfo) {
            setDeviceName(QString::fromUtf8(pOutputDeviceInfo->name));
        }
        setOutputDevice(pOutputDeviceInfo->output != 0);
        m_pOutputDevice = std::make_unique<PortMidiDevice>(pOutputDeviceInfo, outputDeviceIndex);
    }
    setDeviceIdentity(deviceIdentity(pInputDeviceInfo, pOutputDeviceInfo, occurrence));
}

// A missing side still takes its place as an empty string, so an input-only port and an
// output-only port of one name give different lists. For the second pair of the same names the
// occurrence is 1 and the list gets a further part "2".
QString PortMidiController::deviceIdentity(const PmDeviceInfo* pInputDeviceInfo,
        const PmDeviceInfo* pOutputDeviceInfo,
        int occurrence) {
    // PortMidi knows the ports only by name; the first of a name keeps the
    // identity it always had.
    QStringList parts{QStringLiteral("midi"),
            pInputDeviceInfo ? QString::fromUtf8(pInputDeviceInfo->name) : QString(),
            pOutputDeviceInfo ? QString::fromUtf8(pOutputDeviceInfo->name) : QString()};
    if (occurrence > 0) {
        parts.append(QString::number(occurrence + 1));
    }
    return makeDeviceIdentity(parts);
}

// A missing port counts as index -1, the value the enumerator passes for an input without an
// output. The identity is compared too, because after a rescan the same index may belong to
// another device.
bool PortMidiController::isPorts(
        int inputDeviceIndex, int outputDeviceIndex, const QString& identity) const {
    const int input = m_pInputDevice ? m_pInputDevice->deviceIndex() : -1;
    const int output = m_pOutputDevice ? m_pOutputDevice->deviceIndex() : -1;
    return input == inputDeviceIndex && output == outputDeviceIndex &&
            getDeviceIdentity() == identity;
}

// The streams must be closed here, as PortMidiDevice does not close its stream when deleted.
// Within a destructor the call to close() runs this class's version, not one of a derived class.
PortMidiController::~PortMidiController() {
    if (isOpen()) {
        close();
    }
    m_pOutputDevice.reset();
    m_pInputDevice.reset();
}

// Returns 0 on success, -1 when the controller is already open or is named "None", and -2 when
// PortMidi refuses a port. After -2 the controller is not marked open and the engine has not
// started.
int PortMidiController::open() {
    if (isOpen()) {
        qDebug() << "PortMIDI device" << getName() << "already open";
        return -1;
    }
    if (getName() == QLatin1String("None")) {
        return -1;
    }
    // Drops the start of a SysEx that the last session may have left unfinished; otherwise its
    // bytes would be put in front of the first new one.
    m_inSysex = false;
    m_sysexLength = 0;
    m_sysexTruncated = false;

    if (m_pInputDevice && isInputDevice()) {
        controllerDebug("PortMidiController: Opening"
                << QString::fromUtf8(m_pInputDevice->deviceInfo()->name) << "index"
                << m_pInputDevice->deviceIndex() << "for input");
        const PmError error = m_pInputDevice->openInput(kInputBufferSize);
        if (error != pmNoError) {
            qWarning() << "PortMidi error:" << portMidiErrorText(error);
            return -2;
        }
    }
    if (m_pOutputDevice && isOutputDevice()) {
        controllerDebug("PortMidiController: Opening"
                << QString::fromUtf8(m_pOutputDevice->deviceInfo()->name) << "index"
                << m_pOutputDevice->deviceIndex() << "for output");
        const PmError error = m_pOutputDevice->openOutput();
        if (error != pmNoError) {
            qWarning() << "PortMidi error:" << portMidiErrorText(error);
            // Leave no stream behind that the next open would lose.
            if (m_pInputDevice && m_pInputDevice->isOpen()) {
                m_pInputDevice->close();
            }
            return -2;
        }
    }
    setOpen(true);
    startEngine();
    return 0;
}

// Returns -1 when already closed or when a stream fails to close. A failing input does not stop
// the output from being closed, and the controller is marked closed in either case, since the
// devices drop their streams whatever the result.
int PortMidiController::close() {
    if (!isOpen()) {
        qDebug() << "PortMIDI device" << getName() << "already closed";
        return -1;
    }
    // Comes before the streams are closed, so that a message sent while the engine stops still
    // finds the output open.
    stopEngine();
    MidiController::close();

    int result = 0;
    if (m_pInputDevice && m_pInputDevice->isOpen()) {
        const PmError error = m_pInputDevice->close();
        if (error != pmNoError) {
            qWarning() << "PortMidi error:" << portMidiErrorText(error);
            result = -1;
        }
    }
    if (m_pOutputDevice && m_pOutputDevice->isOpen()) {
        const PmError error = m_pOutputDevice->close();
        if (error != pmNoError) {
            qWarning() << "PortMidi error:" << portMidiErrorText(error);
            result = -1;
        }
    }
    setOpen(false);
    return result;
}

// Returns true only when events were read. One call reads at most one buffer of events; further
// ones wait for the next call. No input, an idle port and an error all give false, the errors with
// a warning.
bool PortMidiController::poll() {
    if (!m_pInputDevice || !m_pInputDevice->isOpen()) {
        return false;
    }
    const PmError pending = m_pInputDevice->poll();
    if (pending == 0) {
        return false;
    }
    if (pending < 0) {
        qWarning() << "PortMidi error:" << portMidiErrorText(pending);
        return false;
    }
    const int numEvents = m_pInputDevice->read(m_midiBuffer.data(), kInputBufferSize);
    if (numEvents < 0) {
        qWarning() << "PortMidi error:" << portMidiErrorText(numEvents);
        return false;
    }
    if (numEvents == 0) {
        return false;
    }

    // A device could claim more events than the buffer holds.
    const int count = std::min(numEvents, kInputBufferSize);
    for (int i = 0; i < count; ++i) {
        const PmEvent& event = m_midiBuffer[i];
        const tarvo::Duration timestamp = eventTimestamp(event);
        // The lowest byte of the event. Inside a SysEx it is often no status at all but the next
        // data byte.
        const unsigned char status = static_cast<unsigned char>(Pm_MessageStatus(event.message));

        // The mask keeps the upper five bits, so 0xF8 to 0xFF pass: 0xFA gives 0xF8, while 0xF7
        // gives 0xF0 and goes on below. The SysEx state is left alone, and the message goes on
        // with the next event.
        if ((status & 0xF8) == 0xF8) {
            // Real-time bytes may come at any time, even inside a SysEx.
            receive(status, 0, 0, timestamp);
            continue;
        }

        // Runs once for most events and a second time when the event breaks off a SysEx. By then
        // m_inSysex is false, so the second pass treats the event as a fresh message and the loop
        // cannot go round again.
        bool reprocess = true;
        while (reprocess) {
            reprocess = false;
            unsigned char workingStatus = status;
            if (!m_inSysex) {
                if (status != 0xF0) {
                    receive(status,
                            static_cast<unsigned char>(Pm_MessageData1(event.message)),
                            static_cast<unsigned char>(Pm_MessageData2(event.message)),
                            timestamp);
                    break;
                }
                m_inSysex = true;
                // The 0xF0 that starts the message lies in the range tested next. Setting the
                // working copy to 0 keeps it from being taken for an interruption of its own
                // message.
                workingStatus = 0;
            }
            // Data bytes lie below 0x80 and 0xF7 is the regular end, so a first byte from 0x80 to
            // 0xF6 means that another message has begun. The bytes gathered so far are dropped. A
            // 0x90 here, for instance, ends the SysEx and is then delivered as a short message by
            // the second pass.
            if (workingStatus >= 0x80 && workingStatus <= 0xF6) {
                m_inSysex = false;
                m_sysexLength = 0;
                m_sysexTruncated = false;
                qWarning() << "Buggy MIDI device: SysEx interrupted!";
                reprocess = true;
                continue;
            }

            bool ended = false;
            // Takes the bytes from the lowest upwards and stops after 0xF7, so the padding behind
            // it is not stored. The event 0x00F74001 adds 0x01, 0x40 and 0xF7 and leaves out the
            // last 0x00.
            for (int shift = 0; shift < 32 && !ended; shift += 8) {
                const unsigned char data =
                        static_cast<unsigned char>((event.message >> shift) & 0xFF);
                // A full buffer takes no more bytes, yet the loop goes on looking for 0xF7, or the
                // end of the message would be missed. Of 1030 bytes the first 1024 are delivered,
                // without the closing 0xF7.
                if (m_sysexLength < kSysexBufferSize) {
                    m_sysexBuffer[m_sysexLength++] = data;
                } else {
                    m_sysexTruncated = true;
                }
                ended = data == MIDI_EOX;
            }
            if (ended) {
                m_inSysex = false;
                if (m_sysexTruncated) {
                    qWarning() << "PortMidiController: SysEx message of" << getName()
                               << "longer than" << kSysexBufferSize
                               << "bytes; delivering its first" << kSysexBufferSize << "bytes";
                }
                // A copy: receivers may keep the bytes beyond the next SysEx.
                const QByteArray message(reinterpret_cast<const char*>(m_sysexBuffer.data()),
                        m_sysexLength);
                // Reset only after the copy, which needs the length, and before receive(), so the
                // state is ready for a new message by the time receivers run.
                m_sysexLength = 0;
                m_sysexTruncated = false;
                receive(message, timestamp);
            }
        }
    }
    return true;
}

// Sends a SysEx message. The last byte must be 0xF7, because PortMidi is given no length and finds
// the end by that byte alone. The cast matters where char is signed: there 0xF7 reads as -9 and
// would not equal the constant.
void PortMidiController::send(const QByteArray& data) {
    if (data.isEmpty() || static_cast<unsigned char>(data.at(data.size() - 1)) != MIDI_EOX) {
        controllerDebug("SysEx message does not end with 0xF7 -- ignoring.");
        return;
    }
    if (!m_pOutputDevice || !m_pOutputDevice->isOpen()) {
        return;
    }
    // PortMidi reads up to the first 0xF7; the copy keeps the caller's
    // bytes untouched.
    QByteArray bytes = data;
    const PmError error =
            m_pOutputDevice->writeSysEx(reinterpret_cast<unsigned char*>(bytes.data()));
    if (error == pmNoError) {
        controllerDebug(midiSysexText(getName(), data, tarvo::Duration()));
    } else {
        qWarning() << "Error sending SysEx message:"
                   << tarvo::cutText(midiSysexText(getName(), data, tarvo::Duration()));
        qWarning() << "PortMidi error:" << portMidiErrorText(error);
    }
}

void PortMidiController::sendShortMsg(
        unsigned char status, unsigned char byte1, unsigned char byte2) {
    if (!m_pOutputDevice || !m_pOutputDevice->isOpen()) {
        return;
    }
    // Packs the status into the lowest byte and the data bytes above it: 0x90, 0x3C, 0x7F become
    // 0x007F3C90.
    const PmMessage message = Pm_Message(status, byte1, byte2);
    const PmError error = m_pOutputDevice->writeShort(message);
    const QString text = midiMessageText(getName(),
            status,
            byte1,
            byte2,
            midiChannelFromStatus(status),
            midiOpCodeFromStatus(status),
            tarvo::Duration());
    if (error == pmNoError) {
        controllerDebug(text);
    } else {
        qWarning() << "Error sending short message" << text;
        qWarning() << "PortMidi error:" << portMidiErrorText(error);
    }
}
