/*
 * Makes damaged variants of a file's bytes and reads decoded audio to its end while recording what
 * went wrong. A test usually damages the bytes, stores them with writeCopy() and passes the path
 * to openAndReadAll(), which opens a source and hands it to readAll(). Odd reads are counted
 * instead of ending the run, and each chunk keeps its frame range so that samplesOf() can join the
 * pieces again.
 */
#include "test/unit/damagedfile.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <algorithm>
#include <random>

#include "sources/soundsourceproxy.h"
#include "test/tarvotest.h"
#include "test/unit/threadcputime.h"
#include "util/samplebuffer.h"

namespace damagedfile {

namespace {

// Makes the fixture's data directory reachable without a fixture.
struct TestDataDir : TarvoTest {
    using TarvoTest::makeTestDataDir;
};

// Keeps a count inside the data: for 10 bytes, -1 gives 0 and 99 gives 10. The loops and fills
// below rely on this to stay within the array.
int clampedCount(const QByteArray& data, int byteCount) {
    return std::clamp(byteCount, 0, static_cast<int>(data.size()));
}

} // namespace

// An unreadable file and an empty one give the same result.
QByteArray readBytes(const QString& filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return file.readAll();
}

QByteArray cutAt(const QByteArray& data, double fraction) {
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    // The cast drops the fraction: 10 bytes at 0.55 give 5.
    return data.left(static_cast<int>(data.size() * clamped));
}

QByteArray keepFirst(const QByteArray& data, int byteCount) {
    return data.left(clampedCount(data, byteCount));
}

QByteArray overwriteRandom(const QByteArray& data, int offset, int length, quint32 seed) {
    QByteArray result = data;
    const int begin = clampedCount(data, offset);
    // A negative length counts as 0 and changes nothing. With 10 bytes, offset 8 and length 100
    // the range is 8 to 10.
    const int end = clampedCount(data, begin + std::max(length, 0));
    // The generator's sequence is fixed by the standard, but the distribution's is not, so another
    // standard library may give other bytes for the same seed.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byteValue(0, 255);
    for (int i = begin; i < end; ++i) {
        result[i] = static_cast<char>(byteValue(random));
    }
    return result;
}

QByteArray zeroFirst(const QByteArray& data, int byteCount) {
    QByteArray result = data;
    // The non-const begin() detaches the copy from data, so the caller's bytes stay as they were.
    std::fill_n(result.begin(), clampedCount(data, byteCount), '\0');
    return result;
}

QString writeCopy(const QByteArray& data, const QString& baseName, const QString& suffix) {
    const QString filePath =
            QDir(TestDataDir::makeTestDataDir()).absoluteFilePath(baseName + '.' + suffix);
    QFile file(filePath);
    // A short write counts as a failure too. An older copy of the same name is replaced.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(data) != data.size()) {
        return QString();
    }
    return filePath;
}

std::vector<CSAMPLE> ReadAllResult::samplesOf(tarvo::IndexRange frames) const {
    std::vector<CSAMPLE> samples;
    // The first frame still wanted. For frames 990 to 1020 and chunks of 1000, the first chunk
    // gives 990 to 1000 and the second 1000 to 1020.
    SINT next = frames.start();
    for (const Chunk& chunk : chunks) {
        if (next >= frames.end()) {
            break;
        }
        if (!chunk.frames.containsIndex(next)) {
            continue;
        }
        const SINT last = std::min(chunk.frames.end(), frames.end());
        const auto first = chunk.samples.begin() + (next - chunk.frames.start()) * channelCount;
        samples.insert(samples.end(), first, first + (last - next) * channelCount);
        next = last;
    }
    // A gap leaves next short of the end; the partial samples are then dropped.
    if (next < frames.end()) {
        return std::vector<CSAMPLE>();
    }
    return samples;
}

ReadAllResult readAll(tarvo::AudioSource* pSource,
        std::chrono::milliseconds timeLimit,
        SINT chunkFrames,
        bool continuePastEmptyReads) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    const qint64 cpuStarted = threadCpuNanos();
    ReadAllResult result;
    result.opened = true;
    result.frameIndexRange = pSource->frameIndexRange();
    result.channelCount = pSource->channelCount();
    tarvo::SampleBuffer buffer(pSource->frames2samples(chunkFrames));
    SINT frameIndex = result.frameIndexRange.start();
    while (frameIndex < result.frameIndexRange.end()) {
        if (Clock::now() - started > timeLimit) {
            result.timedOut = true;
            break;
        }
        // Starts where the last read ended, so a short read loses nothing: after 300 of 1000
        // frames the next request begins at 300. The last request is cut to what remains.
        const tarvo::IndexRange request = tarvo::IndexRange::forward(frameIndex,
                std::min(chunkFrames, result.frameIndexRange.end() - frameIndex));
        const tarvo::ReadableSampleFrames readable =
                pSource->readSampleFrames(tarvo::WritableSampleFrames(
                        request, tarvo::SampleBuffer::WritableSlice(buffer)));
        const tarvo::IndexRange frames = readable.frameIndexRange();
        if (frames.start() != request.start() || frames.length() > request.length() ||
                frames.start() > frames.end()) {
            ++result.misplacedReads;
        }
        if (frames.empty()) {
            ++result.emptyReads;
            if (!continuePastEmptyReads) {
                break;
            }
            // Skips the whole chunk; asking for the same frames again could go on until the time
            // limit.
            frameIndex = request.end();
            continue;
        }
        Chunk chunk;
        chunk.frames = frames;
        // Copied because the buffer is used again for the next read.
        chunk.samples.assign(readable.readableData(),
                readable.readableData() + readable.readableLength());
        result.chunks.push_back(std::move(chunk));
        result.framesRead += frames.length();
        // A misplaced read must not move the reading backwards.
        frameIndex = std::max(frames.end(), frameIndex + 1);
    }
    result.elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    result.cpuTime = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::nanoseconds(threadCpuNanos() - cpuStarted));
    return result;
}

ReadAllResult openAndReadAll(const QString& filePath,
        std::chrono::milliseconds timeLimit,
        SINT chunkFrames,
        bool continuePastEmptyReads) {
    SoundSourceProxy proxy(QUrl::fromLocalFile(filePath));
    const tarvo::AudioSourcePointer pSource =
            proxy.openAudioSource(tarvo::AudioSource::OpenParams(2, 0));
    // The default result has opened false; readAll() sets it to true.
    if (!pSource) {
        return ReadAllResult();
    }
    ReadAllResult result =
            readAll(pSource.data(), timeLimit, chunkFrames, continuePastEmptyReads);
    // The result owns copies of its samples, so it stays valid after the source is closed.
    proxy.closeAudioSource();
    return result;
}

} // namespace damagedfile
