/*
 * Watches the bytes of a FLAC stream on their way out, so that the length in its header can be
 * filled in while recording goes on. aboutToWrite keeps a copy of the stream's head and counts
 * audio frames; updateHeader multiplies that count by the block size from the copy and patches the
 * result into the output. Both rely on the callback's current position, which updateHeader must
 * therefore restore.
 */
#include "encoder/encodersndfileflac.h"

#include <algorithm>
#include <cstring>

#include "encoder/encodercallback.h"
#include "encoder/encoderflacsettings.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("EncoderSndfileFlac");

// libFLAC's stream: "fLaC", the STREAMINFO block (a 4-byte block header
// and 34 bytes), other metadata blocks, then each frame in one write.
constexpr qint64 kStreamHeadBytes = 42;
// The minimum and maximum block sizes are the first two 16-bit fields of STREAMINFO, right after
// the 4-byte marker and the 4-byte block header.
constexpr int kMinBlockSizeOffset = 8;
constexpr int kMaxBlockSizeOffset = 10;
// The low 4 bits of this byte and the 4 bytes after it.
constexpr qint64 kTotalSamplesOffset = 21;

// A frame of a stream with fixed block sizes starts with this sync code.
bool isFixedBlockFrame(const unsigned char* pBytes, qint64 count) {
    // A stream with variable block sizes has 0xF9 as its second byte, so its frames are not
    // counted and the header is left alone.
    return count >= 2 && pBytes[0] == 0xFF && pBytes[1] == 0xF8;
}

// The casts keep bytes from 0x80 up from turning negative where char is signed. The bytes 0x10
// 0x00 give 4096.
int bigEndian16(const QByteArray& bytes, int offset) {
    return (static_cast<unsigned char>(bytes.at(offset)) << 8) |
            static_cast<unsigned char>(bytes.at(offset + 1));
}

} // namespace

EncoderSndfileFlac::EncoderSndfileFlac(EncoderCallback* pCallback)
        : EncoderWave(pCallback),
          m_compression(0.0),
          m_framesWritten(0) {
}

void EncoderSndfileFlac::setEncoderSettings(const EncoderSettings& settings) {
    // Plain assignment drops the format of an earlier call before the sample width is added.
    m_sfInfo.format = SF_FORMAT_FLAC;
    const int radio = settings.getSelectedOption(EncoderFlacSettings::kBitsGroup);
    switch (radio) {
    case 0:
        m_sfInfo.format |= SF_FORMAT_PCM_16;
        break;
    case 1:
        m_sfInfo.format |= SF_FORMAT_PCM_24;
        break;
    default:
        m_sfInfo.format |= SF_FORMAT_PCM_16;
        kLogger.warning().noquote() << " Unexpected radio index on setEncoderSettings:"
                                    << radio << ". reverting to Flac 16bits";
        break;
    }
    // Maps levels 0 to 8 onto libsndfile's 0.0 to 1.0; level 5 becomes 0.625.
    m_compression = settings.getCompression() * 0.125;
}

// The command acts on m_pSndfile, so the base class's initStream has to run first.
void EncoderSndfileFlac::initStream() {
    EncoderWave::initStream();
    double level = m_compression;
    sf_command(m_pSndfile, SFC_SET_COMPRESSION_LEVEL, &level, sizeof(level));
}

void EncoderSndfileFlac::aboutToWrite(const unsigned char* pBytes, qint64 count) {
    const qint64 position = callback()->tell();
    if (position < 0) {
        return;
    }
    if (position < kStreamHeadBytes) {
        // Clips a write that runs past the head, so that only bytes below 42 are copied. A later
        // rewrite of the head replaces the copy in the same way.
        const qint64 end = std::min(position + count, kStreamHeadBytes);
        if (m_streamHead.size() < end) {
            m_streamHead.resize(static_cast<int>(end));
        }
        std::memcpy(m_streamHead.data() + position, pBytes, static_cast<size_t>(end - position));
    } else if (isFixedBlockFrame(pBytes, count)) {
        ++m_framesWritten;
    }
}

void EncoderSndfileFlac::updateHeader() {
    // The low 7 bits of byte 4 are the block type, 0 for STREAMINFO; the top bit only marks the
    // last metadata block and is masked off.
    if (m_framesWritten == 0 || m_streamHead.size() < kStreamHeadBytes ||
            !m_streamHead.startsWith("fLaC") || (m_streamHead.at(4) & 0x7F) != 0) {
        return;
    }
    // Every frame but the last holds one block; the last is not written yet.
    const int blockSize = bigEndian16(m_streamHead, kMinBlockSizeOffset);
    // Equal, nonzero sizes mean fixed blocks; otherwise frames times block size would not give the
    // length.
    if (blockSize == 0 || blockSize != bigEndian16(m_streamHead, kMaxBlockSizeOffset)) {
        return;
    }
    const quint64 samples = m_framesWritten * static_cast<quint64>(blockSize);
    // The header field has 36 bits, so a larger count is not written at all rather than cut short.
    if (samples >> 36) {
        return;
    }
    const qint64 position = callback()->tell();
    if (position < kStreamHeadBytes) {
        return;
    }
    // The upper half of the first byte belongs to the bits-per-sample field and is kept. For 100
    // frames of 4096 samples, 409600 is 0x64000, so the lower half is 0 and the other bytes are 00
    // 06 40 00.
    const unsigned char bytes[5] = {
            static_cast<unsigned char>((m_streamHead.at(static_cast<int>(kTotalSamplesOffset)) & 0xF0) |
                    ((samples >> 32) & 0x0F)),
            static_cast<unsigned char>(samples >> 24),
            static_cast<unsigned char>(samples >> 16),
            static_cast<unsigned char>(samples >> 8),
            static_cast<unsigned char>(samples)};
    callback()->seek(kTotalSamplesOffset);
    callback()->write(nullptr, bytes, 0, static_cast<int>(sizeof(bytes)));
    // Without this the next frame would overwrite the metadata that follows the patched field.
    callback()->seek(position);
}
