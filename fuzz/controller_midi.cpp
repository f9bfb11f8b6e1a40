// MIDI short messages into a MIDI controller running a shipped preset and
// its scripts: the first byte picks the preset, then every three bytes are
// one message (status, control, value) as the device reader delivers it.
#include "controllerinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialize();
    if (size < 1) {
        return 0;
    }
    fuzz::FuzzMidiController controller;
    controller.open();
    if (!fuzz::loadShippedPreset<MidiControllerPreset>(&controller,
                {QStringLiteral("Korvan-MX2.midi.xml"), QStringLiteral("Lumo-Pad-16.midi.xml")},
                data[0])) {
        return 0;
    }
    qint64 nanos = 0;
    for (size_t i = 1; i + 3 <= size; i += 3) {
        nanos += 1000000;
        controller.receive(data[i], data[i + 1], data[i + 2], tarvo::Duration::fromNanos(nanos));
        fuzz::settle();
    }
    controller.close();
    fuzz::settle();
    return 0;
}
