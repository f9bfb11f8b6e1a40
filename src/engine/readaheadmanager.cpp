/*
 * Feeds a scaler with source samples and later tells how far playback has really come, since a
 * scaler reads ahead of what it lets out. Positions count interleaved samples, two per frame, and
 * may be fractional. Each read goes through the caching reader, moves the current position and is
 * logged; at a loop trigger the position jumps and the log gets a break there. As the scaler
 * reports consumption, the log is eaten from its oldest end to give the file position. A seek must
 * empty the log, because its stretches describe the old place.
 */
#include "engine/readaheadmanager.h"

#include <algorithm>
#include <cmath>

#include "engine/cachingreader.h"
#include "engine/loopingcontrol.h"
#include "engine/ratecontrol.h"
#include "util/logger.h"
#include "util/realtimewarning.h"
#include "util/sampleutil.h"

namespace {

const tarvo::Logger kLogger("ReadAheadManager");

// Given on the engine thread: counted there, logged by the scheduler.
tarvo::RealtimeWarning s_oddRequest(
        kLogger, "ERROR: Non-even requested_samples to ReadAheadManager::getNextSamples");
tarvo::RealtimeWarning s_negativeRead(
        kLogger, "Need negative samples in ReadAheadManager::getNextSamples. Ignoring read");
tarvo::RealtimeWarning s_noCrossFade(
        kLogger, "ERROR: Couldn't get all needed samples for crossfade.");
tarvo::RealtimeWarning s_readLogFull(kLogger, "Read log full: dropping the oldest entry");
tarvo::RealtimeWarning s_readLogEmpty(
        kLogger, "No read ahead log entries to read from. Case not currently handled.");

// The largest callback, in samples.
constexpr SINT kCrossFadeBufferSize = 160000;

constexpr int kHintFrames = 16384;

// The even sample position nearest to position.
SINT evenSample(double position) {
    // Rounding is done in frames so that the result starts on a frame's first channel: 7.0 gives
    // 3.5 frames, rounded away from zero to 4, so sample 8.
    return static_cast<SINT>(2 * std::round(position / 2));
}

} // namespace

double ReadAheadManager::ReadLogEntry::length() const {
    return std::fabs(virtualPlaypositionEnd - virtualPlaypositionStart);
}

double ReadAheadManager::ReadLogEntry::consume(double numSamples) {
    // Capped at what is left, so the start never passes the end and the direction cannot flip.
    const double taken = std::min(length(), numSamples);
    virtualPlaypositionStart += direction() ? taken : -taken;
    return virtualPlaypositionStart;
}

// Example: 100 to 108 followed by 108 to 116 becomes 100 to 116, while 108 followed by 20 stays
// apart. That break is how getFilePlaypositionFromLog later notices a jump.
bool ReadAheadManager::ReadLogEntry::merge(const ReadLogEntry& other) {
    // Only a stretch that continues this one in the same direction (or an
    // empty one) merges.
    if (virtualPlaypositionEnd != other.virtualPlaypositionStart) {
        return false;
    }
    if (other.virtualPlaypositionStart != other.virtualPlaypositionEnd &&
            direction() != other.direction()) {
        return false;
    }
    virtualPlaypositionEnd = other.virtualPlaypositionEnd;
    return true;
}

// With neither object, getNextSamples finds no trigger and delivers silence, yet still advances
// and logs the position.
ReadAheadManager::ReadAheadManager()
        : ReadAheadManager(nullptr, nullptr) {
}

ReadAheadManager::ReadAheadManager(CachingReader* pReader, LoopingControl* pLoopingControl)
        : m_pLoopingControl(pLoopingControl),
          m_pRateControl(nullptr),
          m_readLog(),
          m_readLogFirst(0),
          m_readLogSize(0),
          m_owedSamples(0.0),
          m_lastReadForward(true),
          m_readSinceSeek(false),
          m_currentPosition(0.0),
          m_pReader(pReader),
          m_pCrossFadeBuffer(SampleUtil::alloc(kCrossFadeBufferSize)),
          m_cacheMissHappened(false) {
}

ReadAheadManager::~ReadAheadManager() {
    SampleUtil::free(m_pCrossFadeBuffer);
}

// Reads at most up to the next trigger, so the result may be shorter than requested. It is 0 when
// the position stands exactly on the trigger: the jump is still made, and the following call reads
// from the target.
int ReadAheadManager::getNextSamples(double dRate, CSAMPLE* pOutput, int requested_samples) {
    if (requested_samples % 2 != 0) {
        s_oddRequest.warn();
        --requested_samples;
    }
    const bool reverse = dRate < 0;

    double target = -1.0;
    const double trigger = m_pLoopingControl
            ? m_pLoopingControl->nextTrigger(reverse, m_currentPosition, &target)
            : -1.0;

    int samplesToRead = requested_samples;
    bool reachedTrigger = false;
    double distance = 0.0;
    int preloopSamples = 0;
    // -1.0 stands for no trigger. A trigger already behind the position gives a negative distance
    // and is ignored.
    if (trigger != -1.0) {
        distance = reverse ? m_currentPosition - trigger : trigger - m_currentPosition;
        if (distance >= 0.0) {
            // Rounded up to whole frames. Playing forward from 100 with the trigger at 105, the
            // distance is 5 and 6 samples are read, one beyond the trigger.
            preloopSamples = static_cast<int>(2 * std::ceil(distance / 2));
            if (requested_samples >= preloopSamples) {
                reachedTrigger = true;
                samplesToRead = preloopSamples;
            }
        }
    }
    if (samplesToRead < 0) {
        s_negativeRead.warn();
        return 0;
    }

    // Only the read is aligned to a frame; the position keeps its fraction, so rounding does not
    // build up over calls.
    const int startSample = evenSample(m_currentPosition);
    const CachingReader::ReadResult result = m_pReader
            ? m_pReader->read(startSample, samplesToRead, reverse, pOutput)
            : CachingReader::UNAVAILABLE;
    if (result == CachingReader::UNAVAILABLE) {
        // A miss plays as silence and the position moves on regardless, so playback keeps its
        // timing. The flag makes the next successful read fade in from zero, which avoids a click.
        SampleUtil::clear(pOutput, samplesToRead);
        m_cacheMissHappened = true;
    } else if (m_cacheMissHappened) {
        SampleUtil::applyRampingGain(pOutput, 0.0f, 1.0f, samplesToRead);
        m_cacheMissHappened = false;
    }

    const double newPosition = m_currentPosition + (reverse ? -samplesToRead : samplesToRead);
    // Logged before the jump, so the entry ends where reading really stopped and the next one,
    // starting at the target, does not merge with it.
    addReadLogEntry(m_currentPosition, newPosition);
    m_currentPosition = newPosition;

    if (!reachedTrigger) {
        return samplesToRead;
    }

    // Jump: continue at the target plus the part of the last frame read
    // beyond the trigger, and crossfade into what precedes the target.
    m_currentPosition = target;
    if (preloopSamples > 0) {
        m_currentPosition = target + (preloopSamples - distance);
    }
    // The second read ends where playback will continue. Forward, with 6 samples up to the trigger
    // and a target of 20, it covers 14 to 20, so the fade leads straight into the next read at 20.
    const int crossFadeStart = evenSample(
            m_currentPosition + (reverse ? preloopSamples : -preloopSamples));
    const CachingReader::ReadResult crossFadeResult = m_pReader
            ? m_pReader->read(crossFadeStart, samplesToRead, reverse, m_pCrossFadeBuffer)
            : CachingReader::UNAVAILABLE;
    if (crossFadeResult == CachingReader::UNAVAILABLE) {
        s_noCrossFade.warn();
        // The fade then runs into silence, and the flag set here ramps the next read up from it.
        SampleUtil::clear(m_pCrossFadeBuffer, samplesToRead);
        m_cacheMissHappened = true;
    }
    if (samplesToRead != 0) {
        SampleUtil::linearCrossfadeBuffers(pOutput, pOutput, m_pCrossFadeBuffer, samplesToRead);
    }
    return samplesToRead;
}

void ReadAheadManager::notifySeek(double seekPosition) {
    m_currentPosition = seekPosition;
    m_cacheMissHappened = false;
    m_readLogFirst = 0;
    m_readLogSize = 0;
    // A debt left from the old place would otherwise be charged to the first reads at the new one.
    m_owedSamples = 0.0;
    m_readSinceSeek = false;
}

void ReadAheadManager::hintReader(double dRate, HintVector* pHintList) {
    Hint hint;
    hint.frameCount = kHintFrames;
    hint.priority = 1;
    if (dRate < 0) {
        // In reverse the window must end at the position: at sample 100000, frame 50000, it starts
        // at frame 33616.
        hint.frame = static_cast<int>(std::ceil(m_currentPosition / 2)) - kHintFrames;
    } else {
        hint.frame = static_cast<int>(std::floor(m_currentPosition / 2));
    }
    // Dropped only if the whole window ends before frame 0; one that reaches into the track is
    // still hinted, even with a negative start.
    if (hint.frame + kHintFrames < 0) {
        return;
    }
    pHintList->append(hint);
}

void ReadAheadManager::addReadLogEntry(
        double virtualPlaypositionStart, double virtualPlaypositionEnd) {
    const ReadLogEntry newEntry{virtualPlaypositionStart, virtualPlaypositionEnd};
    // An empty stretch counts as forward, so it must not overwrite the direction of a reverse
    // read.
    if (virtualPlaypositionStart != virtualPlaypositionEnd) {
        m_lastReadForward = newEntry.direction();
        m_readSinceSeek = true;
    }
    if (m_readLogSize > 0) {
        // The newest entry, wrapped round the ring: first 1020 and size 10 give index 5.
        ReadLogEntry& last = m_readLog[(m_readLogFirst + m_readLogSize - 1) % kReadLogCapacity];
        if (last.merge(newEntry)) {
            return;
        }
    }
    if (m_readLogSize == kReadLogCapacity) {
        // Only when the scaler stops consuming; the oldest reads go.
        s_readLogFull.warn();
        m_readLogFirst = (m_readLogFirst + 1) % kReadLogCapacity;
        --m_readLogSize;
    }
    m_readLog[(m_readLogFirst + m_readLogSize) % kReadLogCapacity] = newEntry;
    ++m_readLogSize;
}

// Example: the log holds 100 to 108 and 12 samples are consumed. The log gives 8, 4 are owed and
// the result is 112. After a read of 108 to 116, consuming 6 asks for 10: 8 from the log, 2 owed,
// result 118, exactly 6 further.
double ReadAheadManager::getFilePlaypositionFromLog(
        double currentFilePlayposition, double numConsumedSamples) {
    if (numConsumedSamples == 0) {
        return currentFilePlayposition;
    }
    if (!m_readSinceSeek) {
        // Taken before any read: a scaler that lets out what it was
        // primed with. Counted all the same.
        s_readLogEmpty.warn();
    }
    // What was consumed past the log's end last time is already in the
    // position given; the log catches up on it first.
    double toConsume = m_owedSamples + numConsumedSamples;
    m_owedSamples = 0.0;
    double filePlayposition = currentFilePlayposition;
    bool consumedAny = false;
    double lastEnd = 0.0;
    while (m_readLogSize > 0 && toConsume > 0) {
        ReadLogEntry& entry = m_readLog[m_readLogFirst];
        if (consumedAny && m_pRateControl) {
            // The scaler has crossed a jump.
            m_pRateControl->notifySeek(entry.virtualPlaypositionStart);
        }
        consumedAny = true;
        const double taken = std::min(entry.length(), toConsume);
        toConsume -= taken;
        filePlayposition = entry.consume(taken);
        lastEnd = entry.virtualPlaypositionEnd;
        if (entry.length() == 0) {
            m_readLogFirst = (m_readLogFirst + 1) % kReadLogCapacity;
            --m_readLogSize;
        }
    }
    if (toConsume > 0) {
        // Taken but not read yet: the next read starts at the current
        // position (after a jump, its target), and pays for it.
        if (consumedAny && lastEnd != m_currentPosition && m_pRateControl) {
            m_pRateControl->notifySeek(m_currentPosition);
        }
        // The log may be empty here, so the direction comes from the last read that had a length.
        filePlayposition = m_lastReadForward ? m_currentPosition + toConsume
                                             : m_currentPosition - toConsume;
        m_owedSamples = toConsume;
    }
    return filePlayposition;
}
