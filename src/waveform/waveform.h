#pragma once

#include <QByteArray>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <atomic>
#include <mutex>

// One entry of a waveform: four levels from 0 to 255.
union WaveformData {
    struct {
        unsigned char low;
        unsigned char mid;
        unsigned char high;
        unsigned char all;
    } filtered;
    quint32 m_i;
};

// The visual summary of one track: per visual sample four 8-bit levels (low,
// mid and high band and the whole signal). Entries come in pairs, left and
// right channel of the same visual sample.
//
// Threads: the analysis writes entries and the completion while GUI threads
// read entries up to the completion without a lock. Id, store state, version
// and description are guarded by the waveform's own mutex.
class Waveform {
  public:
    enum class StoreState {
        NotStored = 0,
        StorePending = 1,
        Stored = 2,
    };

    // A maximum of -1 means no limit on the number of visual samples.
    Waveform(int audioSampleRate, int audioSamples, int desiredVisualSampleRate,
            int maxVisualSamples);
    // Parses the stored form written by toByteArray(); on any failure the
    // waveform stays NotStored, empty, with completion -1.
    explicit Waveform(const QByteArray& storedBytes);
    virtual ~Waveform();

    Waveform(const Waveform&) = delete;
    Waveform& operator=(const Waveform&) = delete;

    // The stored form of the first getDataSize() entries, rate and ratio.
    QByteArray toByteArray() const;

    int getId() const;
    void setId(int id);
    StoreState getStoreState() const;
    void setStoreState(StoreState state);
    // The store of a pending waveform is claimed by one saver at a time:
    // true when this caller is to store it, false while another does or
    // when nothing is pending. A claim is ended by finishStore: once saved
    // the waveform has its id and counts as stored, unless it was made
    // pending again meanwhile; otherwise it stays pending.
    bool claimStore();
    void finishStore(bool saved, int id);
    QString getVersion() const;
    void setVersion(const QString& version);
    QString getDescription() const;
    void setDescription(const QString& description);

    int getDataSize() const {
        return m_dataSize;
    }
    int getTextureStride() const {
        return m_textureStride;
    }
    int getTextureSize() const {
        return m_data.size();
    }
    double getVisualSampleRate() const {
        return m_visualSampleRate;
    }
    double getAudioVisualRatio() const {
        return m_audioVisualRatio;
    }
    // The analysis stores the completion after the entries below it, so
    // a reader that loads the completion first sees those entries.
    int getCompletion() const {
        return m_completion.load(std::memory_order_acquire);
    }
    void setCompletion(int completion) {
        m_completion.store(completion, std::memory_order_release);
    }

    // Entry i, 0 <= i < getTextureSize().
    const WaveformData& get(int i) const {
        return m_data[i];
    }
    WaveformData& at(int i) {
        return m_data[i];
    }
    unsigned char getLow(int i) const {
        return m_data[i].filtered.low;
    }
    unsigned char getMid(int i) const {
        return m_data[i].filtered.mid;
    }
    unsigned char getHigh(int i) const {
        return m_data[i].filtered.high;
    }
    unsigned char getAll(int i) const {
        return m_data[i].filtered.all;
    }
    // The start of the stride × stride array, for texture upload.
    const WaveformData* data() const {
        return m_data.constData();
    }
    WaveformData* data() {
        return m_data.data();
    }

    // Sets the data size and resizes the array to the new stride squared;
    // added entries are zero.
    void resize(int size);

    // The smallest power of two of at least 256 whose square holds size.
    static int computeTextureStride(int size);

  private:
    void readByteArray(const QByteArray& bytes);

    int m_id;
    StoreState m_storeState;
    bool m_storing = false;
    QString m_version;
    QString m_description;
    int m_dataSize;
    QVector<WaveformData> m_data;
    double m_visualSampleRate;
    double m_audioVisualRatio;
    int m_textureStride;
    std::atomic<int> m_completion;  // written by the analysis, read by renderers
    // A standard lock, so that the thread sanitizer sees what it orders.
    mutable std::mutex m_mutex;
};

typedef QSharedPointer<Waveform> WaveformPointer;
typedef QSharedPointer<const Waveform> ConstWaveformPointer;
