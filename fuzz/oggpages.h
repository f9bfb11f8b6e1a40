#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Recomputes the checksum of every complete Ogg page in the bytes. The Ogg
// library drops a page whose checksum does not match, so without this
// almost every mutation of an Ogg file ends at the first changed page and
// never reaches the decoder.
inline void fixOggPageChecksums(uint8_t* data, size_t size) {
    constexpr size_t kHeaderSize = 27;
    size_t pos = 0;
    while (pos + kHeaderSize <= size) {
        uint8_t* page = data + pos;
        if (page[0] != 'O' || page[1] != 'g' || page[2] != 'g' || page[3] != 'S') {
            ++pos;
            continue;
        }
        const size_t segments = page[26];
        if (pos + kHeaderSize + segments > size) {
            return;
        }
        size_t bodySize = 0;
        for (size_t i = 0; i < segments; ++i) {
            bodySize += page[kHeaderSize + i];
        }
        const size_t pageSize = kHeaderSize + segments + bodySize;
        if (pos + pageSize > size) {
            return;
        }
        for (int i = 22; i < 26; ++i) {
            page[i] = 0;
        }
        uint32_t crc = 0;
        for (size_t i = 0; i < pageSize; ++i) {
            crc ^= static_cast<uint32_t>(page[i]) << 24;
            for (int bit = 0; bit < 8; ++bit) {
                crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
            }
        }
        page[22] = static_cast<uint8_t>(crc);
        page[23] = static_cast<uint8_t>(crc >> 8);
        page[24] = static_cast<uint8_t>(crc >> 16);
        page[25] = static_cast<uint8_t>(crc >> 24);
        pos += pageSize;
    }
}

} // namespace fuzz

#ifdef TARVO_LIBFUZZER
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

// libFuzzer's own mutation, then valid checksums on three of four inputs
// (the fourth keeps its broken pages for the library's recovery paths).
extern "C" size_t LLVMFuzzerCustomMutator(
        uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (seed % 4 != 0) {
        fuzz::fixOggPageChecksums(data, size);
    }
    return size;
}
#endif
