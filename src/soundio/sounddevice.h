#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <algorithm>
#include <memory>
#include <vector>

#include "preferences/usersettings.h"
#include "soundio/audiopath.h"
#include "soundio/sounddeviceid.h"
#include "util/fifo.h"
#include "util/performancetimer.h"
#include "util/types.h"

class ControlProxy;
class SoundManager;

// 0 for success, -1 for failure.
enum SoundDeviceError {
    SOUNDDEVICE_ERROR_OK = 0,
    SOUNDDEVICE_ERROR_ERR = -1,
};

// An output path with the engine's buffer for it (interleaved stereo).
class AudioOutputBuffer : public AudioOutput {
  public:
    AudioOutputBuffer(const AudioOutput& output, const CSAMPLE* pBuffer)
            : AudioOutput(output),
              m_pBuffer(pBuffer) {
    }
    const CSAMPLE* getBuffer() const {
        return m_pBuffer;
    }

  private:
    const CSAMPLE* m_pBuffer; // not owned
};

// An input path with the engine's buffer that receives it (stereo).
class AudioInputBuffer : public AudioInput {
  public:
    AudioInputBuffer(const AudioInput& input, CSAMPLE* pBuffer)
            : AudioInput(input),
              m_pBuffer(pBuffer) {
    }
    CSAMPLE* getBuffer() const {
        return m_pBuffer;
    }

  private:
    CSAMPLE* m_pBuffer; // not owned
};

// One sound device as the sound manager sees it: the paths routed to it,
// its stream, and the moves between the device's interleaved frames and
// the engine's stereo buffers of each path.
class SoundDevice {
  public:
    SoundDevice(UserSettingsPointer config, SoundManager* pSoundManager);
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;
    virtual ~SoundDevice();

    // Main thread, with paths added and frames per buffer set.
    virtual SoundDeviceError open(bool isClkRefDevice, int syncBuffers) = 0;
    virtual bool isOpen() const = 0;
    virtual SoundDeviceError close() = 0;
    // Clock-reference thread, once per callback: the blocking input and
    // output of a device that has no callback of its own.
    virtual void readProcess() = 0;
    virtual void writeProcess() = 0;
    virtual QString getError() const = 0;
    virtual unsigned int getDefaultSampleRate() const = 0;

    const SoundDeviceId& getDeviceId() const {
        return m_deviceId;
    }
    const QString& getDisplayName() const {
        return m_strDisplayName;
    }
    const QString& getHostAPI() const {
        return m_hostAPI;
    }
    int getNumOutputChannels() const {
        return m_iNumOutputChannels;
    }
    int getNumInputChannels() const {
        return m_iNumInputChannels;
    }
    double getSampleRate() const {
        return m_dSampleRate;
    }
    void setSampleRate(double sampleRate);
    int getFramesPerBuffer() const {
        return m_framesPerBuffer;
    }
    void setFramesPerBuffer(int framesPerBuffer);

    // Main thread, while closed.
    void addOutput(const AudioOutputBuffer& out);
    void addInput(const AudioInputBuffer& in);
    void clearOutputs();
    void clearInputs();
    const QList<AudioOutputBuffer>& outputs() const {
        return m_audioOutputs;
    }
    const QList<AudioInputBuffer>& inputs() const {
        return m_audioInputs;
    }

    // Callback thread. Writes the device input (iFrameSize samples per
    // frame) into the input paths' buffers from iFrameWriteOffset frames on.
    void composeInputBuffer(const CSAMPLE* pInputBuffer,
            SINT iFramesPerBuffer,
            SINT iFrameWriteOffset,
            int iFrameSize);
    // Writes the output paths' buffers, from iFrameReadOffset frames on,
    // into the device output; every sample but those of the two-channel
    // fast path is clamped to [-1, 1].
    void composeOutputBuffer(CSAMPLE* pOutputBuffer,
            SINT iFramesPerBuffer,
            SINT iFrameReadOffset,
            int iFrameSize);
    // Silences the input paths' buffers from iFrameWriteOffset frames on.
    void clearInputBuffer(SINT iFramesPerBuffer, SINT iFrameWriteOffset);

  protected:
    enum class InputDriftRepair {
        None,
        DropFrame,   // the source runs ahead: read one frame more, drop it
        RepeatFrame, // the source lags: the last frame once more
    };
    // Blocking input, after a read from the source into the FIFO: room was
    // the FIFO's free space and available what the source had before the
    // read; fifoFill is what the FIFO holds now. A repair comes only on
    // the second drifting read in a row (the flag marks the first).
    static InputDriftRepair inputDriftRepair(
            SINT room, SINT available, SINT chunk, SINT fifoFill, bool* pDrift);

    // Blocking input from a source (the card's stream, the network
    // stream): at most `available` samples into the FIFO's free regions,
    // then the drift repair. read(pDest, frames, part) reads frames into
    // pDest; part is 0 and 1 for the two regions and 2 for a dropped frame.
    // pFrame holds one frame, the last one read.
    template<class Read>
    void readIntoFifo(FIFO<CSAMPLE>* pFifo,
            SINT available,
            SINT chunk,
            int channels,
            bool* pDrift,
            std::vector<CSAMPLE>* pFrame,
            Read read) {
        const SINT room = pFifo->writeAvailable();
        if (std::min(available, room) <= 0) {
            return;
        }
        CSAMPLE* pRegion1;
        SINT size1;
        CSAMPLE* pRegion2;
        SINT size2;
        const SINT n = pFifo->acquireWriteRegions(
                std::min(available, room), &pRegion1, &size1, &pRegion2, &size2);
        read(pRegion1, size1 / channels, 0);
        if (size2 > 0) {
            read(pRegion2, size2 / channels, 1);
        }
        const CSAMPLE* pLast = size2 > 0 ? pRegion2 + size2 - channels
                                         : pRegion1 + size1 - channels;
        std::copy(pLast, pLast + channels, pFrame->begin());
        pFifo->releaseWriteRegions(n);
        switch (inputDriftRepair(room, available, chunk, pFifo->readAvailable(), pDrift)) {
        case InputDriftRepair::DropFrame:
            read(pFrame->data(), 1, 2);
            break;
        case InputDriftRepair::RepeatFrame:
            pFifo->write(pFrame->data(), channels);
            break;
        case InputDriftRepair::None:
            break;
        }
    }

    // Clock-reference callback, at its end: "[Master]" "audio_latency_usage"
    // becomes the share of the buffer time spent in the callbacks, every
    // 1/30 s of audio. The time of this callback is what the clock-reference
    // timer measured since its start.
    void updateAudioLatencyUsage(SINT frames);

    // Up to iFramesPerBuffer frames of iFrameSize samples from the FIFO
    // into the input paths; the frames it lacks are silenced. Returns
    // false when the FIFO held less than that.
    bool composeInputFromFifo(FIFO<CSAMPLE>* pFifo, SINT iFramesPerBuffer, int iFrameSize);
    // The output paths into the FIFO, as many of iFramesPerBuffer frames
    // as fit. Returns false when not all fitted.
    bool composeOutputIntoFifo(FIFO<CSAMPLE>* pFifo, SINT iFramesPerBuffer, int iFrameSize);

    SoundDeviceId m_deviceId;
    UserSettingsPointer m_pConfig;
    SoundManager* m_pSoundManager; // not owned
    QString m_strDisplayName;
    int m_iNumOutputChannels;
    int m_iNumInputChannels;
    double m_dSampleRate;
    QString m_hostAPI;
    int m_framesPerBuffer;
    QList<AudioOutputBuffer> m_audioOutputs;
    QList<AudioInputBuffer> m_audioInputs;
    // Started anew at each clock-reference callback's start.
    PerformanceTimer m_clkRefTimer;

  private:
    std::unique_ptr<ControlProxy> m_pLatencyUsage;
    qint64 m_timeInAudioCallbackNs;
    SINT m_framesSinceLatencyUsageUpdate;
};

typedef QSharedPointer<SoundDevice> SoundDevicePointer;
