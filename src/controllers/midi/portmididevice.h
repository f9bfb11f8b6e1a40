#pragma once

#include <portmidi.h>

// One PortMidi port and its stream. Every call is virtual so that a test
// can stand in for the library. Does not close its stream when deleted.
class PortMidiDevice {
  public:
    PortMidiDevice(const PmDeviceInfo* pDeviceInfo, int deviceIndex);
    virtual ~PortMidiDevice() = default;

    virtual const PmDeviceInfo* deviceInfo() const {
        return m_pDeviceInfo;
    }
    virtual int deviceIndex() const {
        return m_deviceIndex;
    }
    virtual bool isOpen() const {
        return m_pStream != nullptr;
    }
    virtual PmError openInput(int bufferSize);
    virtual PmError openOutput();
    // The stream counts as closed afterwards whatever the result.
    virtual PmError close();
    // 1 when input waits, 0 when none, a negative error.
    virtual PmError poll();
    // The number of events stored, or a negative error.
    virtual int read(PmEvent* pBuffer, int length);
    virtual PmError writeShort(PmMessage message);
    // The bytes up to and including the first 0xF7.
    virtual PmError writeSysEx(unsigned char* pMessage);

  private:
    const PmDeviceInfo* m_pDeviceInfo; // PortMidi's
    int m_deviceIndex;
    PortMidiStream* m_pStream;
};
