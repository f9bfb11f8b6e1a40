/*
 * Moves audio between a device's interleaved buffers, whose frames hold as many channels as the
 * device uses, and the engine's stereo buffers, one per registered path. The compose methods do
 * the conversion, and the FIFO variants run them over the one or two contiguous regions that a
 * ring buffer hands out, then release what was used. All offsets and lengths passed between them
 * count frames, while FIFO sizes count samples. The rest measures how much of the playing time is
 * spent in the audio callback and decides when clock drift on an input calls for dropping or
 * repeating a frame.
 */
#include "soundio/sounddevice.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "control/controlproxy.h"
#include "util/sampleutil.h"

namespace {

// Limits every sample to [-1, 1] in place, four at a time.
void clampInPlace(CSAMPLE* pBuffer, SINT count) {
    SINT i = 0;
#if defined(__SSE__)
    const __m128 lower = _mm_set1_ps(-CSAMPLE_PEAK);
    const __m128 upper = _mm_set1_ps(CSAMPLE_PEAK);
    for (; i + 4 <= count; i += 4) {
        // Unaligned load and store, because the buffer may be a FIFO region that starts at an
        // arbitrary sample.
        const __m128 samples = _mm_loadu_ps(pBuffer + i);
        _mm_storeu_ps(pBuffer + i, _mm_min_ps(_mm_max_ps(samples, lower), upper));
    }
#endif
    // Takes the samples left after the groups of four, for example the last 2 of 10, or the whole
    // buffer in a build without SSE.
    for (; i < count; ++i) {
        pBuffer[i] = std::min(std::max(pBuffer[i], -CSAMPLE_PEAK), CSAMPLE_PEAK);
    }
}

// One stereo frame, as one 8-byte move.
inline void copyFrame(CSAMPLE* pDest, const CSAMPLE* pSrc) {
    std::memcpy(pDest, pSrc, 2 * sizeof(CSAMPLE));
}

} // namespace

SoundDevice::SoundDevice(UserSettingsPointer config, SoundManager* pSoundManager)
        : m_pConfig(config),
          m_pSoundManager(pSoundManager),
          m_strDisplayName(QStringLiteral("Unknown Soundcard")),
          m_iNumOutputChannels(2),
          m_iNumInputChannels(2),
          m_dSampleRate(44100.0),
          m_hostAPI(QStringLiteral("Unknown API")),
          m_framesPerBuffer(0),
          m_pLatencyUsage(std::make_unique<ControlProxy>()),
          m_timeInAudioCallbackNs(0),
          m_framesSinceLatencyUsageUpdate(0) {
    // Without the master's control the usage is not published.
    m_pLatencyUsage->initialize(ConfigKey("[Master]", "audio_latency_usage"), false);
}

// Destroying the latency proxy needs the complete ControlProxy type, which is included above.
SoundDevice::~SoundDevice() = default;

// Publishes the share of real time spent in callbacks, averaged over windows of a little more than
// 1/30 s. At 44100 Hz the limit is 1470 frames, so with 512-frame buffers every third call
// publishes, over 1536 frames or about 34.8 ms; 8.7 ms spent in callbacks then gives about 0.25.
void SoundDevice::updateAudioLatencyUsage(SINT frames) {
    m_framesSinceLatencyUsageUpdate += frames;
    if (m_framesSinceLatencyUsageUpdate > m_dSampleRate / 30) {
        if (m_pLatencyUsage->valid()) {
            const double secInAudioCb = m_timeInAudioCallbackNs / 1e9;
            m_pLatencyUsage->set(secInAudioCb / (m_framesSinceLatencyUsageUpdate / m_dSampleRate));
        }
        // The window restarts even when the control is not valid, so the sums do not grow without
        // bound.
        m_timeInAudioCallbackNs = 0;
        m_framesSinceLatencyUsageUpdate = 0;
    }
    // Added after the check, so the time of the call that closes a window counts towards the next
    // one.
    m_timeInAudioCallbackNs += m_clkRefTimer.elapsed().toIntegerNanos();
}

void SoundDevice::setSampleRate(double sampleRate) {
    m_dSampleRate = sampleRate;
}

void SoundDevice::setFramesPerBuffer(int framesPerBuffer) {
    m_framesPerBuffer = framesPerBuffer;
}

// The order of adding matters: where two paths share a device channel, composeOutputBuffer lets
// the later one overwrite the earlier one.
void SoundDevice::addOutput(const AudioOutputBuffer& out) {
    m_audioOutputs.append(out);
}

void SoundDevice::addInput(const AudioInputBuffer& in) {
    m_audioInputs.append(in);
}

void SoundDevice::clearOutputs() {
    m_audioOutputs.clear();
}

void SoundDevice::clearInputs() {
    m_audioInputs.clear();
}

// Spreads interleaved device input over the stereo buffers of the input paths. The write offset
// applies to the destinations only; pInputBuffer already points at the first frame to read.
void SoundDevice::composeInputBuffer(const CSAMPLE* pInputBuffer,
        SINT iFramesPerBuffer,
        SINT iFrameWriteOffset,
        int iFrameSize) {
    // Shortcut for a single path that takes up the whole device frame. Its channel base is not
    // looked at, since a group that fills the frame can only start at channel 0.
    if (m_audioInputs.size() == 1) {
        const AudioInputBuffer& in = m_audioInputs.at(0);
        const int channels = in.getChannelGroup().getChannelCount();
        CSAMPLE* pDest = in.getBuffer() + iFrameWriteOffset * 2;
        if (iFrameSize == 1 && channels == 1) {
            for (SINT i = 0; i < iFramesPerBuffer; ++i) {
                pDest[2 * i] = pInputBuffer[i];
                pDest[2 * i + 1] = pInputBuffer[i];
            }
            return;
        }
        if (iFrameSize == 2 && channels == 2) {
            SampleUtil::copy(pDest, pInputBuffer, iFramesPerBuffer * 2);
            return;
        }
    }
    for (const AudioInputBuffer& in : qAsConst(m_audioInputs)) {
        const ChannelGroup group = in.getChannelGroup();
        const int base = group.getChannelBase();
        const int channels = group.getChannelCount();
        if (channels == 0) {
            continue;
        }
        CSAMPLE* pDest = in.getBuffer() + iFrameWriteOffset * 2;
        const CSAMPLE* pSrc = pInputBuffer + base;
        // A mono input goes to both sides; a wider group delivers its first two channels.
        if (channels == 1) {
            for (SINT i = 0; i < iFramesPerBuffer; ++i) {
                pDest[2 * i] = pSrc[i * iFrameSize];
                pDest[2 * i + 1] = pSrc[i * iFrameSize];
            }
        } else {
            for (SINT i = 0; i < iFramesPerBuffer; ++i) {
                copyFrame(pDest + 2 * i, pSrc + i * iFrameSize);
            }
        }
    }
}

void SoundDevice::composeOutputBuffer(CSAMPLE* pOutputBuffer,
        SINT iFramesPerBuffer,
        SINT iFrameReadOffset,
        int iFrameSize) {
    // A lone stereo path on a stereo device overwrites every sample, so the buffer needs no
    // clearing first.
    if (iFrameSize == 2 && m_audioOutputs.size() == 1 &&
            m_audioOutputs.at(0).getChannelGroup().getChannelCount() == 2) {
        SampleUtil::copy(pOutputBuffer,
                m_audioOutputs.at(0).getBuffer() + iFrameReadOffset * 2,
                iFramesPerBuffer * 2);
        return;
    }
    // Channels that no path writes must be silent, and the buffer may still hold old audio.
    SampleUtil::clear(pOutputBuffer, iFramesPerBuffer * iFrameSize);
    for (const AudioOutputBuffer& out : qAsConst(m_audioOutputs)) {
        const ChannelGroup group = out.getChannelGroup();
        const int base = group.getChannelBase();
        const int channels = group.getChannelCount();
        const CSAMPLE* pSrc = out.getBuffer() + iFrameReadOffset * 2;
        CSAMPLE* pDest = pOutputBuffer + base;
        if (channels == 1) {
            for (SINT i = 0; i < iFramesPerBuffer; ++i) {
                // Mono output is the average of both sides: 0.8 and 0.4 give 0.6.
                pDest[i * iFrameSize] = 0.5f * (pSrc[2 * i] + pSrc[2 * i + 1]);
            }
        } else if (channels >= 2) {
            // The engine buffers are stereo: a path of more channels gets
            // the two sides on its first two.
            for (SINT i = 0; i < iFramesPerBuffer; ++i) {
                copyFrame(pDest + i * iFrameSize, pSrc + 2 * i);
            }
        }
    }
    // Every written sample limited, in one pass over the device buffer.
    clampInPlace(pOutputBuffer, iFramesPerBuffer * iFrameSize);
}

// Silences a stretch of every input path, so that its destinations do not get leftovers of an
// earlier buffer there.
void SoundDevice::clearInputBuffer(SINT iFramesPerBuffer, SINT iFrameWriteOffset) {
    for (const AudioInputBuffer& in : qAsConst(m_audioInputs)) {
        SampleUtil::clear(in.getBuffer() + iFrameWriteOffset * 2, iFramesPerBuffer * 2);
    }
}

// Fills the input buffers with one chunk from the FIFO and returns false when it held less. Both
// region sizes must be multiples of iFrameSize, as the divisions would drop a partial frame.
bool SoundDevice::composeInputFromFifo(
        FIFO<CSAMPLE>* pFifo, SINT iFramesPerBuffer, int iFrameSize) {
    const SINT chunk = iFramesPerBuffer * iFrameSize;
    CSAMPLE* pRegion1;
    SINT size1;
    CSAMPLE* pRegion2;
    SINT size2;
    const SINT n = pFifo->acquireReadRegions(chunk, &pRegion1, &size1, &pRegion2, &size2);
    if (size1 > 0) {
        composeInputBuffer(pRegion1, size1 / iFrameSize, 0, iFrameSize);
    }
    if (size2 > 0) {
        // The second region continues where the first ended. With 256 stereo frames wanted and
        // regions of 300 and 100 samples, 150 frames go to offset 0, 50 to offset 150, and the
        // last 56 are cleared from offset 200.
        composeInputBuffer(pRegion2, size2 / iFrameSize, size1 / iFrameSize, iFrameSize);
    }
    if (n < chunk) {
        clearInputBuffer((chunk - n) / iFrameSize, n / iFrameSize);
    }
    // Released only after composing, since the producer may overwrite the regions from then on.
    pFifo->releaseReadRegions(n);
    return n >= chunk;
}

// Writes as much of the chunk as the FIFO has room for. On false, the tail of the engine's buffers
// was not written.
bool SoundDevice::composeOutputIntoFifo(
        FIFO<CSAMPLE>* pFifo, SINT iFramesPerBuffer, int iFrameSize) {
    const SINT chunk = iFramesPerBuffer * iFrameSize;
    CSAMPLE* pRegion1;
    SINT size1;
    CSAMPLE* pRegion2;
    SINT size2;
    const SINT n = pFifo->acquireWriteRegions(chunk, &pRegion1, &size1, &pRegion2, &size2);
    if (size1 > 0) {
        composeOutputBuffer(pRegion1, size1 / iFrameSize, 0, iFrameSize);
    }
    if (size2 > 0) {
        composeOutputBuffer(pRegion2, size2 / iFrameSize, size1 / iFrameSize, iFrameSize);
    }
    // Makes the samples visible to the reader, so it has to follow the composing.
    pFifo->releaseWriteRegions(n);
    return n >= chunk;
}

// static
SoundDevice::InputDriftRepair SoundDevice::inputDriftRepair(
        SINT room, SINT available, SINT chunk, SINT fifoFill, bool* pDrift) {
    // More has arrived than fits, by over half a chunk. With a chunk of 512 and 600 available,
    // room for 300 counts as drift (556 < 600), room for 400 does not. The first sighting only
    // sets the flag, so a single late or early callback causes no repair; the next one drops a
    // frame.
    if (room + chunk / 2 < available) {
        if (*pDrift) {
            return InputDriftRepair::DropFrame;
        }
        *pDrift = true;
        return InputDriftRepair::None;
    }
    // Enough is arriving and the FIFO holds at least one and a half chunks, 768 samples for a
    // chunk of 512: the level is healthy and the flag is reset.
    if (available >= chunk / 2 && fifoFill >= chunk + chunk / 2) {
        *pDrift = false;
        return InputDriftRepair::None;
    }
    // What remains is a shortage. The flag is shared by both directions, so a shortage right after
    // an excess is repaired at once.
    if (*pDrift) {
        return InputDriftRepair::RepeatFrame;
    }
    *pDrift = true;
    return InputDriftRepair::None;
}
