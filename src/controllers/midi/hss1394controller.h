#pragma once

#include <QByteArray>
#include <QObject>

#include "controllers/midi/hss1394.h"
#include "controllers/midi/midicontroller.h"

// Turns the bytes of one HSS1394 channel into MIDI messages. Called on the
// bus's thread; only emits signals, which reach the controller queued.
class DeviceChannelListener : public QObject, public hss1394::ChannelListener {
    Q_OBJECT
  public:
    DeviceChannelListener(QObject* pParent, const QString& name);

    // Three-byte channel messages become short messages; anything else
    // ends the buffer with one packet of the whole buffer.
    void Process(const uint8_t* pBuffer, unsigned int length) override;
    void Disconnected() override;
    void Reconnected() override;

  signals:
    void incomingData(unsigned char status,
            unsigned char control,
            unsigned char value,
            tarvo::Duration timestamp);
    void incomingData(QByteArray data, tarvo::Duration timestamp);

  private:
    const QString m_name;
};

// A MIDI controller on one node of the FireWire bus. Input arrives by
// callback, not by polling. Lives on the controller thread.
class Hss1394Controller : public MidiController {
    Q_OBJECT
  public:
    Hss1394Controller(const hss1394::NodeInfo& deviceInfo, int deviceIndex);
    ~Hss1394Controller() override;

    // Told by the node's GUID.
    static QString deviceIdentity(const hss1394::NodeInfo& deviceInfo);
    // Whether the node at the index is this controller's device.
    bool isNode(const hss1394::NodeInfo& deviceInfo, int deviceIndex) const;

  protected:
    void send(const QByteArray& data) override;
    void sendShortMsg(unsigned char status, unsigned char byte1, unsigned char byte2) override;

  public slots:
    int open() override;
    int close() override;

  private:
    void disconnectListener();

    const hss1394::NodeInfo m_deviceInfo;
    const int m_deviceIndex;
    hss1394::Channel* m_pChannel;        // the bus's; null while closed
    DeviceChannelListener* m_pListener; // child; null while closed
};
