#pragma once

#include <QList>
#include <QString>

#include "controllers/midi/midienumerator.h"

// Whether an input port and an output port of these names belong to one
// device.
bool shouldLinkInputToOutput(const QString& input, const QString& output);

// Lists PortMidi's ports and makes one controller per input port, paired
// with the output port of the same device. PortMidi is initialised for the
// enumerator's lifetime. The controllers of a query live until the next
// query or the enumerator's deletion.
class PortMidiEnumerator : public MidiEnumerator {
    Q_OBJECT
  public:
    PortMidiEnumerator();
    ~PortMidiEnumerator() override;

    QList<Controller*> queryDevices() override;

  private:
    void deleteDevices();

    QList<Controller*> m_devices; // owned
};
