#pragma once

#include <sndfile.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QString>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "analyzer/analyzer.h"
#include "track/track.h"

namespace analyzertest {

// Sample value of frame i, channel c.
using SignalFunction = std::function<float(int i, int c)>;

// Writes a float WAV file; false when it cannot be written.
inline bool writeWavFile(const QString& path, int sampleRate, int channels, int frames,
        const SignalFunction& signal) {
    SF_INFO info = {};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* pFile = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!pFile) {
        return false;
    }
    std::vector<float> buffer(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            buffer[static_cast<size_t>(i) * channels + c] = signal(i, c);
        }
    }
    const sf_count_t written = sf_writef_float(pFile, buffer.data(), frames);
    sf_close(pFile);
    return written == frames;
}

inline TrackPointer makeTrack(const QString& path) {
    return Track::createUncached(QFileInfo(path));
}

// A sine of the amplitude (full scale 1.0) on every channel.
inline SignalFunction sine(double frequency, int sampleRate, float amplitude) {
    return [=](int i, int) {
        return amplitude * static_cast<float>(std::sin(2.0 * M_PI * frequency * i / sampleRate));
    };
}

// Runs one analyzer over interleaved stereo samples in the queue's blocks
// of 8192 samples, as the queue calls it; whether it took part.
inline bool runAnalyzer(Analyzer* pAnalyzer, const TrackPointer& pTrack, int sampleRate,
        const std::vector<float>& samples) {
    if (!pAnalyzer->initialize(pTrack, sampleRate, static_cast<int>(samples.size()))) {
        return false;
    }
    for (size_t i = 0; i < samples.size(); i += 8192) {
        pAnalyzer->process(samples.data() + i,
                static_cast<int>(std::min<size_t>(8192, samples.size() - i)));
    }
    pAnalyzer->finalize(pTrack);
    return true;
}

// Pumps the events of the calling thread until the predicate holds or the
// time is up; the predicate's last value.
inline bool waitFor(const std::function<bool()>& predicate, int timeoutMillis = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        if (timer.elapsed() > timeoutMillis) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

} // namespace analyzertest
