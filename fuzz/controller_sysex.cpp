// MIDI system-exclusive messages into a MIDI controller running a shipped
// preset and its scripts. The first byte picks the preset, the second
// which of the preset's script functions also gets every message that
// begins with 0xF0 (the shipped presets bind none); the rest is split
// after each 0xF7 into messages as the device reader assembles them.
#include "controllerinput.h"

namespace {

// The preset with one more script rule: 0xF0 to the chosen script function
// of its own rules.
MidiControllerPreset withSysexRule(const MidiControllerPreset& shipped, uint8_t choice) {
    MidiControllerPreset preset(shipped);
    QList<MidiInputMapping> scriptRules;
    for (const MidiInputMapping& mapping : shipped.inputMappings) {
        if (mapping.options.testFlag(MidiOption::Script)) {
            scriptRules.append(mapping);
        }
    }
    if (!scriptRules.isEmpty()) {
        MidiInputMapping rule = scriptRules.at(choice % scriptRules.size());
        rule.key = MidiKey(0xF0, 0xFF);
        preset.inputMappings.insert(rule.key.key(), rule);
    }
    return preset;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialize();
    if (size < 2) {
        return 0;
    }
    const QStringList names{
            QStringLiteral("Korvan-MX2.midi.xml"), QStringLiteral("Lumo-Pad-16.midi.xml")};
    const ControllerPresetPointer pShipped = fuzz::shippedPreset(names.at(data[0] % 2));
    const auto* pMidi = dynamic_cast<const MidiControllerPreset*>(pShipped.data());
    if (!pMidi) {
        return 0;
    }
    const MidiControllerPreset preset = withSysexRule(*pMidi, data[1]);
    fuzz::prepareControls(&preset);
    fuzz::FuzzMidiController controller;
    controller.open();
    controller.visit(&preset);
    if (!controller.applyPreset(QStringList{fuzz::controllerPresetDirectory()}, true)) {
        return 0;
    }
    const QByteArray bytes = fuzz::toByteArray(data + 2, size - 2);
    qint64 nanos = 0;
    int start = 0;
    while (start < bytes.size()) {
        const int end = bytes.indexOf('\xF7', start);
        const int length = (end < 0 ? bytes.size() : end + 1) - start;
        nanos += 1000000;
        controller.receive(bytes.mid(start, length), tarvo::Duration::fromNanos(nanos));
        fuzz::settle();
        start += length;
    }
    controller.close();
    fuzz::settle();
    return 0;
}
