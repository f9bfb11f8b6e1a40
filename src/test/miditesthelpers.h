#pragma once

#include <portmidi.h>

#include <QByteArray>
#include <initializer_list>

// The bytes of the numbers, each cut to its low 8 bits.
inline QByteArray bytesOf(std::initializer_list<int> values) {
    QByteArray result;
    for (int value : values) {
        result.append(static_cast<char>(value));
    }
    return result;
}

// A PortMidi port description of interface "Test"; the name is not copied.
inline PmDeviceInfo makePortMidiDeviceInfo(const char* name, int input, int output) {
    PmDeviceInfo info{};
    info.structVersion = 0;
    info.interf = "Test";
    info.name = name;
    info.input = input;
    info.output = output;
    info.opened = 0;
    return info;
}
