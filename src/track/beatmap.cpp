/*
 * Keeps a track's beats as a list of separate frame positions, so the tempo may vary along the
 * track. Queries take the recursive mutex, turn the sample position into a frame and search the
 * list by bisection, which relies on ascending positions. Beats may be disabled: they stay in the
 * list but are passed over by searches, iteration and BPM figures. Static helpers do the searching
 * on a list passed to them and take no lock themselves. An edit changes the list under the lock,
 * recomputes the cached BPM over the whole map, releases the lock and then emits updated().
 */
#include "track/beatmap.h"

#include <mutex>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "track/beatutils.h"
#include "track/track.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("BeatMap");

const QString kVersion = QStringLiteral("BeatMap-1.0");

// A position this close to a beat, in seconds, counts as on it.
constexpr double kOnBeatSeconds = 0.1;

// The BPM range in which the statistics may fold a map's tempo: none.
constexpr int kMinBpm = 0;
constexpr int kMaxBpm = 9999;

// Stored frame positions are 32-bit. The limits are held in 64 bits so that kMinFrame - 1 and
// kMaxFrame + 1 can be formed without overflow.
constexpr qint64 kMinFrame = std::numeric_limits<qint32>::min();
constexpr qint64 kMaxFrame = std::numeric_limits<qint32>::max();

// floor(sample * 0.5), saturated to the range of stored frame positions
// (one beyond on each side, so that comparisons stay correct).
qint64 sampleToFrame(double dSamples) {
    // NaN would fail both range comparisons below and reach the integer cast, which is undefined
    // for it.
    if (std::isnan(dSamples)) {
        return 0;
    }
    // Two samples make one frame. Rounding goes down for negative values too: sample 7 gives frame
    // 3, sample -1 gives frame -1.
    const double frames = std::floor(dSamples * 0.5);
    // Saturate while the value is still a double, as casting one outside the range of qint64 is
    // undefined.
    if (frames <= static_cast<double>(kMinFrame - 1)) {
        return kMinFrame - 1;
    }
    if (frames >= static_cast<double>(kMaxFrame + 1)) {
        return kMaxFrame + 1;
    }
    return static_cast<qint64>(frames);
}

// The result is always even, so the -1 that searches return for "no beat" can never be a real beat
// position. Widening first keeps the doubling from overflowing 32 bits. An odd sample does not
// survive the round trip: 7 becomes frame 3 and comes back as 6.
double frameToSample(qint32 frame) {
    return static_cast<double>(2 * static_cast<qint64>(frame));
}

// Brings values beyond the stored range, including the saturated results of sampleToFrame, back to
// the nearest position that can be stored.
qint32 clampFrame(qint64 frame) {
    return static_cast<qint32>(std::clamp(frame, kMinFrame, kMaxFrame));
}

// Walks a half-open range of the map's own list without copying it or holding the mutex. Between
// calls the current position is either an enabled beat or the end, which is why hasNext() is a
// plain comparison.
class BeatMapIterator final : public BeatIterator {
  public:
    typedef std::vector<tarvo::track::io::Beat>::const_iterator Iterator;

    BeatMapIterator(Iterator start, Iterator end)
            : m_currentBeat(start),
              m_endBeat(end) {
        // The range may begin with disabled beats; hasNext() would otherwise report one of them.
        skipDisabledBeats();
    }

    bool hasNext() const override {
        return m_currentBeat != m_endBeat;
    }

    // Call only after hasNext() returned true, since the current beat is dereferenced without a
    // check.
    double next() override {
        const double beat = frameToSample(m_currentBeat->frame_position());
        ++m_currentBeat;
        skipDisabledBeats();
        return beat;
    }

  private:
    void skipDisabledBeats() {
        while (m_currentBeat != m_endBeat && !m_currentBeat->enabled()) {
            ++m_currentBeat;
        }
    }

    Iterator m_currentBeat;
    Iterator m_endBeat;
};

} // anonymous namespace

// The other public constructors delegate here, so they start from an empty list and a cached BPM
// of 0 before they load beats.
BeatMap::BeatMap(const Track& track, int sampleRate)
        : m_iSampleRate(sampleRate > 0 ? sampleRate : track.getSampleRate()),
          m_dCachedBpm(0.0) {
    // A QObject belongs to the thread that created it and can only be pushed to another from
    // there, so this is done during construction.
    moveToThread(track.thread());
}

BeatMap::BeatMap(const Track& track, int sampleRate, const QVector<double>& beats)
        : BeatMap(track, sampleRate) {
    if (!beats.isEmpty()) {
        createFromBeatVector(beats);
    }
}

BeatMap::BeatMap(const Track& track, int sampleRate, const QByteArray& byteArray)
        : BeatMap(track, sampleRate) {
    readByteArray(byteArray);
}

// A QObject cannot be copied, so the base starts fresh and signal connections are not carried
// over. The new object also has its own mutex; the one locked here is the source's, so that list
// and cached BPM are taken from the same state.
BeatMap::BeatMap(const BeatMap& other)
        : Beats(),
          QObject() {
    std::unique_lock<std::recursive_mutex> lock(other.m_mutex);
    m_subVersion = other.m_subVersion;
    m_iSampleRate = other.m_iSampleRate;
    m_dCachedBpm = other.m_dCachedBpm;
    m_beats = other.m_beats;
    lock.unlock();
    moveToThread(other.thread());
}

// Expects positions in frames, not samples, and keeps only those that rise strictly. For 100, 100,
// 90, 200 it stores 100 and 200.
void BeatMap::createFromBeatVector(const QVector<double>& beats) {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    qint64 previousFrame = -1;
    for (const double beatFrames : beats) {
        // NaN becomes -1 and is thus discarded below. Clamping happens on the double, so that the
        // cast stays defined for huge or infinite values.
        const qint64 frame = std::isnan(beatFrames)
                ? -1
                : static_cast<qint64>(std::clamp(std::floor(beatFrames),
                          static_cast<double>(kMinFrame), static_cast<double>(kMaxFrame)));
        // previousFrame starts at -1, so a first beat on frame 0 is accepted. A discarded beat
        // does not change the value later beats are compared with.
        if (frame <= previousFrame || frame < 0) {
            qDebug() << "BeatMap::createFromVector: beats not in increasing order or negative";
            qDebug() << "discarding beat " << frame;
            continue;
        }
        Beat beat;
        beat.set_frame_position(static_cast<qint32>(frame));
        m_beats.push_back(beat);
        previousFrame = frame;
    }
    refreshCachedBpm();
}

// Parsing and sorting work on a local list; the map is touched only once that has succeeded, so
// bytes that do not parse leave it as it was.
bool BeatMap::readByteArray(const QByteArray& byteArray) {
    tarvo::track::io::BeatMap map;
    if (!map.ParseFromArray(byteArray.constData(), byteArray.size())) {
        qDebug() << "ERROR: Could not parse BeatMap from QByteArray of size"
                 << byteArray.size();
        return false;
    }
    BeatList storedBeats(map.beat().begin(), map.beat().end());
    // Every search relies on ascending, distinct positions: stored lists
    // written by anything else are put in order, and of beats on one
    // frame the first stored stays.
    const auto byFrame = [](const Beat& lhs, const Beat& rhs) {
        return lhs.frame_position() < rhs.frame_position();
    };
    const auto sameFrame = [](const Beat& lhs, const Beat& rhs) {
        return lhs.frame_position() == rhs.frame_position();
    };
    // Looks for the first neighbours that are equal or descending. Lists already in strict order,
    // such as 10, 20, 30, skip the sort.
    const bool ordered = std::adjacent_find(storedBeats.cbegin(), storedBeats.cend(),
                                 [](const Beat& lhs, const Beat& rhs) {
                                     return lhs.frame_position() >= rhs.frame_position();
                                 }) == storedBeats.cend();
    if (!ordered) {
        kLogger.warning() << "readByteArray: stored beats out of order or repeated;"
                          << "sorting" << storedBeats.size() << "beats";
        // The sort must be stable for the first stored of several beats on one frame to come
        // first, because std::unique keeps the first of each run.
        std::stable_sort(storedBeats.begin(), storedBeats.end(), byFrame);
        storedBeats.erase(std::unique(storedBeats.begin(), storedBeats.end(), sameFrame),
                storedBeats.end());
    }
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    m_beats.insert(m_beats.end(), storedBeats.begin(), storedBeats.end());
    refreshCachedBpm();
    return true;
}

void BeatMap::setSubVersion(const QString& subVersion) {
    m_subVersion = subVersion;
}

QByteArray BeatMap::toByteArray() const {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    tarvo::track::io::BeatMap map;
    for (const Beat& beat : m_beats) {
        *map.add_beat() = beat;
    }
    const std::string output = map.SerializeAsString();
    return QByteArray(output.data(), static_cast<int>(output.length()));
}

// The copy constructor locks the same mutex again in this thread, which works only because the
// mutex is recursive.
BeatsPointer BeatMap::clone() const {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    return BeatsPointer(new BeatMap(*this));
}

QString BeatMap::getVersion() const {
    return kVersion;
}

QString BeatMap::getSubVersion() const {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    return m_subVersion;
}

// Needs the mutex held. A valid map may still consist of disabled beats only, in which case
// searches find nothing.
bool BeatMap::isValid() const {
    return m_iSampleRate > 0 && !m_beats.empty();
}

BeatMap::BeatList::const_iterator BeatMap::lowerBound(qint64 frame) const {
    return lowerBound(m_beats, frame);
}

BeatMap::BeatList::const_iterator BeatMap::upperBound(qint64 frame) const {
    return upperBound(m_beats, frame);
}

// static
BeatMap::BeatList::const_iterator BeatMap::lowerBound(const BeatList& beats, qint64 frame) {
    return std::lower_bound(beats.cbegin(), beats.cend(), frame,
            [](const Beat& beat, qint64 value) {
                return beat.frame_position() < value;
            });
}

// static
BeatMap::BeatList::const_iterator BeatMap::upperBound(const BeatList& beats, qint64 frame) {
    return std::upper_bound(beats.cbegin(), beats.cend(), frame,
            [](qint64 value, const Beat& beat) {
                return value < beat.frame_position();
            });
}

// static
void BeatMap::findSurroundingBeats(const BeatList& beats,
        int sampleRate,
        qint64 frame,
        BeatList::const_iterator* pOnBeat,
        BeatList::const_iterator* pPrevBeat,
        BeatList::const_iterator* pNextBeat) {
    // The tolerance in frames: at a sample rate of 44100, a beat less than 4410 frames away counts
    // as the one the position is on.
    const double epsilonFrames = kOnBeatSeconds * sampleRate;
    const auto end = beats.cend();
    *pOnBeat = end;
    *pPrevBeat = end;
    *pNextBeat = end;
    // Start one beat before the lower bound, so that a beat just before
    // the position can count as the beat it is on.
    auto it = lowerBound(beats, frame);
    if (it != beats.cbegin()) {
        --it;
    }
    // Disabled beats are reported too; callers skip them. The loop stops at an on-beat, leaving
    // pNextBeat at the end, so callers must look at pOnBeat first. With beats on frames 0 and
    // 22050 at 44100 Hz, frame 10000 lies between the two, while frame 21000 is on the second,
    // 1050 frames away.
    for (; it != end; ++it) {
        const qint64 delta = it->frame_position() - frame;
        if (std::abs(delta) < epsilonFrames) {
            *pOnBeat = it;
            break;
        } else if (delta < 0) {
            *pPrevBeat = it;
        } else {
            *pNextBeat = it;
            break;
        }
    }
}

double BeatMap::findNextBeat(double dSamples) const {
    return findNthBeat(dSamples, 1);
}

double BeatMap::findPrevBeat(double dSamples) const {
    return findNthBeat(dSamples, -1);
}

bool BeatMap::findPrevNextBeats(double dSamples,
        double* dpPrevBeatSamples,
        double* dpNextBeatSamples) const {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if (!isValid()) {
        *dpPrevBeatSamples = -1;
        *dpNextBeatSamples = -1;
        return false;
    }
    return prevNextBeats(m_beats, m_iSampleRate, dSamples, dpPrevBeatSamples, dpNextBeatSamples);
}

// static
bool BeatMap::prevNextBeats(const BeatList& beats,
        int sampleRate,
        double dSamples,
        double* dpPrevBeatSamples,
        double* dpNextBeatSamples) {
    *dpPrevBeatSamples = -1;
    *dpNextBeatSamples = -1;
    BeatList::const_iterator onBeat;
    BeatList::const_iterator prevBeat;
    BeatList::const_iterator nextBeat;
    findSurroundingBeats(beats, sampleRate, sampleToFrame(dSamples), &onBeat, &prevBeat, &nextBeat);
    const auto end = beats.cend();
    // A position on a beat takes that beat as the previous one and the following beat as the next.
    // This differs from nthBeat, where the on-beat is the first in both directions.
    if (onBeat != end) {
        prevBeat = onBeat;
        nextBeat = onBeat + 1;
    }
    for (auto it = nextBeat; it != end; ++it) {
        if (it->enabled()) {
            *dpNextBeatSamples = frameToSample(it->frame_position());
            break;
        }
    }
    if (prevBeat != end) {
        // The loop has no end condition because the beginning must be checked before stepping
        // back; decrementing the begin iterator is undefined.
        for (auto it = prevBeat;; --it) {
            if (it->enabled()) {
                *dpPrevBeatSamples = frameToSample(it->frame_position());
                break;
            }
            if (it == beats.cbegin()) {
                break;
            }
        }
    }
    return *dpPrevBeatSamples != -1 && *dpNextBeatSamples != -1;
}

double BeatMap::findClosestBeat(double dSamples) const {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if (!isValid()) {
        return -1;
    }
    double prevBeat;
    double nextBeat;
    // The return value is ignored on purpose: false also means that just one side has a beat. A
    // missing side is passed on as -1.
    findPrevNextBeats(dSamples, &prevBeat, &nextBeat);
    return closerBeat(dSamples, prevBeat, nextBeat);
}

double BeatMap::findNthBeat(double dSamples, int n) const {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if (!isValid()) {
        return -1;
    }
    return nthBeat(m_beats, m_iSampleRate, dSamples, n);
}

// static
double BeatMap::nthBeat(const BeatList& beats, int sampleRate, double dSamples, int n) {
    // There is no zeroth beat: n counts from 1 forwards and from -1 backwards.
    if (n == 0) {
        return -1;
    }
    BeatList::const_iterator onBeat;
    BeatList::const_iterator prevBeat;
    BeatList::const_iterator nextBeat;
    findSurroundingBeats(beats, sampleRate, sampleToFrame(dSamples), &onBeat, &prevBeat, &nextBeat);
    const auto end = beats.cend();
    // The on-beat counts as the first beat either way. With beats at samples 0, 44100 and 88200
    // and the position at 44100, n = 1 and n = -1 both give 44100, n = 2 gives 88200 and n = -2
    // gives 0.
    if (onBeat != end) {
        prevBeat = onBeat;
        nextBeat = onBeat;
    }
    if (n > 0) {
        // Only enabled beats use up the count, as the enabled check short-circuits before n is
        // changed.
        for (auto it = nextBeat; it != end; ++it) {
            if (it->enabled() && --n == 0) {
                return frameToSample(it->frame_position());
            }
        }
        return -1;
    }
    if (prevBeat == end) {
        return -1;
    }
    for (auto it = prevBeat;; --it) {
        if (it->enabled() && ++n == 0) {
            return frameToSample(it->frame_position());
        }
        if (it == beats.cbegin()) {
            return -1;
        }
    }
}

// Both ends of the range are included. The iterator points into m_beats and the lock ends with
// this call, so any later edit of the list invalidates it.
std::unique_ptr<BeatIterator> BeatMap::findBeats(
        double startSample, double stopSample) const {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if (!isValid() || startSample > stopSample) {
        return nullptr;
    }
    const auto first = lowerBound(sampleToFrame(startSample));
    const auto last = upperBound(sampleToFrame(stopSample));
    // Null means that no stored beat lies in the range. If the range holds only disabled beats,
    // the caller still gets an iterator, whose hasNext() is false at once.
    if (first >= last) {
        return nullptr;
    }
    return std::make_unique<BeatMapIterator>(first, last);
}

bool BeatMap::hasBeatInRange(double startSample, double stopSample) const {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if (!isValid() || startSample > stopSample) {
        return false;
    }
    const double curBeat = findNextBeat(startSample);
    return curBeat != -1 && curBeat <= stopSample;
}

double BeatMap::getBpm() const {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if (!isValid()) {
        return -1;
    }
    return m_dCachedBpm;
}

double BeatMap::getBpmRange(double startSample, double stopSample) const {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if (!isValid()) {
        return -1;
    }
    return calculateBpmBetween(sampleToFrame(startSample), sampleToFrame(stopSample));
}

double BeatMap::getBpmAroundPosition(double curSample, int n) const {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if (!isValid()) {
        return -1;
    }
    qint64 startFrame;
    qint64 stopFrame;
    bpmWindow(m_beats, m_iSampleRate, curSample, n, &startFrame, &stopFrame);
    return calculateBpmBetween(startFrame, stopFrame);
}

// static
void BeatMap::bpmWindow(const BeatList& beats,
        int sampleRate,
        double curSample,
        int n,
        qint64* pStartFrame,
        qint64* pStopFrame) {
    const double firstBeat = frameToSample(beats.front().frame_position());
    const double lastBeat = frameToSample(beats.back().frame_position());
    // A window of 2n beats around the position, shifted inside the map
    // where it would reach beyond the first or last beat.
    double lowerBound = nthBeat(beats, sampleRate, curSample, -n);
    // Too few beats before the position: start from the first one. In a map of ten beats with n =
    // 4 and a position between beats 2 and 3, the window becomes beats 1 to 8.
    if (lowerBound == -1) {
        lowerBound = firstBeat;
    }
    // lowerBound is itself a beat and counts as the first, so 2n beats lie in the window, both
    // ends included.
    double upperBound = nthBeat(beats, sampleRate, lowerBound, 2 * n);
    if (upperBound == -1) {
        upperBound = lastBeat;
        // Too few beats after it: end at the last beat and count back from there. With ten beats,
        // n = 4 and a position between beats 9 and 10, the window becomes beats 3 to 10. With n =
        // 0 every search fails and the window is the whole map.
        lowerBound = nthBeat(beats, sampleRate, upperBound, -2 * n);
        if (lowerBound == -1) {
            lowerBound = firstBeat;
        }
    }
    *pStartFrame = sampleToFrame(lowerBound);
    *pStopFrame = sampleToFrame(upperBound);
}

// Needs the mutex held and must follow every change to m_beats, since getBpm() returns the cached
// value without checking it.
void BeatMap::refreshCachedBpm() {
    if (!isValid()) {
        m_dCachedBpm = 0;
        return;
    }
    m_dCachedBpm = calculateBpmBetween(
            m_beats.front().frame_position(), m_beats.back().frame_position());
}

double BeatMap::calculateBpmBetween(qint64 startFrame, qint64 stopFrame) const {
    if (stopFrame < startFrame) {
        return -1;
    }
    std::vector<double> beatFrames;
    // The upper bound makes stopFrame inclusive, so a beat exactly on either limit counts.
    const auto last = upperBound(stopFrame);
    for (auto it = lowerBound(startFrame); it < last; ++it) {
        if (it->enabled()) {
            beatFrames.push_back(it->frame_position());
        }
    }
    // Happens when the range has no beats or only disabled ones. The -1 then also ends up in the
    // cached BPM if the range was the whole map.
    if (beatFrames.empty()) {
        return -1;
    }
    return bpmOfFrames(beatFrames.data(), beatFrames.data() + beatFrames.size(), m_iSampleRate);
}

// static
double BeatMap::bpmOfFrames(const double* pFirst, const double* pLast, int sampleRate) {
    return BeatUtils::calculateBpm(pFirst, pLast, sampleRate, kMinBpm, kMaxBpm);
}

void BeatMap::addBeat(double dBeatSample) {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    const qint64 frame = sampleToFrame(dBeatSample);
    // The out-of-range marks of sampleToFrame show up here: a beat that cannot be stored is
    // refused, without a signal, instead of being moved to the limit.
    if (frame < kMinFrame || frame > kMaxFrame) {
        return;
    }
    const auto it = lowerBound(frame);
    if (it != m_beats.cend() && it->frame_position() == frame) {
        // A beat already sits there.
        return;
    }
    Beat beat;
    beat.set_frame_position(static_cast<qint32>(frame));
    // Inserting at the lower bound keeps the list ascending.
    m_beats.insert(it, beat);
    refreshCachedBpm();
    // Directly connected slots run inside the emit, so the lock is released first to keep other
    // threads from waiting on them.
    lock.unlock();
    emit updated();
}

// Matches the exact frame, without the tolerance the searches use: samples 100 and 101 both remove
// a beat on frame 50, sample 102 does not.
void BeatMap::removeBeat(double dBeatSample) {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    const qint64 frame = sampleToFrame(dBeatSample);
    const auto first = lowerBound(frame);
    auto last = first;
    while (last != m_beats.cend() && last->frame_position() == frame) {
        ++last;
    }
    m_beats.erase(first, last);
    refreshCachedBpm();
    lock.unlock();
    emit updated();
}

void BeatMap::moveBeat(double dBeatSample, double dNewBeatSample) {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    const qint64 fromFrame = sampleToFrame(dBeatSample);
    // Unlike in addBeat, a target outside the stored range is moved to the nearest limit.
    const qint32 toFrame = clampFrame(sampleToFrame(dNewBeatSample));
    Beat movedBeat;
    movedBeat.set_frame_position(toFrame);

    const auto first = lowerBound(fromFrame);
    auto last = first;
    while (last != m_beats.cend() && last->frame_position() == fromFrame) {
        // Carries the disabled state over to the new position; the moved beat is otherwise built
        // from scratch.
        if (!last->enabled()) {
            movedBeat.set_enabled(false);
        } else if (movedBeat.has_enabled()) {
            movedBeat.clear_enabled();
        }
        ++last;
    }
    m_beats.erase(first, last);

    // Search again after the erase, which invalidated the earlier iterators. Erasing first also
    // lets a beat move within its own frame. If another beat already occupies the target, that one
    // stays and the moved one is dropped, so positions remain distinct.
    const auto it = lowerBound(toFrame);
    if (it == m_beats.cend() || it->frame_position() != toFrame) {
        m_beats.insert(it, movedBeat);
    }
    refreshCachedBpm();
    lock.unlock();
    emit updated();
}

void BeatMap::translate(double dNumSamples) {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if (!isValid()) {
        return;
    }
    // Rounds down to whole frames, so a shift of -1001 samples moves beats by -501 frames.
    const qint64 numFrames = sampleToFrame(dNumSamples);
    BeatList translated;
    translated.reserve(m_beats.size());
    for (Beat beat : m_beats) {
        const qint64 newFrame = beat.frame_position() + numFrames;
        // Beats pushed before the start of the track are dropped: with a shift of -501 frames,
        // frame 600 becomes 99 and frame 500 disappears. Should none remain, the map becomes
        // invalid and its cached BPM 0.
        if (newFrame >= 0) {
            beat.set_frame_position(clampFrame(newFrame));
            translated.push_back(beat);
        }
    }
    m_beats.swap(translated);
    refreshCachedBpm();
    lock.unlock();
    emit updated();
}

void BeatMap::scale(enum BpmScale scale) {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if (!isValid()) {
        return;
    }
    // Fractions subdivide first and thin out afterwards, so that the kept beats fall on evenly
    // divided positions; the first beat stays in place. At 120 BPM, two thirds goes through 240 to
    // 80, three fourths through 360 to 90, four thirds through 480 to 160 and three halves through
    // 360 to 180.
    switch (scale) {
    case ScaleDouble:
        doubleBeats();
        break;
    case ScaleHalve:
        keepEverySecondBeat();
        break;
    case ScaleTwoThirds:
        doubleBeats();
        keepEveryThirdBeat();
        break;
    case ScaleThreeFourths:
        tripleBeats();
        keepEveryFourthBeat();
        break;
    case ScaleFourThirds:
        quadrupleBeats();
        keepEveryThirdBeat();
        break;
    case ScaleThreeHalves:
        tripleBeats();
        keepEverySecondBeat();
        break;
    // An unknown scale changes nothing, so it also skips the signal.
    default:
        return;
    }
    refreshCachedBpm();
    lock.unlock();
    emit updated();
}

// The tempo here follows from the beat positions, so there is no single value to set.
void BeatMap::setBpm(double dBpm) {
    Q_UNUSED(dBpm);
}

void BeatMap::doubleBeats() {
    subdivideBeats(2);
}

void BeatMap::tripleBeats() {
    subdivideBeats(3);
}

void BeatMap::quadrupleBeats() {
    subdivideBeats(4);
}

void BeatMap::keepEverySecondBeat() {
    keepEveryNthBeat(2);
}

void BeatMap::keepEveryThirdBeat() {
    keepEveryNthBeat(3);
}

void BeatMap::keepEveryFourthBeat() {
    keepEveryNthBeat(4);
}

void BeatMap::subdivideBeats(int numParts) {
    // Besides saving work, this protects size() - 1 from wrapping around and back() from an empty
    // list.
    if (m_beats.empty()) {
        return;
    }
    BeatList subdivided;
    // Each gap yields numParts beats, plus the last beat: 3 beats in 4 parts make 9.
    subdivided.reserve((m_beats.size() - 1) * numParts + 1);
    for (std::size_t i = 0; i + 1 < m_beats.size(); ++i) {
        const qint64 startFrame = m_beats[i].frame_position();
        const qint64 distance = m_beats[i + 1].frame_position() - startFrame;
        subdivided.push_back(m_beats[i]);
        for (int part = 1; part < numParts; ++part) {
            Beat beat;
            // Multiplying before dividing keeps rounding errors from adding up: beats on frames 0
            // and 101 in three parts get new ones on 33 and 67, not 33 and 66.
            beat.set_frame_position(clampFrame(startFrame + part * distance / numParts));
            subdivided.push_back(beat);
        }
    }
    // The loop adds the beat at the start of each gap, so the last one is still to be added.
    subdivided.push_back(m_beats.back());
    m_beats.swap(subdivided);
}

// Counts by list index, so disabled beats take up a place too. Index 0 is always kept: a list that
// had beats never becomes empty, and 7 beats with a step of 3 leave those at 0, 3 and 6.
void BeatMap::keepEveryNthBeat(int step) {
    BeatList kept;
    kept.reserve(m_beats.size() / step + 1);
    for (std::size_t i = 0; i < m_beats.size(); i += step) {
        kept.push_back(m_beats[i]);
    }
    m_beats.swap(kept);
}
