#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <algorithm>

// Byte layout of FLAC files, for tests that damage or patch them.
namespace flacbytes {

// The byte offset of the first audio frame: behind the last metadata block
// (clamped to the data).
inline int audioOffset(const QByteArray& data) {
    int offset = 4;
    bool last = false;
    while (!last && offset + 4 <= data.size()) {
        last = (static_cast<unsigned char>(data[offset]) & 0x80) != 0;
        const int length = (static_cast<unsigned char>(data[offset + 1]) << 16) |
                (static_cast<unsigned char>(data[offset + 2]) << 8) |
                static_cast<unsigned char>(data[offset + 3]);
        offset += 4 + length;
    }
    return std::min(offset, static_cast<int>(data.size()));
}

// The data with the 36-bit total sample count of STREAMINFO (the first
// block behind "fLaC": low 4 bits of byte 21, bytes 22 to 25) replaced.
// STREAMINFO carries no checksum.
inline QByteArray withTotalSamples(QByteArray data, quint64 totalSamples) {
    if (data.size() < 26) {
        return data;
    }
    data[21] = static_cast<char>((data[21] & 0xF0) | ((totalSamples >> 32) & 0x0F));
    for (int i = 0; i < 4; ++i) {
        data[22 + i] = static_cast<char>((totalSamples >> (24 - 8 * i)) & 0xFF);
    }
    return data;
}

} // namespace flacbytes
