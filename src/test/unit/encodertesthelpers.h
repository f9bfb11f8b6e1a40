#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "encoder/encodercallback.h"

namespace encodertest {

// An in-memory file: writes land at the current position, seeks move it.
class MemoryCallback : public EncoderCallback {
  public:
    void write(const unsigned char* pHeader,
            const unsigned char* pBody,
            int headerLen,
            int bodyLen) override;
    qint64 tell() override {
        return m_position;
    }
    void seek(qint64 position) override {
        m_position = position;
        ++m_seeks;
    }
    qint64 filelength() override {
        return m_bytes.size();
    }

    const QByteArray& bytes() const {
        return m_bytes;
    }
    // Sizes of the header and body parts, in the order of the writes.
    const std::vector<std::pair<int, int>>& writes() const {
        return m_writes;
    }
    int seeks() const {
        return m_seeks;
    }

  private:
    void writeBytes(const unsigned char* pData, int length);

    QByteArray m_bytes;
    qint64 m_position = 0;
    int m_seeks = 0;
    std::vector<std::pair<int, int>> m_writes;
};

// Interleaved stereo: a sine of the frequency on both channels, the right
// one inverted when asked.
std::vector<float> stereoSine(int frames, double frequency, int samplerate,
        float amplitude, bool invertRight = false);

// Decodes the file through the program's own sound sources into
// interleaved stereo (a mono file on both channels); empty when it
// cannot be opened.
struct Decoded {
    int samplerate = 0;
    int channels = 0;
    std::vector<float> samples;
};
Decoded decodeFile(const QString& path);

// Writes the bytes to the file; false when that fails.
bool writeFile(const QString& path, const QByteArray& bytes);

// Root mean square of one channel of interleaved stereo, over
// [firstFrame, lastFrame).
double channelRms(const std::vector<float>& samples, int channel, int firstFrame, int lastFrame);
// Frequency of one channel from its rising zero crossings.
double channelFrequency(const std::vector<float>& samples, int channel, int samplerate,
        int firstFrame, int lastFrame);

} // namespace encodertest
