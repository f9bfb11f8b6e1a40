/*
 * Sizes, fills, writes and parses the array of four-level entries that the displays draw for a
 * track. An object starts either zeroed, sized from the track's length and waiting to be stored,
 * or parsed from bytes stored earlier and counted as stored. The array is a square of stride times
 * stride entries, so it can be larger than the data, and its spare entries start as zero. A saver
 * calls claimStore before its store and finishStore after it. The mutex covers the id, store
 * state, version and description, but not the array, sizes and rates.
 */
#include "waveform/waveform.h"

#include <mutex>

#include "proto/waveform.pb.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("Waveform");

// Band edges in Hz of the analysis' low, mid and high filters.
constexpr double kLowCutoff = 600.0;
constexpr double kMidHighCutoff = 4000.0;

namespace io = tarvo::track::io;

// Reserve makes room for one value per entry up front, so that the add_value calls in toByteArray
// do not have to grow the field.
void initSignal(io::Waveform::Signal* pSignal, int dataSize) {
    pSignal->set_channels(2);
    pSignal->set_type(io::Waveform::Signal::LINEAR);
    pSignal->mutable_value()->Reserve(dataSize);
}

// The level i of a stored band, 0 when the band is not linear or too short.
unsigned char bandValue(const io::Waveform::Signal& signal, int i) {
    // The bounds test lets a band that is shorter than the whole-signal band load with zeros at
    // its end: with 3 stored values, i = 3 gives 0.
    if (signal.type() != io::Waveform::Signal::LINEAR || i >= signal.value_size()) {
        return 0;
    }
    // Only the low 8 bits count: a stored 300 would become 44.
    return static_cast<unsigned char>(signal.value(i) & 0xff);
}

} // namespace

Waveform::Waveform(int audioSampleRate, int audioSamples,
        int desiredVisualSampleRate, int maxVisualSamples)
        : m_id(-1),
          m_storeState(StoreState::NotStored),
          m_dataSize(0),
          m_visualSampleRate(0),
          m_audioVisualRatio(0),
          m_textureStride(1024),
          m_completion(-1) {
    int numberOfVisualSamples = 0;
    // Without a sample rate there is no ratio to divide by. The data size then stays 0, and the
    // array still gets the smallest stride, 256 squared zero entries.
    if (audioSampleRate > 0) {
        if (maxVisualSamples == -1) {
            m_visualSampleRate = desiredVisualSampleRate < audioSampleRate
                    ? desiredVisualSampleRate
                    : audioSampleRate;
        } else if (audioSamples > maxVisualSamples) {
            // Spreads the limit over the whole track: 4410000 audio samples at 44100 Hz with a
            // limit of 2000 give a visual rate of 20 and a ratio of 2205.
            m_visualSampleRate = static_cast<double>(audioSampleRate) *
                    static_cast<double>(maxVisualSamples) /
                    static_cast<double>(audioSamples);
        } else {
            m_visualSampleRate = audioSampleRate;
        }
        m_audioVisualRatio = static_cast<double>(audioSampleRate) / m_visualSampleRate;
        // The added 1 makes room for a last, partial visual sample. The example above gives 2000 +
        // 1 = 2001, and the next line makes it 2002, because left and right entries need an even
        // count.
        numberOfVisualSamples =
                static_cast<int>(audioSamples / m_audioVisualRatio + 1.0);
        numberOfVisualSamples += numberOfVisualSamples % 2;
    }
    m_dataSize = numberOfVisualSamples;
    m_textureStride = computeTextureStride(numberOfVisualSamples);
    WaveformData zero;
    zero.m_i = 0;
    m_data.fill(zero, m_textureStride * m_textureStride);
    m_storeState = StoreState::StorePending;
    // Zero means that the array is ready but nothing is analysed yet, unlike the -1 of a waveform
    // that has no array.
    m_completion = 0;
}

Waveform::Waveform(const QByteArray& storedBytes)
        : m_id(-1),
          m_storeState(StoreState::NotStored),
          m_dataSize(0),
          m_visualSampleRate(0),
          m_audioVisualRatio(0),
          m_textureStride(256),
          m_completion(-1) {
    // If parsing fails, the values above remain: the array has no entries although the stride says
    // 256, so a reader has to go by the texture size or the completion.
    readByteArray(storedBytes);
}

Waveform::~Waveform() = default;

int Waveform::computeTextureStride(int size) {
    int stride = 256;
    // The product is taken in 64 bits so that a large stride cannot overflow it. 65536 entries
    // still fit a stride of 256, while 65537 need 512.
    while (static_cast<qint64>(stride) * stride < size) {
        stride *= 2;
    }
    return stride;
}

void Waveform::resize(int size) {
    m_dataSize = size;
    m_textureStride = computeTextureStride(size);
    // The old length marks where the added entries begin; the entries before it keep their values.
    const int oldSize = m_data.size();
    const int newSize = m_textureStride * m_textureStride;
    m_data.resize(newSize);
    for (int i = oldSize; i < newSize; ++i) {
        m_data[i].m_i = 0;
    }
}

QByteArray Waveform::toByteArray() const {
    io::Waveform waveform;
    waveform.set_visual_sample_rate(m_visualSampleRate);
    waveform.set_audio_visual_ratio(m_audioVisualRatio);

    io::Waveform::Signal* pAll = waveform.mutable_signal_all();
    io::Waveform::FilteredSignal* pFiltered = waveform.mutable_signal_filtered();
    pFiltered->set_low_cutoff(kLowCutoff);
    pFiltered->set_mid_low_cutoff(kLowCutoff);
    pFiltered->set_mid_high_cutoff(kMidHighCutoff);
    pFiltered->set_high_cutoff(kMidHighCutoff);
    io::Waveform::Signal* pLow = pFiltered->mutable_low();
    io::Waveform::Signal* pMid = pFiltered->mutable_mid();
    io::Waveform::Signal* pHigh = pFiltered->mutable_high();

    const int dataSize = m_dataSize;
    initSignal(pAll, dataSize);
    initSignal(pLow, dataSize);
    initSignal(pMid, dataSize);
    initSignal(pHigh, dataSize);
    // Only the data is written, without the spare entries of the square; readByteArray works out
    // the stride again from the number of values.
    for (int i = 0; i < dataSize; ++i) {
        const WaveformData& datum = m_data.at(i);
        pAll->add_value(datum.filtered.all);
        pLow->add_value(datum.filtered.low);
        pMid->add_value(datum.filtered.mid);
        pHigh->add_value(datum.filtered.high);
    }
    kLogger.debug() << "Writing waveform from byte array:"
                    << "dataSize" << dataSize
                    << "allSignalSize" << pAll->value_size()
                    << "visualSampleRate" << m_visualSampleRate
                    << "audioVisualRatio" << m_audioVisualRatio;

    const std::string bytes = waveform.SerializeAsString();
    // QByteArray copies the bytes here, which it must, since the string ends with this method.
    return QByteArray(bytes.data(), static_cast<int>(bytes.size()));
}

void Waveform::readByteArray(const QByteArray& bytes) {
    if (bytes.isNull()) {
        return;
    }
    io::Waveform waveform;
    if (!waveform.ParseFromArray(bytes.constData(), bytes.size())) {
        kLogger.debug() << "ERROR: Could not parse Waveform from QByteArray of size "
                        << bytes.size();
        return;
    }
    // All tests come before the first change to a member, so a rejected message leaves the
    // waveform as the constructor set it up.
    if (!waveform.has_visual_sample_rate() || !waveform.has_audio_visual_ratio() ||
            !waveform.has_signal_all() || !waveform.has_signal_filtered() ||
            !waveform.signal_filtered().has_low() ||
            !waveform.signal_filtered().has_mid() ||
            !waveform.signal_filtered().has_high()) {
        kLogger.debug() << "ERROR: Waveform proto is missing key data. Skipping.";
        return;
    }
    const io::Waveform::Signal& all = waveform.signal_all();
    const io::Waveform::Signal& low = waveform.signal_filtered().low();
    const io::Waveform::Signal& mid = waveform.signal_filtered().mid();
    const io::Waveform::Signal& high = waveform.signal_filtered().high();

    kLogger.debug() << "Reading waveform from byte array:"
                    << "allSignalSize" << all.value_size()
                    << "visualSampleRate" << waveform.visual_sample_rate()
                    << "audioVisualRatio" << waveform.audio_visual_ratio();

    resize(all.value_size());
    m_visualSampleRate = waveform.visual_sample_rate();
    m_audioVisualRatio = waveform.audio_visual_ratio();

    // A mismatch does not reject the waveform: bandValue supplies 0 for missing levels, and
    // surplus ones are not read.
    if (low.value_size() != m_dataSize || mid.value_size() != m_dataSize ||
            high.value_size() != m_dataSize) {
        kLogger.debug() << "WARNING: Filtered data size does not match all-signal size.";
    }
    for (int i = 0; i < m_dataSize; ++i) {
        WaveformData& datum = m_data[i];
        datum.filtered.all = static_cast<unsigned char>(all.value(i) & 0xff);
        datum.filtered.low = bandValue(low, i);
        datum.filtered.mid = bandValue(mid, i);
        datum.filtered.high = bandValue(high, i);
    }
    // All entries are present, so readers may use the whole data, and the Stored state keeps
    // claimStore from saving it again.
    m_completion = m_dataSize;
    m_storeState = StoreState::Stored;
}

int Waveform::getId() const {
    const std::lock_guard<std::mutex> locker(m_mutex);
    return m_id;
}

void Waveform::setId(int id) {
    const std::lock_guard<std::mutex> locker(m_mutex);
    m_id = id;
}

Waveform::StoreState Waveform::getStoreState() const {
    const std::lock_guard<std::mutex> locker(m_mutex);
    return m_storeState;
}

void Waveform::setStoreState(StoreState state) {
    const std::lock_guard<std::mutex> locker(m_mutex);
    m_storeState = state;
}

bool Waveform::claimStore() {
    const std::lock_guard<std::mutex> locker(m_mutex);
    // Both tests are needed: m_storing holds off a second saver even when setStoreState has made
    // the waveform pending again during the first store.
    if (m_storing || m_storeState != StoreState::StorePending) {
        return false;
    }
    m_storing = true;
    // Stays pending if anyone asks for another store meanwhile.
    m_storeState = StoreState::Stored;
    return true;
}

void Waveform::finishStore(bool saved, int id) {
    const std::lock_guard<std::mutex> locker(m_mutex);
    m_storing = false;
    // After a successful store the state is left alone: claimStore has already set it to Stored,
    // and a StorePending set since then must survive. After a failed one the old id stays and the
    // next claim can succeed.
    if (saved) {
        m_id = id;
    } else {
        m_storeState = StoreState::StorePending;
    }
}

QString Waveform::getVersion() const {
    const std::lock_guard<std::mutex> locker(m_mutex);
    return m_version;
}

void Waveform::setVersion(const QString& version) {
    const std::lock_guard<std::mutex> locker(m_mutex);
    m_version = version;
}

QString Waveform::getDescription() const {
    const std::lock_guard<std::mutex> locker(m_mutex);
    return m_description;
}

void Waveform::setDescription(const QString& description) {
    const std::lock_guard<std::mutex> locker(m_mutex);
    m_description = description;
}
