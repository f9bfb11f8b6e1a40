// HID reports into a HID controller running a shipped HID or bulk preset
// and its scripts: the first byte picks the preset, then each report is a
// length byte and that many bytes (up to the 255 of the device reader).
#include <algorithm>

#include "controllerinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialize();
    if (size < 1) {
        return 0;
    }
    fuzz::FuzzHidController controller;
    if (!fuzz::loadShippedPreset<HidControllerPreset>(&controller,
                {QStringLiteral("Sarvi-HX4.hid.xml"), QStringLiteral("Tervas-B1.bulk.xml")},
                data[0])) {
        return 0;
    }
    qint64 nanos = 0;
    size_t i = 1;
    while (i < size) {
        const size_t length = std::min<size_t>(data[i], size - i - 1);
        nanos += 1000000;
        controller.receive(fuzz::toByteArray(data + i + 1, length),
                tarvo::Duration::fromNanos(nanos));
        fuzz::settle();
        i += 1 + length;
    }
    return 0;
}
