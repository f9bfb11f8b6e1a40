#include "track/beatgrid.h"

#include <mutex>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

#include "track/track.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("BeatGrid");

const QString kVersion = QStringLiteral("BeatGrid-2.0");

// A position this close to a beat (in beat lengths) counts as on it.
constexpr double kBeatEpsilon = 0.01;

// The legacy stored form: two little-endian doubles, the BPM and the
// first beat in frames.
constexpr int kLegacyByteCount = 16;

// Stored frame positions span 2^32 frames, twice as many samples: a beat
// longer than that leaves no room for a second one, and beat positions
// computed from it are no longer finite.
constexpr double kMaxBeatLengthSamples = 2.0 * 4294967296.0;

// Exact on the bits, whatever the floating-point mode of the thread.
bool isExactZero(double value) {
    quint64 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return (bits & ~(quint64(1) << 63)) == 0;
}

bool isNormalByBits(double value) {
    quint64 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    const quint64 exponent = (bits >> 52) & 0x7ff;
    return exponent != 0 && exponent != 0x7ff;
}

// Stored frame positions are signed 32-bit; out-of-range values saturate
// instead of overflowing.
qint32 toFramePosition(double frames) {
    if (std::isnan(frames)) {
        return 0;
    }
    constexpr double kMin = std::numeric_limits<qint32>::min();
    constexpr double kMax = std::numeric_limits<qint32>::max();
    return static_cast<qint32>(std::trunc(std::clamp(frames, kMin, kMax)));
}

// Beat positions handed out are even sample positions (whole frames).
double makeEven(double samples) {
    double result = std::floor(samples);
    if (std::fmod(result, 2.0) != 0.0) {
        result -= 1.0;
    }
    return result;
}

double readLittleEndianDouble(const char* pBytes) {
    const quint64 bits = qFromLittleEndian<quint64>(pBytes);
    double value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

class BeatGridIterator final : public BeatIterator {
  public:
    BeatGridIterator(double dBeatLength, double dFirstBeat, double dEndSample)
            : m_dBeatLength(dBeatLength),
              m_dCurrentSample(dFirstBeat),
              m_dEndSample(dEndSample) {
    }

    bool hasNext() const override {
        return m_dBeatLength > 0 && m_dCurrentSample <= m_dEndSample;
    }

    double next() override {
        const double beat = m_dCurrentSample;
        m_dCurrentSample += m_dBeatLength;
        return beat;
    }

  private:
    double m_dBeatLength;
    double m_dCurrentSample;
    double m_dEndSample;
};

} // anonymous namespace

BeatGrid::BeatGrid(const Track& track, int sampleRate)
        : m_iSampleRate(sampleRate > 0 ? sampleRate : track.getSampleRate()),
          m_dBeatLength(0.0) {
    moveToThread(track.thread());
}

BeatGrid::BeatGrid(const Track& track, int sampleRate, const QByteArray& byteArray)
        : BeatGrid(track, sampleRate) {
    readByteArray(byteArray);
}

BeatGrid::BeatGrid(const BeatGrid& other)
        : Beats(),
          QObject() {
    std::unique_lock<std::recursive_mutex> lock(other.m_mutex);
    m_subVersion = other.m_subVersion;
    m_iSampleRate = other.m_iSampleRate;
    m_grid = other.m_grid;
    m_dBeatLength = other.m_dBeatLength;
    lock.unlock();
    moveToThread(other.thread());
}

void BeatGrid::setGrid(double dBpm, double dFirstBeatSample) {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if (!(dBpm >= 0.0) || !std::isfinite(dBpm)) {
        // Negative, NaN or infinite: no tempo, an invalid grid.
        dBpm = 0.0;
    }
    m_grid.mutable_first_beat()->set_frame_position(toFramePosition(dFirstBeatSample * 0.5));
    setBpmAndBeatLength(dBpm);
}

void BeatGrid::setSubVersion(const QString& subVersion) {
    m_subVersion = subVersion;
}

void BeatGrid::moveBeat(double dBeatSample, double dNewBeatSample) {
    Q_UNUSED(dBeatSample);
    Q_UNUSED(dNewBeatSample);
}

QByteArray BeatGrid::toByteArray() const {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    const std::string output = m_grid.SerializeAsString();
    return QByteArray(output.data(), static_cast<int>(output.length()));
}

BeatsPointer BeatGrid::clone() const {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    return BeatsPointer(new BeatGrid(*this));
}

QString BeatGrid::getVersion() const {
    return kVersion;
}

QString BeatGrid::getSubVersion() const {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    return m_subVersion;
}

double BeatGrid::findNextBeat(double dSamples) const {
    return findNthBeat(dSamples, 1);
}

double BeatGrid::findPrevBeat(double dSamples) const {
    return findNthBeat(dSamples, -1);
}

bool BeatGrid::findPrevNextBeats(double dSamples,
        double* dpPrevBeatSamples,
        double* dpNextBeatSamples) const {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if (!isValid()) {
        *dpPrevBeatSamples = -1;
        *dpNextBeatSamples = -1;
        return false;
    }
    const double dFirstBeatSample = firstBeatSample();
    const double dBeatLength = m_dBeatLength;
    lock.unlock();
    prevNextBeats(dFirstBeatSample, dBeatLength, dSamples, dpPrevBeatSamples, dpNextBeatSamples);
    return true;
}

// static
void BeatGrid::prevNextBeats(double dFirstBeatSample,
        double dBeatLength,
        double dSamples,
        double* dpPrevBeatSamples,
        double* dpNextBeatSamples) {
    const double beatFraction = (dSamples - dFirstBeatSample) / dBeatLength;
    double prevBeat = std::floor(beatFraction);
    double nextBeat = std::ceil(beatFraction);
    if (std::fabs(nextBeat - beatFraction) < kBeatEpsilon) {
        // On (or just before) a beat: it is the previous one.
        prevBeat = nextBeat;
        nextBeat = nextBeat + 1;
    }
    *dpPrevBeatSamples = makeEven(dFirstBeatSample + prevBeat * dBeatLength);
    *dpNextBeatSamples = makeEven(dFirstBeatSample + nextBeat * dBeatLength);
}

double BeatGrid::findClosestBeat(double dSamples) const {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if (!isValid()) {
        return -1;
    }
    double prevBeat;
    double nextBeat;
    findPrevNextBeats(dSamples, &prevBeat, &nextBeat);
    return closerBeat(dSamples, prevBeat, nextBeat);
}

double BeatGrid::findNthBeat(double dSamples, int n) const {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if (!isValid() || n == 0) {
        return -1;
    }
    return nthBeat(firstBeatSample(), m_dBeatLength, dSamples, n);
}

// static
double BeatGrid::nthBeat(double dFirstBeatSample, double dBeatLength, double dSamples, int n) {
    const double beatFraction = (dSamples - dFirstBeatSample) / dBeatLength;
    double prevBeat = std::floor(beatFraction);
    double nextBeat = std::ceil(beatFraction);
    // A position close enough to a beat counts as on it in both directions.
    if (std::fabs(nextBeat - beatFraction) < kBeatEpsilon) {
        prevBeat = nextBeat;
    } else if (std::fabs(prevBeat - beatFraction) < kBeatEpsilon) {
        nextBeat = prevBeat;
    }
    double dClosestSample;
    if (n > 0) {
        dClosestSample = dFirstBeatSample + (nextBeat + n - 1) * dBeatLength;
    } else {
        dClosestSample = dFirstBeatSample + (prevBeat + n + 1) * dBeatLength;
    }
    return makeEven(dClosestSample);
}

std::unique_ptr<BeatIterator> BeatGrid::findBeats(
        double startSample, double stopSample) const {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if (!isValid() || startSample > stopSample) {
        return nullptr;
    }
    const double curBeat = findNextBeat(startSample);
    if (curBeat == -1) {
        return nullptr;
    }
    return std::make_unique<BeatGridIterator>(m_dBeatLength, curBeat, stopSample);
}

bool BeatGrid::hasBeatInRange(double startSample, double stopSample) const {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if (!isValid() || startSample > stopSample) {
        return false;
    }
    const double curBeat = findNextBeat(startSample);
    return curBeat != -1 && curBeat <= stopSample;
}

double BeatGrid::getBpm() const {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if (!isValid()) {
        return 0;
    }
    return bpm();
}

double BeatGrid::getBpmRange(double startSample, double stopSample) const {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if (!isValid() || startSample > stopSample) {
        return -1;
    }
    return bpm();
}

double BeatGrid::getBpmAroundPosition(double curSample, int n) const {
    Q_UNUSED(curSample);
    Q_UNUSED(n);
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if (!isValid()) {
        return -1;
    }
    return bpm();
}

void BeatGrid::addBeat(double dBeatSample) {
    Q_UNUSED(dBeatSample);
}

void BeatGrid::removeBeat(double dBeatSample) {
    Q_UNUSED(dBeatSample);
}

void BeatGrid::translate(double dNumSamples) {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if (!isValid()) {
        return;
    }
    const double newFirstBeatFrames = (firstBeatSample() + dNumSamples) * 0.5;
    m_grid.mutable_first_beat()->set_frame_position(toFramePosition(newFirstBeatFrames));
    lock.unlock();
    emit updated();
}

void BeatGrid::scale(enum BpmScale scale) {
    double bpm = getBpm();
    switch (scale) {
    case ScaleDouble:
        bpm *= 2;
        break;
    case ScaleHalve:
        bpm *= 1.0 / 2;
        break;
    case ScaleTwoThirds:
        bpm *= 2.0 / 3;
        break;
    case ScaleThreeFourths:
        bpm *= 3.0 / 4;
        break;
    case ScaleFourThirds:
        bpm *= 4.0 / 3;
        break;
    case ScaleThreeHalves:
        bpm *= 3.0 / 2;
        break;
    default:
        return;
    }
    setBpm(bpm);
}

void BeatGrid::setBpm(double dBpm) {
    if (!std::isfinite(dBpm)) {
        // A non-finite tempo would make a "valid" grid of beat length 0.
        dBpm = 0.0;
    }
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if (dBpm > getMaxBpm()) {
        dBpm = getMaxBpm();
    }
    setBpmAndBeatLength(dBpm);
    lock.unlock();
    emit updated();
}

bool BeatGrid::readByteArray(const QByteArray& byteArray) {
    tarvo::track::io::BeatGrid grid;
    if (grid.ParseFromArray(byteArray.constData(), byteArray.size())) {
        if (!isStorableBpm(grid.bpm().bpm())) {
            return false;
        }
        std::unique_lock<std::recursive_mutex> lock(m_mutex);
        m_grid = grid;
        updateBeatLength();
        return true;
    }
    if (byteArray.size() == kLegacyByteCount) {
        const double legacyBpm = readLittleEndianDouble(byteArray.constData());
        const double legacyFirstBeatFrames = readLittleEndianDouble(byteArray.constData() + 8);
        if (!isStorableBpm(legacyBpm)) {
            return false;
        }
        setGrid(legacyBpm, legacyFirstBeatFrames * 2);
        return true;
    }
    // Anything else leaves the grid empty.
    return false;
}

bool BeatGrid::isStorableBpm(double dBpm) const {
    // Decided on the bits: with denormals-are-zero on (a library loaded
    // into the process may switch it on), a subnormal BPM compares equal to
    // 0 but still makes the beat length infinite once it is flushed to 0.
    if (!std::isnan(dBpm) && (std::signbit(dBpm) || isExactZero(dBpm))) {
        // No tempo: an invalid grid, as setBpm stores it.
        return true;
    }
    // Not finite, subnormal, beyond the limit of setBpm, or so slow that
    // one beat outlasts every position.
    if (!isNormalByBits(dBpm) || dBpm > getMaxBpm() ||
            m_iSampleRate * 60.0 / dBpm * 2 > kMaxBeatLengthSamples) {
        kLogger.warning() << "readByteArray: refusing stored beats with a BPM of" << dBpm;
        return false;
    }
    return true;
}

double BeatGrid::firstBeatSample() const {
    return static_cast<double>(2 * static_cast<qint64>(m_grid.first_beat().frame_position()));
}

double BeatGrid::bpm() const {
    return m_grid.bpm().bpm();
}

bool BeatGrid::isValid() const {
    const double dBpm = bpm();
    return m_iSampleRate > 0 && dBpm > 0 && std::isfinite(dBpm);
}

void BeatGrid::setBpmAndBeatLength(double dBpm) {
    m_grid.mutable_bpm()->set_bpm(dBpm);
    updateBeatLength();
}

void BeatGrid::updateBeatLength() {
    const double dBpm = bpm();
    // Only a positive finite tempo gives beats; the length of an invalid
    // grid is never used, so it stays 0 instead of dividing by zero.
    if (dBpm > 0 && std::isfinite(dBpm)) {
        m_dBeatLength = m_iSampleRate * 60.0 / dBpm * 2;
    } else {
        m_dBeatLength = 0.0;
    }
}
