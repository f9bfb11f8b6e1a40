/*
 * Makes repeatable test music, stores it through libsndfile and computes reference fingerprints.
 * melody() depends only on its arguments, so a test can rebuild the same samples from a seed.
 * decodeAndFingerprint() ends in rawFingerprint(), so both references go through the same
 * Chromaprint calls and differ only in where the samples come from.
 */
#include "test/unit/fingerprinttestaudio.h"

#include <chromaprint.h>
#include <sndfile.h>

#include <QUrl>
#include <cmath>

#include "sources/soundsourceproxy.h"
#include "util/samplebuffer.h"
#include "util/sampleutil.h"

namespace fingerprinttestaudio {

std::vector<int16_t> melody(int frames, int channels, unsigned seed) {
    constexpr double kPi = 3.14159265358979323846;
    constexpr int kNoteFrames = kSampleRate / 4;
    constexpr int kDelayFrames = 441;
    std::vector<double> mono(static_cast<size_t>(frames));
    unsigned state = seed * 2654435761u + 12345u;
    // A linear congruential generator, relying on unsigned arithmetic wrapping around. Its low
    // bits repeat after short periods, so eight are dropped. Chords and noise draw from the same
    // state: one draw more or less changes all that follow.
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    double frequencies[3] = {220.0, 277.2, 329.6};
    double phases[3] = {0.0, 0.0, 0.0};
    for (int frame = 0; frame < frames; ++frame) {
        // A new chord every 11025 frames, a quarter of a second. Frame 0 draws one too, so the
        // initial frequencies above are not heard.
        if (frame % kNoteFrames == 0) {
            for (double& frequency : frequencies) {
                // Semitones from 110 Hz up to about 880 Hz.
                frequency = 110.0 * std::pow(2.0, static_cast<double>(next() % 36) / 12.0);
            }
        }
        double value = 0.0;
        for (int voice = 0; voice < 3; ++voice) {
            // The phases run on across chord changes, so a new frequency starts where the old wave
            // stopped.
            phases[voice] += 2.0 * kPi * frequencies[voice] / kSampleRate;
            value += std::sin(phases[voice]) + 0.4 * std::sin(2.0 * phases[voice]) +
                    0.2 * std::sin(3.0 * phases[voice]);
        }
        const double noise = (static_cast<double>(next() % 2001) - 1000.0) / 1000.0;
        const double envelope = 1.0 - 0.6 * static_cast<double>(frame % kNoteFrames) / kNoteFrames;
        // A voice stays within 1.6 and three within 4.8, so the peak is below 0.17 * 4.8 + 0.01 =
        // 0.826 and the conversion to 16 bits cannot overflow.
        mono[static_cast<size_t>(frame)] = 0.17 * envelope * value + 0.01 * noise;
    }
    std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
    for (int frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < channels; ++channel) {
            // The delay is 10 ms: frame 1000 on the right takes mono frame 559, and frames before
            // 441 repeat the first value.
            const int source = channel == 0 ? frame : std::max(0, frame - kDelayFrames);
            const double gain = channel == 0 ? 1.0 : 0.7;
            samples[static_cast<size_t>(frame) * channels + channel] = static_cast<int16_t>(
                    std::lround(gain * mono[static_cast<size_t>(source)] * 32767.0));
        }
    }
    return samples;
}

bool writeFile(const QString& path, const std::vector<int16_t>& samples, int channels,
        int format) {
    SF_INFO info{};
    info.samplerate = kSampleRate;
    info.channels = channels;
    info.format = format | SF_FORMAT_PCM_16;
    SNDFILE* pFile = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!pFile) {
        return false;
    }
    const sf_count_t frames = static_cast<sf_count_t>(samples.size() / channels);
    const bool ok = sf_writef_short(pFile, samples.data(), frames) == frames;
    // sf_close() stands before the && so that the file is closed after a short write too.
    return sf_close(pFile) == 0 && ok;
}

QString rawFingerprint(const int16_t* pSamples, int sampleCount, int channels, int sampleRate) {
    ChromaprintContext* pContext = chromaprint_new(CHROMAPRINT_ALGORITHM_DEFAULT);
    QString fingerprint;
    char* pEncoded = nullptr;
    // Each step runs only if the one before succeeded; after a failure the text stays empty and
    // the context is still freed.
    if (chromaprint_start(pContext, sampleRate, channels) &&
            chromaprint_feed(pContext, pSamples, sampleCount) && chromaprint_finish(pContext) &&
            chromaprint_get_fingerprint(pContext, &pEncoded)) {
        // Copies the text, since Chromaprint's buffer is released below.
        fingerprint = QString::fromLatin1(pEncoded);
    }
    chromaprint_dealloc(pEncoded);
    chromaprint_free(pContext);
    return fingerprint;
}

// Reads the full range without a cut-off, so the result can be held against ChromaPrinter's only
// for files no longer than kFingerprintSeconds.
QString decodeAndFingerprint(const QString& path) {
    SoundSourceProxy proxy(QUrl::fromLocalFile(path));
    const tarvo::AudioSourcePointer pSource = proxy.openAudioSource();
    if (!pSource) {
        return QString();
    }
    const tarvo::IndexRange range = pSource->frameIndexRange();
    tarvo::SampleBuffer buffer(pSource->frames2samples(range.length()));
    const tarvo::ReadableSampleFrames read = pSource->readSampleFrames(
            tarvo::WritableSampleFrames(range, tarvo::SampleBuffer::WritableSlice(buffer)));
    // The count of samples really read, over all channels, which may be less than was asked for.
    const SINT samples = read.readableLength();
    std::vector<int16_t> s16(static_cast<size_t>(samples));
    SampleUtil::convertFloat32ToS16(s16.data(), read.readableData(), samples);
    return rawFingerprint(s16.data(), static_cast<int>(samples),
            static_cast<int>(pSource->channelCount()), static_cast<int>(pSource->sampleRate()));
}

} // namespace fingerprinttestaudio
