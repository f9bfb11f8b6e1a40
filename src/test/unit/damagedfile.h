#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <vector>

#include "sources/audiosource.h"
#include "util/indexrange.h"

// Damaged copies of good files for the decoder tests: every routine works
// on bytes and returns a new byte array; writeCopy() puts the result under
// the test data directory ("src/test/test_data", removed by the TarvoTest
// fixture) with the file suffix that selects the decoder.
namespace damagedfile {

// The whole file; empty when it cannot be read.
QByteArray readBytes(const QString& filePath);

// The first fraction (0.0 to 1.0) of the bytes, rounded down.
QByteArray cutAt(const QByteArray& data, double fraction);

// Only the first byteCount bytes (e.g. the header alone).
QByteArray keepFirst(const QByteArray& data, int byteCount);

// The bytes in [offset, offset + length) (clamped to the data) replaced by
// pseudo-random bytes; the same seed gives the same bytes.
QByteArray overwriteRandom(const QByteArray& data, int offset, int length, quint32 seed);

// The first byteCount bytes (clamped) set to zero.
QByteArray zeroFirst(const QByteArray& data, int byteCount);

// Writes the bytes to "<test data dir>/<baseName>.<suffix>", creating the
// directory; the absolute path, or empty on failure.
QString writeCopy(const QByteArray& data, const QString& baseName, const QString& suffix);

// One non-empty read and its interleaved samples.
struct Chunk {
    tarvo::IndexRange frames;
    std::vector<CSAMPLE> samples;
};

// What reading a file from its first to its last frame gave.
struct ReadAllResult {
    bool opened = false;
    tarvo::IndexRange frameIndexRange;
    SINT channelCount = 0;
    // Every non-empty read in order.
    std::vector<Chunk> chunks;
    SINT framesRead = 0;
    int emptyReads = 0;
    // Reads whose result did not start at the requested frame, or held
    // more frames than requested.
    int misplacedReads = 0;
    // The time limit ended the reading before the range's end.
    bool timedOut = false;
    std::chrono::milliseconds elapsed{0};
    // The reading thread's processor time: what a busy machine takes from
    // it elsewhere does not count.
    std::chrono::milliseconds cpuTime{0};

    // The samples of the frames, when the reads delivered all of them;
    // otherwise empty.
    std::vector<CSAMPLE> samplesOf(tarvo::IndexRange frames) const;
};

// Reads the source's whole frame range in chunks of chunkFrames from its
// start. After an empty read it goes on behind the chunk when
// continuePastEmptyReads, else it stops. The time limit is checked between
// reads (a single read is not interrupted).
ReadAllResult readAll(tarvo::AudioSource* pSource,
        std::chrono::milliseconds timeLimit,
        SINT chunkFrames = 4096,
        bool continuePastEmptyReads = true);

// Opens the file through SoundSourceProxy (every provider of its
// extension, as the application does; stereo requested) and reads it all
// as readAll(). opened is false when no provider opens it.
ReadAllResult openAndReadAll(const QString& filePath,
        std::chrono::milliseconds timeLimit,
        SINT chunkFrames = 4096,
        bool continuePastEmptyReads = true);

} // namespace damagedfile
