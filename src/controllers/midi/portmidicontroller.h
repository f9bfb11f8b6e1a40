#pragma once

#include <portmidi.h>

#include <array>
#include <memory>

#include "controllers/midi/midicontroller.h"
#include "controllers/midi/portmididevice.h"

// A MIDI controller on one PortMidi input port and, when the device has
// one, its output port. Input is read when the manager polls: short and
// real-time messages are delivered at once, System Exclusive messages once
// their 0xF7 arrived (at most 1024 bytes; longer ones are cut with a
// warning). Lives on the controller thread.
class PortMidiController : public MidiController {
    Q_OBJECT
  public:
    static constexpr int kInputBufferSize = 1024;
    static constexpr int kSysexBufferSize = 1024;

    // Either information may be null. The occurrence counts the earlier
    // ports of the same names, so that two such devices are told apart.
    PortMidiController(const PmDeviceInfo* pInputDeviceInfo,
            const PmDeviceInfo* pOutputDeviceInfo,
            int inputDeviceIndex,
            int outputDeviceIndex,
            int occurrence = 0);
    ~PortMidiController() override;

    static QString deviceIdentity(const PmDeviceInfo* pInputDeviceInfo,
            const PmDeviceInfo* pOutputDeviceInfo,
            int occurrence);
    // Whether this controller is the one for these ports.
    bool isPorts(int inputDeviceIndex, int outputDeviceIndex, const QString& identity) const;

    bool isPolling() const override {
        return true;
    }

  protected:
    void send(const QByteArray& data) override;
    void sendShortMsg(unsigned char status, unsigned char byte1, unsigned char byte2) override;

    std::unique_ptr<PortMidiDevice> m_pInputDevice;
    std::unique_ptr<PortMidiDevice> m_pOutputDevice;

  protected slots:
    int open() override;
    int close() override;
    bool poll() override;

  private:
    std::array<PmEvent, kInputBufferSize> m_midiBuffer;
    std::array<unsigned char, kSysexBufferSize> m_sysexBuffer;
    int m_sysexLength;
    bool m_inSysex;
    bool m_sysexTruncated;
};
