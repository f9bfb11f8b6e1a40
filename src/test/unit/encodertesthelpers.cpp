/*
 * Lets tests check an encoder without it touching a file: MemoryCallback gathers the bytes it
 * writes, writeFile() puts them on disk and decodeFile() reads them back as float samples.
 * stereoSine() makes the input, while channelRms() and channelFrequency() measure one channel of a
 * result. Samples are laid out two per frame, so frame i of a channel sits at index 2 * i +
 * channel.
 */
#include "test/unit/encodertesthelpers.h"

#include <QFile>
#include <QUrl>
#include <cmath>

#include "sources/soundsourceproxy.h"
#include "util/samplebuffer.h"

namespace encodertest {

// Overwrites what lies at the position and grows the array only when the write passes its end, so
// a header rewritten after a seek keeps the data behind it. With 100 bytes held, 8 bytes written
// at position 4 replace bytes 4 to 11 and the size stays 100.
void MemoryCallback::writeBytes(const unsigned char* pData, int length) {
    if (length <= 0) {
        return;
    }
    const qint64 end = m_position + length;
    if (end > m_bytes.size()) {
        m_bytes.resize(static_cast<int>(end));
    }
    std::copy(pData, pData + length, m_bytes.begin() + static_cast<int>(m_position));
    m_position = end;
}

void MemoryCallback::write(const unsigned char* pHeader,
        const unsigned char* pBody,
        int headerLen,
        int bodyLen) {
    m_writes.emplace_back(headerLen, bodyLen);
    if (pHeader) {
        writeBytes(pHeader, headerLen);
    }
    writeBytes(pBody, bodyLen);
}

std::vector<float> stereoSine(int frames, double frequency, int samplerate,
        float amplitude, bool invertRight) {
    std::vector<float> samples(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const float value = amplitude *
                static_cast<float>(std::sin(2.0 * M_PI * frequency * i / samplerate));
        samples[2 * i] = value;
        samples[2 * i + 1] = invertRight ? -value : value;
    }
    return samples;
}

Decoded decodeFile(const QString& path) {
    Decoded decoded;
    SoundSourceProxy proxy(QUrl::fromLocalFile(path));
    const tarvo::AudioSourcePointer pSource =
            proxy.openAudioSource();
    if (!pSource) {
        return decoded;
    }
    decoded.samplerate = static_cast<int>(pSource->sampleRate());
    decoded.channels = static_cast<int>(pSource->channelCount());
    constexpr SINT kChunkFrames = 8192;
    tarvo::SampleBuffer buffer(pSource->frames2samples(kChunkFrames));
    const tarvo::IndexRange range = pSource->frameIndexRange();
    SINT frameIndex = range.start();
    while (frameIndex < range.end()) {
        // The last request is cut to the range: 30000 frames are asked for as three times 8192 and
        // then 5424.
        const tarvo::ReadableSampleFrames readable =
                pSource->readSampleFrames(tarvo::WritableSampleFrames(
                        tarvo::IndexRange::forward(frameIndex,
                                std::min(kChunkFrames, range.end() - frameIndex)),
                        tarvo::SampleBuffer::WritableSlice(buffer)));
        const SINT frames = readable.frameIndexRange().length();
        // An empty read ends the loop, since frameIndex advances by what was delivered and would
        // no longer move.
        if (frames <= 0) {
            break;
        }
        const CSAMPLE* pData = readable.readableData();
        for (SINT i = 0; i < frames; ++i) {
            // Interleaved stereo: a mono source on both channels.
            const CSAMPLE left = pData[i * decoded.channels];
            const CSAMPLE right = decoded.channels > 1 ? pData[i * decoded.channels + 1] : left;
            decoded.samples.push_back(left);
            decoded.samples.push_back(right);
        }
        frameIndex += frames;
    }
    return decoded;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
            file.write(bytes) == bytes.size();
}

double channelRms(const std::vector<float>& samples, int channel, int firstFrame, int lastFrame) {
    double sum = 0;
    for (int i = firstFrame; i < lastFrame; ++i) {
        const double value = samples[2 * i + channel];
        sum += value * value;
    }
    // An empty range divides by 1 and yields 0.
    return std::sqrt(sum / std::max(1, lastFrame - firstFrame));
}

double channelFrequency(const std::vector<float>& samples, int channel, int samplerate,
        int firstFrame, int lastFrame) {
    int crossings = 0;
    int first = -1;
    int last = -1;
    for (int i = firstFrame + 1; i < lastFrame; ++i) {
        if (samples[2 * (i - 1) + channel] < 0 && samples[2 * i + channel] >= 0) {
            if (first < 0) {
                first = i;
            }
            last = i;
            ++crossings;
        }
    }
    // A number n of rising crossings spans n - 1 periods, so a result needs at least two. Rises at
    // frames 10, 110 and 210 at 44100 Hz give 2 * 44100 / 200 = 441.
    if (crossings < 2) {
        return 0;
    }
    return (crossings - 1) * static_cast<double>(samplerate) / (last - first);
}

} // namespace encodertest
