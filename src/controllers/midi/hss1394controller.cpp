/*
 * Links one HSS1394 node to the MIDI layer in both directions. Incoming bytes go from the channel
 * to Process(), which splits them into messages and emits signals; open() wires these to the
 * receive slots, where the preset's rules act on them. Outgoing data goes straight to the channel
 * and is dropped while there is none. The channel, the listener and the open flag are set up in
 * open() and taken down in close(), and an installed listener has to outlive the channel's use of
 * it.
 */
#include "controllers/midi/hss1394controller.h"

#include <QtDebug>

#include "controllers/midiutils.h"
#include "util/controllerdebug.h"
#include "util/time.h"

DeviceChannelListener::DeviceChannelListener(QObject* pParent, const QString& name)
        : QObject(pParent),
          m_name(name) {
}

// The time is taken once at entry, so all messages of one buffer share it and the wait in the
// receiver's queue is not counted. A length of 0 emits nothing.
void DeviceChannelListener::Process(const uint8_t* pBuffer, unsigned int length) {
    const tarvo::Duration timestamp = tarvo::Time::elapsed();
    unsigned int position = 0;
    while (position < length) {
        const unsigned char status = pBuffer[position];
        // Only the high nibble picks the case, so 0x93 is handled like 0x90. The signal still
        // carries the whole status, and with it the channel.
        const unsigned char opCode = status & 0xF0;
        switch (opCode) {
        case MIDI_NOTE_OFF:
        case MIDI_NOTE_ON:
        case MIDI_AFTERTOUCH:
        case MIDI_CC:
        case MIDI_PITCH_BEND:
            // Both data bytes must lie inside the buffer. With a length of 5, the message at 0
            // passes (2 < 5) but the one at 3 does not (5 < 5), so its two bytes are dropped with
            // a warning.
            if (position + 2 < length) {
                emit incomingData(status, pBuffer[position + 1], pBuffer[position + 2], timestamp);
            } else {
                qWarning() << "Buffer underflow in DeviceChannelListener::Process()";
            }
            // Also runs after a cut-off message, where it moves the position past the length and
            // so ends the loop.
            position += 3;
            break;
        // The QByteArray constructor copies the bytes, so the queued packet no longer depends on
        // pBuffer once this call returns.
        default:
            // The whole buffer, the messages before included.
            emit incomingData(QByteArray(reinterpret_cast<const char*>(pBuffer),
                                      static_cast<int>(length)),
                    timestamp);
            return;
        }
    }
}

void DeviceChannelListener::Disconnected() {
    qDebug() << "HSS1394 device" << m_name << "disconnected";
}

void DeviceChannelListener::Reconnected() {
    qDebug() << "HSS1394 device" << m_name << "re-connected";
}

Hss1394Controller::Hss1394Controller(const hss1394::NodeInfo& deviceInfo, int deviceIndex)
        : MidiController(),
          m_deviceInfo(deviceInfo),
          m_deviceIndex(deviceIndex),
          m_pChannel(nullptr),
          m_pListener(nullptr) {
    setDeviceName(deviceInfo.name);
    setDeviceIdentity(deviceIdentity(deviceInfo));
    setInputDevice(true);
    setOutputDevice(true);
}

// static
QString Hss1394Controller::deviceIdentity(const hss1394::NodeInfo& deviceInfo) {
    // Word 1 is the high half. It is widened before the shift so that no bits are lost: words 0x2
    // and 0x1 (index 0 and 1) give "0000000100000002", zero-padded to 16 hex digits.
    const quint64 guid = (static_cast<quint64>(deviceInfo.guidWords[1]) << 32) |
            deviceInfo.guidWords[0];
    return makeDeviceIdentity(
            {QStringLiteral("hss1394"), QStringLiteral("%1").arg(guid, 16, 16, QLatin1Char('0'))});
}

bool Hss1394Controller::isNode(const hss1394::NodeInfo& deviceInfo, int deviceIndex) const {
    return deviceIndex == m_deviceIndex && getDeviceIdentity() == deviceIdentity(deviceInfo);
}

Hss1394Controller::~Hss1394Controller() {
    // Closing must happen here: once the base destructor runs, virtual calls no longer reach this
    // class.
    if (isOpen()) {
        close();
    }
}

int Hss1394Controller::open() {
    if (isOpen()) {
        qDebug() << "HSS1394 device" << getName() << "already open";
        return -1;
    }
    if (getName() == QLatin1String("None")) {
        return -1;
    }
    controllerDebug("Hss1394Controller: Opening" << getName() << "index" << m_deviceIndex);

    hss1394::Node* pNode = hss1394::Node::instance();
    m_pChannel = pNode->openChannel(static_cast<unsigned int>(m_deviceIndex));
    if (!m_pChannel) {
        qDebug() << "HSS1394 device" << getName() << "could not be opened";
        m_pListener = nullptr;
        return -1;
    }

    m_pListener = new DeviceChannelListener(this, getName());
    // The default connection type looks at the emitting thread, so a signal raised on the bus's
    // thread is queued to the controller's thread. The overloads must be named because both
    // signals and both slots share one name.
    connect(m_pListener,
            qOverload<unsigned char, unsigned char, unsigned char, tarvo::Duration>(
                    &DeviceChannelListener::incomingData),
            this,
            qOverload<unsigned char, unsigned char, unsigned char, tarvo::Duration>(
                    &Hss1394Controller::receive));
    connect(m_pListener,
            qOverload<QByteArray, tarvo::Duration>(&DeviceChannelListener::incomingData),
            this,
            qOverload<const QByteArray&, tarvo::Duration>(&Hss1394Controller::receive));

    if (!m_pChannel->installListener(m_pListener)) {
        // Without a listener the channel is of no use: give it back and
        // stay closed.
        qDebug() << "HSS1394 channel listener could not be installed for device" << getName();
        delete m_pListener;
        m_pListener = nullptr;
        if (!pNode->releaseChannel(m_pChannel)) {
            qDebug() << "HSS1394 device" << getName() << "could not be released";
        }
        m_pChannel = nullptr;
        return -1;
    }

    if (getName().contains(QLatin1String("SCS.1d"), Qt::CaseInsensitive)) {
        // A platter timer period of 60.
        const uint8_t period[3] = {0x3C, 0x00, 0x00};
        // A result of 0 means that the request failed. This is only logged, and open() still
        // succeeds.
        if (m_pChannel->sendUserControl(3, period, 3) == 0) {
            qWarning() << "Unable to set SCS.1d platter timer period.";
        }
    }

    setOpen(true);
    startEngine();
    return 0;
}

void Hss1394Controller::disconnectListener() {
    if (m_pListener) {
        disconnect(m_pListener, nullptr, this, nullptr);
    }
}

int Hss1394Controller::close() {
    if (!isOpen()) {
        qDebug() << "HSS1394 device" << getName() << "already closed";
        return -1;
    }
    // New input is cut off first, so that it does not reach an engine that is going away. The
    // engine and the output handlers end while m_pChannel is still set, since send() and
    // sendShortMsg() drop everything without it.
    disconnectListener();
    stopEngine();
    MidiController::close();
    if (!hss1394::Node::instance()->releaseChannel(m_pChannel)) {
        qDebug() << "HSS1394 device" << getName() << "could not be released";
        return -1;
    }
    m_pChannel = nullptr;
    // Deleted only after the channel is released, because until then the channel may still call
    // the listener.
    delete m_pListener;
    m_pListener = nullptr;
    setOpen(false);
    return 0;
}

void Hss1394Controller::send(const QByteArray& data) {
    if (!m_pChannel) {
        return;
    }
    m_pChannel->sendBytes(reinterpret_cast<const uint8_t*>(data.constData()),
            static_cast<unsigned int>(data.size()),
            true);
    controllerDebug(midiSysexText(getName(), data, tarvo::Duration()));
}

void Hss1394Controller::sendShortMsg(
        unsigned char status, unsigned char byte1, unsigned char byte2) {
    if (!m_pChannel) {
        return;
    }
    const uint8_t message[3] = {status, byte1, byte2};
    m_pChannel->sendBytes(message, 3, true);
    controllerDebug(midiMessageText(getName(),
            status,
            byte1,
            byte2,
            midiChannelFromStatus(status),
            midiOpCodeFromStatus(status),
            tarvo::Duration()));
}
