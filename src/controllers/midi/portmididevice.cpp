/*
 * Hands each call to the PortMidi function of the same purpose, with m_pStream as the shared
 * state: an open call fills it, the other calls use it.
 */
#include "controllers/midi/portmididevice.h"

PortMidiDevice::PortMidiDevice(const PmDeviceInfo* pDeviceInfo, int deviceIndex)
        : m_pDeviceInfo(pDeviceInfo),
          m_deviceIndex(deviceIndex),
          m_pStream(nullptr) {
}

PmError PortMidiDevice::openInput(int bufferSize) {
    return Pm_OpenInput(&m_pStream, m_deviceIndex, nullptr, bufferSize, nullptr, nullptr);
}

PmError PortMidiDevice::openOutput() {
    // The last 0 is the latency. With it PortMidi sends at once and ignores timestamps, so the
    // write methods can pass 0 as theirs.
    return Pm_OpenOutput(&m_pStream, m_deviceIndex, nullptr, 0, nullptr, nullptr, 0);
}

PmError PortMidiDevice::close() {
    const PmError result = Pm_Close(m_pStream);
    // isOpen() tests this pointer.
    m_pStream = nullptr;
    return result;
}

PmError PortMidiDevice::poll() {
    return Pm_Poll(m_pStream);
}

int PortMidiDevice::read(PmEvent* pBuffer, int length) {
    return Pm_Read(m_pStream, pBuffer, length);
}

PmError PortMidiDevice::writeShort(PmMessage message) {
    return Pm_WriteShort(m_pStream, 0, message);
}

PmError PortMidiDevice::writeSysEx(unsigned char* pMessage) {
    return Pm_WriteSysEx(m_pStream, 0, pMessage);
}
