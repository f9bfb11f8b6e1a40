#pragma once

#include <portmidi.h>

#include <QList>
#include <QString>

#include "controllers/midi/midienumerator.h"

// Whether an input port and an output port of these names belong to one
// device.
bool shouldLinkInputToOutput(const QString& input, const QString& output);

class PortMidiController;

// PortMidi's port list; a test stands in for the library.
class PortMidiPorts {
  public:
    virtual ~PortMidiPorts() = default;
    virtual PmError initialize();
    virtual PmError terminate();
    virtual int count();
    virtual const PmDeviceInfo* info(int index);

    static PortMidiPorts* system();
};

// Lists PortMidi's ports and makes one controller per input port, paired
// with the output port of the same device. PortMidi is initialised for the
// enumerator's lifetime. A rescan keeps the controller of each port pair
// still present (same indexes and identity), makes new ones for new pairs
// and deletes those of pairs gone. Deleting the enumerator deletes them.
class PortMidiEnumerator : public MidiEnumerator {
    Q_OBJECT
  public:
    explicit PortMidiEnumerator(PortMidiPorts* pPorts = PortMidiPorts::system());
    ~PortMidiEnumerator() override;

    QList<Controller*> queryDevices() override;

  private:
    PortMidiPorts* const m_pPorts;
    QList<PortMidiController*> m_devices; // owned, in PortMidi's order
};
