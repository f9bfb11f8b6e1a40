#include <gtest/gtest.h>

#include <QHash>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "soundio/devices/sounddeviceportaudio.h"
#include "soundio/devices/soundmanager.h"
#include "test/tarvotest.h"
#include "test/unit/eventwait.h"
#include "test/unit/fakeportaudiobackend.h"
#include "test/unit/messagecapture.h"
#include "test/unit/sounddevicetesthelpers.h"
#include "util/realtimethread.h"
#include "waveform/visualplayposition.h"

namespace {

constexpr int kFrames = 8;

// A buffer of the engine for one path: n frames of interleaved stereo.
struct PathBuffer {
    explicit PathBuffer(int frames, CSAMPLE value = 0)
            : samples(static_cast<size_t>(frames) * 2, value) {
    }
    std::vector<CSAMPLE> samples;
};

// A staircase: sample i holds start + i.
std::vector<CSAMPLE> staircase(int count, CSAMPLE start = 1) {
    std::vector<CSAMPLE> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        samples[i] = start + i;
    }
    return samples;
}

class SoundDevicePortAudioTest : public TarvoTest {
  protected:
    SoundDevicePortAudioTest() {
        createSoundControls();
        m_alsa = m_backend.addHostApi("ALSA", paALSA);
        m_jack = m_backend.addHostApi("JACK Audio Connection Kit", paJACK);
        m_apiTypes.insert(m_alsa, paALSA);
        m_apiTypes.insert(m_jack, paJACK);
        m_pManager = std::make_unique<SoundManager>(config(), nullptr, &m_backend);
    }

    std::unique_ptr<SoundDevicePortAudio> makeDevice(
            const char* name, int api, int inputs, int outputs, double rate = 48000) {
        const int index = m_backend.addDevice(name, api, inputs, outputs, rate);
        auto pDevice = std::make_unique<SoundDevicePortAudio>(config(),
                m_pManager.get(),
                m_backend.device(index),
                static_cast<unsigned int>(index),
                m_apiTypes,
                &m_backend);
        pDevice->setFramesPerBuffer(kFrames);
        return pDevice;
    }

    // Calls the callback the device handed to its stream.
    static int callStream(FakePortAudioBackend::Stream* pStream,
            float* pOutput,
            const float* pInput,
            PaStreamCallbackFlags flags = 0,
            const PaStreamCallbackTimeInfo* pTimeInfo = nullptr) {
        return pStream->pCallback(pInput, pOutput, kFrames, pTimeInfo, flags, pStream->pUserData);
    }

    FakePortAudioBackend m_backend;
    int m_alsa = 0;
    int m_jack = 0;
    QHash<PaHostApiIndex, PaHostApiTypeId> m_apiTypes;
    std::unique_ptr<SoundManager> m_pManager;
};

TEST_F(SoundDevicePortAudioTest, DeviceInfoGivesIdNameAndChannels) {
    struct Case {
        const char* deviceName;
        bool alsa;
        const char* name;
        const char* hwDevice;
    };
    for (const Case c : {Case{"HDA Intel PCH: ALC892 Analog (hw:0,0)", true,
                                 "HDA Intel PCH: ALC892 Analog", "hw:0,0"},
                 Case{"USB Audio: #1 (plughw:2,1)", true, "USB Audio: #1", "hw:2,1"},
                 Case{"default", true, "default", ""},
                 Case{"system (hw:0,0)", false, "system (hw:0,0)", ""}}) {
        SCOPED_TRACE(c.deviceName);
        auto pDevice = makeDevice(c.deviceName, c.alsa ? m_alsa : m_jack, 4, 6, 96000);
        EXPECT_QSTRING_EQ(c.name, pDevice->getDeviceId().name);
        EXPECT_QSTRING_EQ(c.hwDevice, pDevice->getDeviceId().alsaHwDevice);
        EXPECT_QSTRING_EQ(c.deviceName, pDevice->getDisplayName());
        EXPECT_QSTRING_EQ(c.alsa ? "ALSA" : "JACK Audio Connection Kit", pDevice->getHostAPI());
        EXPECT_EQ(4, pDevice->getNumInputChannels());
        EXPECT_EQ(6, pDevice->getNumOutputChannels());
        EXPECT_EQ(96000u, pDevice->getDefaultSampleRate());
        EXPECT_EQ(96000.0, pDevice->getSampleRate());
    }
}

TEST_F(SoundDevicePortAudioTest, WithoutDeviceInfoTheDefaultsHold) {
    SoundDevicePortAudio device(config(), m_pManager.get(), nullptr, 3, m_apiTypes, &m_backend);
    EXPECT_EQ(44100u, device.getDefaultSampleRate());
    EXPECT_QSTRING_EQ("Unknown Soundcard", device.getDisplayName());
    EXPECT_QSTRING_EQ("Unknown API", device.getHostAPI());
    EXPECT_EQ(3, device.getDeviceId().portAudioIndex);
}

TEST_F(SoundDevicePortAudioTest, ComposeInputFastAndGeneralPaths) {
    auto pDevice = makeDevice("in", m_jack, 4, 2);
    const std::vector<CSAMPLE> device = staircase(4 * kFrames);

    // Frame size 1, one mono path: each sample on both sides.
    PathBuffer mono(kFrames);
    pDevice->addInput(AudioInputBuffer(AudioInput(AudioPath::MICROPHONE, 0, 1, 0),
            mono.samples.data()));
    pDevice->composeInputBuffer(device.data(), kFrames, 0, 1);
    for (int i = 0; i < kFrames; ++i) {
        EXPECT_EQ(device[i], mono.samples[2 * i]);
        EXPECT_EQ(device[i], mono.samples[2 * i + 1]);
    }

    // Frame size 2, one stereo path: copied, here from frame offset 3.
    pDevice->clearInputs();
    PathBuffer stereo(kFrames + 3, -7);
    pDevice->addInput(AudioInputBuffer(AudioInput(AudioPath::AUXILIARY, 0, 2, 0),
            stereo.samples.data()));
    pDevice->composeInputBuffer(device.data(), kFrames, 3, 2);
    EXPECT_EQ(-7, stereo.samples[5]);
    for (int i = 0; i < 2 * kFrames; ++i) {
        EXPECT_EQ(device[i], stereo.samples[6 + i]);
    }

    // Frame size 4: a stereo path on channels 2-3 and a mono one on 1.
    pDevice->clearInputs();
    PathBuffer upper(kFrames);
    PathBuffer single(kFrames);
    PathBuffer none(kFrames, -1);
    pDevice->addInput(AudioInputBuffer(AudioInput(AudioPath::VINYLCONTROL, 2, 2, 0),
            upper.samples.data()));
    pDevice->addInput(AudioInputBuffer(AudioInput(AudioPath::MICROPHONE, 1, 1, 1),
            single.samples.data()));
    pDevice->addInput(AudioInputBuffer(AudioInput(AudioPath::MICROPHONE, 0, 0, 2),
            none.samples.data()));
    pDevice->composeInputBuffer(device.data(), kFrames, 0, 4);
    for (int i = 0; i < kFrames; ++i) {
        EXPECT_EQ(device[4 * i + 2], upper.samples[2 * i]);
        EXPECT_EQ(device[4 * i + 3], upper.samples[2 * i + 1]);
        EXPECT_EQ(device[4 * i + 1], single.samples[2 * i]);
        EXPECT_EQ(device[4 * i + 1], single.samples[2 * i + 1]);
        EXPECT_EQ(-1, none.samples[2 * i]);
    }

    pDevice->clearInputBuffer(2, 1);
    EXPECT_EQ(device[2], upper.samples[0]);
    for (int i = 2; i < 6; ++i) {
        EXPECT_EQ(0, upper.samples[i]);
    }
    EXPECT_EQ(device[4 * 3 + 2], upper.samples[6]);
}

TEST_F(SoundDevicePortAudioTest, ComposeOutputClampsExceptOnTheStereoFastPath) {
    auto pDevice = makeDevice("out", m_jack, 0, 4);
    PathBuffer master(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        master.samples[2 * i] = i % 2 ? 1.5f : 0.25f;
        master.samples[2 * i + 1] = i % 2 ? -2.0f : 0.75f;
    }

    // Frame size 2 and one stereo path: copied unclamped.
    pDevice->addOutput(AudioOutputBuffer(AudioOutput(AudioPath::MASTER, 0, 2, 0),
            master.samples.data()));
    std::vector<CSAMPLE> device(4 * kFrames, 9);
    pDevice->composeOutputBuffer(device.data(), kFrames, 0, 2);
    for (int i = 0; i < 2 * kFrames; ++i) {
        EXPECT_EQ(master.samples[i], device[i]);
    }

    // Frame size 4: the stereo path clamped on 0-1, a mono path on 3 gets
    // the mean of its two sides, channel 2 stays silent.
    PathBuffer headphones(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        headphones.samples[2 * i] = 0.5f;
        headphones.samples[2 * i + 1] = i % 2 ? 3.0f : -0.25f;
    }
    pDevice->addOutput(AudioOutputBuffer(AudioOutput(AudioPath::HEADPHONES, 3, 1, 0),
            headphones.samples.data()));
    std::fill(device.begin(), device.end(), 9.0f);
    pDevice->composeOutputBuffer(device.data(), kFrames, 0, 4);
    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(i % 2 ? 1.0f : 0.25f, device[4 * i]);
        EXPECT_EQ(i % 2 ? -1.0f : 0.75f, device[4 * i + 1]);
        EXPECT_EQ(0.0f, device[4 * i + 2]);
        EXPECT_EQ(i % 2 ? 1.0f : 0.125f, device[4 * i + 3]);
    }

    // A read offset in frames.
    pDevice->composeOutputBuffer(device.data(), 2, 5, 4);
    EXPECT_EQ(1.0f, device[0]);
    EXPECT_EQ(0.25f, device[4]);
}

TEST_F(SoundDevicePortAudioTest, OpenWithoutPathsFailsWithoutAStream) {
    auto pDevice = makeDevice("empty", m_alsa, 2, 2);
    EXPECT_EQ(SOUNDDEVICE_ERROR_ERR, pDevice->open(true, 2));
    EXPECT_QSTRING_EQ(
            "No inputs or outputs in SDPA::open() (THIS IS A BUG, this should be filtered "
            "by SM::setupDevices)",
            pDevice->getError());
    EXPECT_EQ(nullptr, m_backend.lastStream());
    EXPECT_FALSE(pDevice->isOpen());
}

TEST_F(SoundDevicePortAudioTest, RoleAndModeChooseCallbackAndFifos) {
    struct Case {
        bool clkRef;
        int syncBuffers;
        bool hasCallback;
        SINT outputCapacity; // 0: no FIFO
        SINT outputPrefill;
        SINT inputCapacity;
    };
    // Two output and one input channels (ALSA makes two of it), 8 frames.
    for (const Case c : {Case{true, 2, true, 0, 0, 0},
                 Case{false, 2, true, 64, 24, 64},
                 Case{false, 1, true, 16, 0, 16},
                 Case{false, 0, false, 32, 0, 32},
                 Case{false, 5, false, 0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.clkRef << " " << c.syncBuffers);
        auto pDevice = makeDevice("hw", m_alsa, 2, 2);
        PathBuffer out(kFrames);
        PathBuffer in(kFrames);
        pDevice->addOutput(AudioOutputBuffer(AudioOutput(AudioPath::MASTER, 0, 2, 0),
                out.samples.data()));
        pDevice->addInput(AudioInputBuffer(AudioInput(AudioPath::MICROPHONE, 0, 1, 0),
                in.samples.data()));
        ASSERT_EQ(SOUNDDEVICE_ERROR_OK, pDevice->open(c.clkRef, c.syncBuffers));
        FakePortAudioBackend::Stream* pStream = m_backend.lastStream();
        ASSERT_NE(nullptr, pStream);
        EXPECT_TRUE(pStream->started);
        EXPECT_EQ(c.hasCallback, pStream->pCallback != nullptr);
        EXPECT_EQ(2, pStream->output.channelCount);
        EXPECT_EQ(2, pStream->input.channelCount);
        EXPECT_EQ(paFloat32, pStream->output.sampleFormat);
        EXPECT_EQ(static_cast<unsigned long>(kFrames), pStream->framesPerBuffer);
        EXPECT_EQ(paClipOff, m_backend.m_lastFlags);
        EXPECT_EQ(c.outputCapacity,
                pDevice->outputFifo() ? pDevice->outputFifo()->writeAvailable() +
                                pDevice->outputFifo()->readAvailable()
                                      : 0);
        EXPECT_EQ(c.outputPrefill,
                pDevice->outputFifo() ? pDevice->outputFifo()->readAvailable() : 0);
        EXPECT_EQ(c.inputCapacity,
                pDevice->inputFifo() ? pDevice->inputFifo()->writeAvailable() +
                                pDevice->inputFifo()->readAvailable()
                                     : 0);
        EXPECT_TRUE(pDevice->isOpen());
        EXPECT_EQ(SOUNDDEVICE_ERROR_OK, pDevice->close());
        EXPECT_TRUE(pStream->stopped);
        EXPECT_TRUE(pStream->closed);
        EXPECT_FALSE(pDevice->isOpen());
        EXPECT_EQ(nullptr, pDevice->outputFifo());
    }
}

TEST_F(SoundDevicePortAudioTest, TheClockReferenceSetsTheMasterControls) {
    m_backend.m_actualSampleRate = 44100;
    m_backend.m_outputLatency = 0.03;
    auto pDevice = makeDevice("card", m_jack, 0, 2, 48000);
    pDevice->setFramesPerBuffer(480);
    PathBuffer out(480);
    pDevice->addOutput(AudioOutputBuffer(AudioOutput(AudioPath::MASTER, 0, 2, 0),
            out.samples.data()));
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, pDevice->open(true, 2));
    // JACK chooses its own buffer size.
    EXPECT_EQ(0ul, m_backend.lastStream()->framesPerBuffer);
    EXPECT_FALSE(m_backend.lastStream()->hasInput);
    EXPECT_DOUBLE_EQ(0.01, m_backend.lastStream()->output.suggestedLatency);
    EXPECT_DOUBLE_EQ(30.0, ControlObject::get(ConfigKey("[Master]", "latency")));
    EXPECT_DOUBLE_EQ(44100.0, ControlObject::get(ConfigKey("[Master]", "samplerate")));
    EXPECT_DOUBLE_EQ(10.0, ControlObject::get(ConfigKey("[Master]", "audio_buffer_size")));
    EXPECT_EQ(44100.0, pDevice->getSampleRate());
}

// The clock reference publishes the share of the buffer time spent in its
// callbacks in the callback that passes 1/30 s of audio (1470 frames at
// 44.1 kHz), and then counts from 0 again.
TEST_F(SoundDevicePortAudioTest, TheClockReferencePublishesItsLatencyUsage) {
    auto pDevice = makeDevice("card", m_alsa, 0, 2, 44100);
    PathBuffer out(kFrames);
    pDevice->addOutput(AudioOutputBuffer(AudioOutput(AudioPath::MASTER, 0, 2, 0),
            out.samples.data()));
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, pDevice->open(true, 2));
    const ConfigKey usage("[Master]", "audio_latency_usage");
    const int callbacksToPublish = 1470 / kFrames + 1;
    PathBuffer output(kFrames);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ControlObject::set(usage, -1.0);
        for (int i = 1; i < callbacksToPublish; ++i) {
            callStream(m_backend.lastStream(), output.samples.data(), nullptr);
        }
        EXPECT_EQ(-1.0, ControlObject::get(usage));
        callStream(m_backend.lastStream(), output.samples.data(), nullptr);
        EXPECT_GT(ControlObject::get(usage), 0.0);
    }
    EXPECT_EQ(SOUNDDEVICE_ERROR_OK, pDevice->close());
}

// The callback thread is marked real-time for the length of each callback:
// the overload flag that the clock reference sets after an underflow is
// only published there, and even a direct listener hears it later in its
// own thread; the mark ends with the callback.
TEST_F(SoundDevicePortAudioTest, CallbacksRunMarkedRealtime) {
    auto pDevice = makeDevice("card", m_alsa, 0, 2);
    PathBuffer out(kFrames);
    pDevice->addOutput(AudioOutputBuffer(AudioOutput(AudioPath::MASTER, 0, 2, 0),
            out.samples.data()));
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, pDevice->open(true, 2));
    ControlProxy overload(ConfigKey("[Master]", "audio_latency_overload"));
    QObject receiver;
    std::vector<bool> marks;
    ASSERT_TRUE(overload.connectValueChanged(
            &receiver,
            [&marks](double) { marks.push_back(tarvo::isRealtimeThread()); },
            Qt::DirectConnection));
    PathBuffer output(kFrames);
    callStream(m_backend.lastStream(), output.samples.data(), nullptr, paOutputUnderflow);
    EXPECT_TRUE(marks.empty());
    EXPECT_FALSE(tarvo::isRealtimeThread());
    EXPECT_GT(ControlDoublePrivate::getControl(overload.getKey())->realtimeSequence(), 0u);
    EXPECT_TRUE(waitForEvents([&marks] { return !marks.empty(); }, 60000));
    EXPECT_EQ(std::vector<bool>{false}, marks);
    EXPECT_EQ(SOUNDDEVICE_ERROR_OK, pDevice->close());
}

TEST_F(SoundDevicePortAudioTest, AStreamThatStoppedByItselfIsStillClosed) {
    auto pDevice = makeDevice("gone", m_alsa, 0, 2);
    PathBuffer out(kFrames);
    pDevice->addOutput(AudioOutputBuffer(AudioOutput(AudioPath::MASTER, 0, 2, 0),
            out.samples.data()));
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, pDevice->open(false, 1));
    FakePortAudioBackend::Stream* pStream = m_backend.lastStream();
    pStream->stopped = true;
    EXPECT_EQ(SOUNDDEVICE_ERROR_OK, pDevice->close());
    EXPECT_TRUE(pStream->closed);
    EXPECT_EQ(nullptr, pDevice->outputFifo());
    EXPECT_FALSE(pDevice->isOpen());
}

// Neither stopped nor running: its server went away. PortAudio's stop and
// close would wait for a callback that never comes.
TEST_F(SoundDevicePortAudioTest, AStreamThatEndedByItselfIsLeftToPortAudio) {
    auto pDevice = makeDevice("server", m_jack, 0, 2);
    PathBuffer out(kFrames);
    pDevice->addOutput(AudioOutputBuffer(AudioOutput(AudioPath::MASTER, 0, 2, 0),
            out.samples.data()));
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, pDevice->open(false, 2));
    FakePortAudioBackend::Stream* pStream = m_backend.lastStream();
    EXPECT_FALSE(pDevice->checkEnded());
    EXPECT_TRUE(pDevice->getError().isEmpty());
    pStream->ended = true;
    EXPECT_TRUE(pDevice->checkEnded());
    EXPECT_FALSE(pDevice->getError().isEmpty());
    EXPECT_EQ(SOUNDDEVICE_ERROR_OK, pDevice->close());
    EXPECT_FALSE(pStream->stopped);
    EXPECT_FALSE(pStream->closed);
    EXPECT_TRUE(pDevice->abandonedStream());
    EXPECT_EQ(nullptr, pDevice->outputFifo());
    EXPECT_FALSE(pDevice->isOpen());

    // The stream outlives the device: a callback that still came plays
    // silence and ends the stream, reaching nothing of the device.
    pDevice.reset();
    std::vector<float> output(2 * kFrames, 1.0f);
    EXPECT_EQ(paAbort, callStream(pStream, output.data(), nullptr));
    EXPECT_EQ(std::vector<float>(2 * kFrames, 0.0f), output);
}

TEST_F(SoundDevicePortAudioTest, StreamFailuresKeepTheirText) {
    auto pDevice = makeDevice("card", m_alsa, 0, 2);
    PathBuffer out(kFrames);
    pDevice->addOutput(AudioOutputBuffer(AudioOutput(AudioPath::MASTER, 0, 2, 0),
            out.samples.data()));
    m_backend.m_openResult = paInvalidDevice;
    EXPECT_EQ(SOUNDDEVICE_ERROR_ERR, pDevice->open(false, 2));
    EXPECT_QSTRING_EQ("Fake PortAudio error", pDevice->getError());
    EXPECT_EQ(nullptr, pDevice->outputFifo());

    m_backend.m_openResult = paNoError;
    m_backend.m_startResult = paInternalError;
    EXPECT_EQ(SOUNDDEVICE_ERROR_ERR, pDevice->open(false, 2));
    EXPECT_TRUE(m_backend.lastStream()->closed);
    EXPECT_FALSE(pDevice->isOpen());
}

// A non-clock device in mode 1: whole chunks through the FIFOs, the
// shortfalls counted.
TEST_F(SoundDevicePortAudioTest, PlainCallbackCountsFifoShortfalls) {
    DeveloperMode developer;
    auto pDevice = makeDevice("second", m_jack, 2, 2);
    PathBuffer out(kFrames);
    PathBuffer in(kFrames);
    pDevice->addOutput(AudioOutputBuffer(AudioOutput(AudioPath::HEADPHONES, 0, 2, 0),
            out.samples.data()));
    pDevice->addInput(AudioInputBuffer(AudioInput(AudioPath::AUXILIARY, 0, 2, 0),
            in.samples.data()));
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, pDevice->open(false, 1));
    FakePortAudioBackend::Stream* pStream = m_backend.lastStream();
    const std::vector<CSAMPLE> card = staircase(2 * kFrames);
    std::vector<CSAMPLE> played(2 * kFrames, 9);

    MessageCapture capture;
    // Empty output FIFO: silence, code 5; the input chunk fits.
    callStream(pStream, played.data(), card.data());
    EXPECT_EQ(std::vector<CSAMPLE>(2 * kFrames, 0), played);
    EXPECT_EQ(2 * kFrames, pDevice->inputFifo()->readAvailable());
    // The input FIFO is full: nothing fits, code 3.
    callStream(pStream, played.data(), card.data());
    // Half a chunk of output waits: it plays, the rest is silent, code 4.
    const std::vector<CSAMPLE> engine = staircase(kFrames, 100);
    pDevice->outputFifo()->write(engine.data(), kFrames);
    callStream(pStream, played.data(), nullptr, paOutputUnderflow);
    for (int i = 0; i < kFrames; ++i) {
        EXPECT_EQ(engine[i], played[i]);
        EXPECT_EQ(0, played[kFrames + i]);
    }
    // Half the input FIFO free: half a chunk fits, code 2.
    CSAMPLE sink[kFrames];
    pDevice->inputFifo()->read(sink, kFrames);
    callStream(pStream, nullptr, card.data());
    EXPECT_EQ(2 * kFrames, pDevice->inputFifo()->readAvailable());
    EXPECT_EQ(QList<int>({5, 3, 5, 1, 4, 2}), underflowCodes(capture));
}

class DriftCallbackTest : public SoundDevicePortAudioTest {
  protected:
    void open(bool withInput) {
        m_pDevice = makeDevice("drift", m_jack, 2, 2);
        m_pDevice->addOutput(AudioOutputBuffer(AudioOutput(AudioPath::MASTER, 0, 2, 0),
                m_out.samples.data()));
        if (withInput) {
            m_pDevice->addInput(AudioInputBuffer(AudioInput(AudioPath::AUXILIARY, 0, 2, 0),
                    m_in.samples.data()));
        }
        ASSERT_EQ(SOUNDDEVICE_ERROR_OK, m_pDevice->open(false, 2));
        m_pStream = m_backend.lastStream();
    }
    // Empties the output FIFO and puts in the staircase 1..count.
    void fillOutput(SINT count) {
        std::vector<CSAMPLE> drain(256);
        while (m_pDevice->outputFifo()->read(drain.data(), 256) > 0) {
        }
        const std::vector<CSAMPLE> samples = staircase(count);
        ASSERT_EQ(count, m_pDevice->outputFifo()->write(samples.data(), count));
    }

    static constexpr SINT kChunk = 2 * kFrames;
    PathBuffer m_out{kFrames};
    PathBuffer m_in{kFrames};
    std::unique_ptr<SoundDevicePortAudio> m_pDevice;
    FakePortAudioBackend::Stream* m_pStream = nullptr;
};

TEST_F(DriftCallbackTest, OutputFifoOfTwoChunksClearsTheFlagAndMoreDropsFrames) {
    open(false);
    std::vector<CSAMPLE> played(kChunk);

    // More than two chunks: the first callback only raises the flag.
    fillOutput(3 * kChunk);
    callStream(m_pStream, played.data(), nullptr);
    EXPECT_EQ(staircase(kChunk), played);
    EXPECT_TRUE(m_pDevice->outputDrift());
    EXPECT_EQ(2 * kChunk, m_pDevice->outputFifo()->readAvailable());
    // Exactly two chunks: read one, the flag goes.
    callStream(m_pStream, played.data(), nullptr);
    EXPECT_EQ(staircase(kChunk, 1 + kChunk), played);
    EXPECT_FALSE(m_pDevice->outputDrift());

    // Every callback in a row with more than two chunks after the first
    // drops one frame.
    fillOutput(3 * kChunk + 8);
    callStream(m_pStream, played.data(), nullptr);
    callStream(m_pStream, played.data(), nullptr);
    EXPECT_EQ(staircase(kChunk, 1 + kChunk), played);
    EXPECT_EQ(3 * kChunk + 8 - 2 * kChunk - 2, m_pDevice->outputFifo()->readAvailable());
    callStream(m_pStream, played.data(), nullptr);
    // The dropped frame: samples 2 * kChunk + 1 and + 2 were skipped.
    EXPECT_EQ(staircase(kChunk, 3 + 2 * kChunk)[0], played[0]);
}

TEST_F(DriftCallbackTest, OutputBetweenOneAndTwoChunksRepeatsTheLastFrame) {
    DeveloperMode developer;
    open(false);
    std::vector<CSAMPLE> played(kChunk);
    MessageCapture capture;

    fillOutput(kChunk + 4);
    callStream(m_pStream, played.data(), nullptr); // raises the flag
    EXPECT_EQ(staircase(kChunk), played);
    EXPECT_TRUE(m_pDevice->outputDrift());
    fillOutput(kChunk + 4);
    callStream(m_pStream, played.data(), nullptr);
    // One frame short, its last frame twice.
    for (int i = 0; i < kChunk - 2; ++i) {
        EXPECT_EQ(i + 1, played[i]);
    }
    EXPECT_EQ(played[kChunk - 4], played[kChunk - 2]);
    EXPECT_EQ(played[kChunk - 3], played[kChunk - 1]);
    EXPECT_EQ(6, m_pDevice->outputFifo()->readAvailable());

    // Less than a chunk: code 10, nothing: code 11; status flags: 7.
    callStream(m_pStream, played.data(), nullptr);
    EXPECT_EQ(0, played[kChunk - 1]);
    callStream(m_pStream, played.data(), nullptr, paInputOverflow);
    EXPECT_EQ(std::vector<CSAMPLE>(kChunk, 0), played);
    EXPECT_EQ(QList<int>({10, 7, 11}), underflowCodes(capture));
}

TEST_F(DriftCallbackTest, InputFollowsTheFillOfItsFifo) {
    DeveloperMode developer;
    open(true);
    const std::vector<CSAMPLE> card = staircase(kChunk);
    FIFO<CSAMPLE>* pFifo = m_pDevice->inputFifo();
    std::vector<CSAMPLE> drain(4 * kChunk);
    // Prefilled with 1.5 chunks; flag off: the chunk goes in, flag on.
    EXPECT_EQ(kChunk + kChunk / 2, pFifo->readAvailable());
    callStream(m_pStream, nullptr, card.data());
    EXPECT_TRUE(m_pDevice->inputDrift());
    EXPECT_EQ(2 * kChunk + kChunk / 2, pFifo->readAvailable());
    // Flag on and more than a chunk waiting: the last frame is left out.
    callStream(m_pStream, nullptr, card.data());
    EXPECT_EQ(3 * kChunk + kChunk / 2 - 2, pFifo->readAvailable());

    // Exactly a chunk waiting: written, flag off.
    pFifo->read(drain.data(), pFifo->readAvailable() - kChunk);
    callStream(m_pStream, nullptr, card.data());
    EXPECT_FALSE(m_pDevice->inputDrift());
    EXPECT_EQ(2 * kChunk, pFifo->readAvailable());

    // Less than a chunk: written; the first time the flag goes on, the
    // second time the last frame comes twice.
    pFifo->read(drain.data(), pFifo->readAvailable());
    callStream(m_pStream, nullptr, card.data());
    EXPECT_TRUE(m_pDevice->inputDrift());
    pFifo->read(drain.data(), pFifo->readAvailable());
    callStream(m_pStream, nullptr, card.data());
    ASSERT_EQ(kChunk + 2, pFifo->readAvailable());
    pFifo->read(drain.data(), kChunk + 2);
    EXPECT_EQ(card[kChunk - 2], drain[kChunk]);
    EXPECT_EQ(card[kChunk - 1], drain[kChunk + 1]);

    // Fuller than a chunk of room: part (code 8), then nothing (code 9).
    MessageCapture capture;
    const std::vector<CSAMPLE> filler(pFifo->writeAvailable() - kChunk / 2, 0);
    pFifo->write(filler.data(), static_cast<SINT>(filler.size()));
    callStream(m_pStream, nullptr, card.data());
    EXPECT_EQ(0, pFifo->writeAvailable());
    callStream(m_pStream, nullptr, card.data());
    EXPECT_EQ(QList<int>({8, 9}), underflowCodes(capture));
}

TEST_F(SoundDevicePortAudioTest, InvalidTimeStampsAreReplacedAndWarnedOnceInDeveloperMode) {
    DeveloperMode developer;
    auto pDevice = makeDevice("clock", m_jack, 0, 2, 48000);
    PathBuffer out(kFrames);
    pDevice->addOutput(AudioOutputBuffer(AudioOutput(AudioPath::MASTER, 0, 2, 0),
            out.samples.data()));
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, pDevice->open(true, 2));
    FakePortAudioBackend::Stream* pStream = m_backend.lastStream();
    std::vector<CSAMPLE> played(2 * kFrames);

    MessageCapture capture;
    PaStreamCallbackTimeInfo timeInfo{};
    timeInfo.currentTime = 10.0;
    timeInfo.outputBufferDacTime = 10.0; // not after the current time
    for (int i = 0; i < 5; ++i) {
        callStream(pStream, played.data(), nullptr, 0, &timeInfo);
    }
    EXPECT_EQ(5, pDevice->invalidTimeInfoCount());
    EXPECT_EQ(1, capture.count("Audio API provides invalid time stamps"));
    // Limited to [0, 2 buffers].
    EXPECT_LE(0.0, VisualPlayPosition::callbackEntryToDacSecs());
    EXPECT_GE(2.0 * kFrames / 48000, VisualPlayPosition::callbackEntryToDacSecs());
    // The first callback asked for real-time priority, later ones not.
    EXPECT_EQ(1, m_backend.m_priorityRequests);
}

TEST_F(SoundDevicePortAudioTest, InvalidTimeStampsAreNotWarnedOutsideDeveloperMode) {
    auto pDevice = makeDevice("clock", m_jack, 0, 2, 48000);
    PathBuffer out(kFrames);
    pDevice->addOutput(AudioOutputBuffer(AudioOutput(AudioPath::MASTER, 0, 2, 0),
            out.samples.data()));
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, pDevice->open(true, 2));
    std::vector<CSAMPLE> played(2 * kFrames);
    MessageCapture capture;
    PaStreamCallbackTimeInfo timeInfo{};
    for (int i = 0; i < 4; ++i) {
        callStream(m_backend.lastStream(), played.data(), nullptr, 0, &timeInfo);
    }
    EXPECT_EQ(4, pDevice->invalidTimeInfoCount());
    EXPECT_FALSE(capture.contains("invalid time stamps"));
}

// Mode 0: the clock reference's thread reads and writes the stream.
class BlockingModeTest : public SoundDevicePortAudioTest {
  protected:
    void open() {
        m_pDevice = makeDevice("blocking", m_jack, 2, 2);
        m_pDevice->addOutput(AudioOutputBuffer(AudioOutput(AudioPath::MASTER, 0, 2, 0),
                m_out.samples.data()));
        m_pDevice->addInput(AudioInputBuffer(AudioInput(AudioPath::AUXILIARY, 0, 2, 0),
                m_in.samples.data()));
        ASSERT_EQ(SOUNDDEVICE_ERROR_OK, m_pDevice->open(false, 0));
        m_pStream = m_backend.lastStream();
    }
    static constexpr SINT kChunk = 2 * kFrames;
    PathBuffer m_out{kFrames};
    PathBuffer m_in{kFrames};
    std::unique_ptr<SoundDevicePortAudio> m_pDevice;
    FakePortAudioBackend::Stream* m_pStream = nullptr;
};

TEST_F(BlockingModeTest, ReadsStartWithAChunkOfSilenceThenTheCardInOrder) {
    DeveloperMode developer;
    open();
    MessageCapture capture;
    const std::vector<CSAMPLE> card = staircase(4 * kChunk);
    m_pStream->captured.assign(card.begin(), card.end());

    m_pStream->readAvailable = kFrames;
    m_pDevice->readProcess();
    // The silence goes first.
    EXPECT_EQ(std::vector<CSAMPLE>(kChunk, 0), m_in.samples);
    m_pDevice->readProcess();
    EXPECT_EQ(staircase(kChunk), m_in.samples);
    // The card delivers nothing: what is left comes.
    m_pStream->readAvailable = 0;
    m_pDevice->readProcess();
    EXPECT_EQ(staircase(kChunk, 1 + kChunk), m_in.samples);
    EXPECT_TRUE(underflowCodes(capture).isEmpty());
    // Empty again: silence leads, half a chunk of the card follows; then
    // the FIFO holds less than a chunk: code 15, the rest silent.
    m_pStream->readAvailable = kFrames / 2;
    m_pDevice->readProcess();
    EXPECT_EQ(std::vector<CSAMPLE>(kChunk, 0), m_in.samples);
    m_pStream->readAvailable = 0;
    m_pDevice->readProcess();
    for (int i = 0; i < kChunk / 2; ++i) {
        EXPECT_EQ(1 + 2 * kChunk + i, m_in.samples[i]);
        EXPECT_EQ(0, m_in.samples[kChunk / 2 + i]);
    }
    EXPECT_EQ(QList<int>({15}), underflowCodes(capture));
}

TEST_F(BlockingModeTest, AFastCardLosesOneFrameOnTheSecondTimeInARow) {
    open();
    const std::vector<CSAMPLE> card = staircase(16 * kChunk);
    m_pStream->captured.assign(card.begin(), card.end());
    // The FIFO holds 2 chunks: with 3 chunks available it cannot take all.
    m_pStream->readAvailable = 3 * kFrames;
    m_pDevice->readProcess();
    EXPECT_TRUE(m_pDevice->inputDrift());
    const size_t before = m_pStream->captured.size();
    m_pDevice->readProcess();
    // One frame more than fitted was read from the card and dropped.
    const SINT fitted = kChunk; // the room left after one chunk was taken
    EXPECT_EQ(before - fitted - 2, m_pStream->captured.size());
}

TEST_F(BlockingModeTest, WritesComposeIntoTheFifoAndFillAGapWithTheFirstFrame) {
    DeveloperMode developer;
    open();
    MessageCapture capture;
    for (int i = 0; i < 2 * kFrames; ++i) {
        m_out.samples[i] = 0.01f * (i + 1);
    }
    // The card has room for three chunks: one is written, the gap of two
    // chunks is filled with the first frame, one frame per write.
    m_pStream->writeAvailable = 3 * kFrames;
    m_pDevice->writeProcess();
    EXPECT_EQ(QList<int>({17}), underflowCodes(capture));
    ASSERT_EQ(static_cast<size_t>(3 * kChunk), m_pStream->played.size());
    for (int i = 0; i < 2 * kFrames; ++i) {
        EXPECT_FLOAT_EQ(0.01f, m_pStream->played[2 * i]);
        EXPECT_FLOAT_EQ(0.02f, m_pStream->played[2 * i + 1]);
    }
    for (int i = 0; i < kChunk; ++i) {
        EXPECT_FLOAT_EQ(m_out.samples[i], m_pStream->played[2 * kChunk + i]);
    }
    EXPECT_EQ(0, m_pDevice->outputFifo()->readAvailable());
}

TEST_F(BlockingModeTest, ASlowCardDropsAFrameOnTheSecondTimeInARow) {
    open();
    for (int i = 0; i < 2 * kFrames; ++i) {
        m_out.samples[i] = static_cast<CSAMPLE>(i + 1) / 64;
    }
    // The card takes half a chunk while a chunk comes each time.
    m_pStream->writeAvailable = kFrames / 2;
    m_pDevice->writeProcess();
    EXPECT_EQ(kChunk / 2, m_pDevice->outputFifo()->readAvailable());
    m_pDevice->writeProcess();
    EXPECT_TRUE(m_pDevice->outputDrift());
    EXPECT_EQ(kChunk, m_pDevice->outputFifo()->readAvailable());
    m_pDevice->writeProcess();
    // Half a chunk written and one more frame dropped.
    EXPECT_EQ(kChunk + kChunk / 2 - 2, m_pDevice->outputFifo()->readAvailable());
}

} // namespace
