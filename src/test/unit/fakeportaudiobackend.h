/*
 * Answers PortAudio calls from tables that a test fills with addHostApi and addDevice, and keeps a
 * Stream record for each successful open. The PaStream pointer given to the caller is that record,
 * so the start, stop, read and write calls change the same fields a test sets or inspects through
 * lastStream. Public result members make initialising, opening or starting fail, and have to be
 * set before the call they affect. No thread runs here: a callback is called only when the test
 * does it.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <deque>
#include <memory>
#include <vector>

#include "soundio/devices/portaudiobackend.h"

// PortAudio without a sound card: host APIs and devices from tables, and
// streams that only record what they are asked. A test drives an opened
// stream by calling the callback it was given; the blocking reads take
// their frames from a queue and the writes land in a list.
class FakePortAudioBackend : public PortAudioBackend {
  public:
    struct Stream {
        PaStreamCallback* pCallback = nullptr;
        void* pUserData = nullptr;
        bool hasInput = false;
        bool hasOutput = false;
        PaStreamParameters input{};
        PaStreamParameters output{};
        double sampleRate = 0;
        unsigned long framesPerBuffer = 0;
        bool started = false;
        bool stopped = false;
        bool closed = false;
        // The stream ended without a stop (its server or card went away).
        bool ended = false;
        PaStreamInfo info{};
        // Blocking mode: what the card delivers and takes.
        signed long readAvailable = 0;
        signed long writeAvailable = 0;
        std::deque<float> captured;       // read from the card, in order
        std::vector<float> played;        // written to the card, in order
        std::vector<unsigned long> writes; // frames of each write call
        PaError readResult = paNoError;
        PaError writeResult = paNoError;
    };

    // A host API and its type id; returns its index.
    int addHostApi(const char* name, PaHostApiTypeId type) {
        // Value-initialised, so the default device fields hold 0, which is a device index and not
        // paNoDevice, until setDefaultOutputDevice changes the output one.
        PaHostApiInfo info{};
        info.structVersion = 1;
        info.type = type;
        m_apiNames.append(QByteArray(name));
        // Filled in by getHostApiInfo from m_apiNames, whose entries keep the same index as those
        // of m_apis.
        info.name = nullptr;
        m_apis.push_back(info);
        return static_cast<int>(m_apis.size()) - 1;
    }
    // A device of the host API; returns its index.
    int addDevice(const char* name, int hostApi, int maxInputs, int maxOutputs, double rate) {
        PaDeviceInfo info{};
        info.structVersion = 2;
        info.hostApi = hostApi;
        info.maxInputChannels = maxInputs;
        info.maxOutputChannels = maxOutputs;
        info.defaultSampleRate = rate;
        m_deviceNames.append(QByteArray(name));
        m_devices.push_back(info);
        return static_cast<int>(m_devices.size()) - 1;
    }
    // The device the host API names as its default output.
    void setDefaultOutputDevice(int hostApi, int device) {
        // The index is not checked, so it has to be one that addHostApi returned.
        m_apis[static_cast<std::size_t>(hostApi)].defaultOutputDevice = device;
    }
    const PaDeviceInfo* device(int index) {
        return getDeviceInfo(index);
    }

    PaError initialize() override {
        ++m_initializeCount;
        return m_initializeResult;
    }
    PaError terminate() override {
        ++m_terminateCount;
        return paNoError;
    }
    PaDeviceIndex getDeviceCount() override {
        // A nonzero override replaces the count, a negative error code included. getDeviceInfo
        // still goes by the table, so with two devices and an override of 3, index 2 gives null.
        return m_deviceCountOverride ? m_deviceCountOverride
                                     : static_cast<PaDeviceIndex>(m_devices.size());
    }
    const PaDeviceInfo* getDeviceInfo(PaDeviceIndex index) override {
        if (index < 0 || index >= static_cast<int>(m_devices.size())) {
            return nullptr;
        }
        m_devices[index].name = m_deviceNames.at(index).constData();
        return &m_devices[index];
    }
    PaHostApiIndex getHostApiCount() override {
        return static_cast<PaHostApiIndex>(m_apis.size());
    }
    const PaHostApiInfo* getHostApiInfo(PaHostApiIndex index) override {
        if (index < 0 || index >= static_cast<int>(m_apis.size())) {
            return nullptr;
        }
        m_apis[index].name = m_apiNames.at(index).constData();
        return &m_apis[index];
    }
    const char* getErrorText(PaError error) override {
        return error == paNoError ? "Success" : "Fake PortAudio error";
    }

    PaError openStream(PaStream** ppStream,
            const PaStreamParameters* pInputParameters,
            const PaStreamParameters* pOutputParameters,
            double sampleRate,
            unsigned long framesPerBuffer,
            PaStreamFlags streamFlags,
            PaStreamCallback* pCallback,
            void* pUserData) override {
        // Recorded before the failure check, so the flags of a refused open can be read too.
        m_lastFlags = streamFlags;
        // A refused open adds no record and leaves *ppStream alone; lastStream() still returns the
        // stream opened before it.
        if (m_openResult != paNoError) {
            return m_openResult;
        }
        m_streams.push_back(std::make_unique<Stream>());
        Stream* pStream = m_streams.back().get();
        pStream->pCallback = pCallback;
        pStream->pUserData = pUserData;
        pStream->hasInput = pInputParameters != nullptr;
        pStream->hasOutput = pOutputParameters != nullptr;
        // The parameters are copied, so the caller's structs may go out of scope after the open.
        // Pointers inside them are copied as pointers only.
        if (pInputParameters) {
            pStream->input = *pInputParameters;
        }
        if (pOutputParameters) {
            pStream->output = *pOutputParameters;
        }
        pStream->sampleRate = sampleRate;
        pStream->framesPerBuffer = framesPerBuffer;
        // The card may run at another rate than requested: with 44100 asked for and
        // m_actualSampleRate at 48000, the record's sampleRate stays 44100 while the stream info
        // reports 48000.
        pStream->info.sampleRate = m_actualSampleRate > 0 ? m_actualSampleRate : sampleRate;
        pStream->info.outputLatency = m_outputLatency;
        *ppStream = pStream;
        return paNoError;
    }
    PaError startStream(PaStream* pStream) override {
        // A failed start leaves started false, so isStreamActive keeps answering 0.
        if (m_startResult != paNoError) {
            return m_startResult;
        }
        stream(pStream)->started = true;
        return paNoError;
    }
    PaError isStreamStopped(PaStream* pStream) override {
        // Only a stop call counts. A stream that never started, or one with ended set, answers 0
        // here and also 0 from isStreamActive.
        return stream(pStream)->stopped ? 1 : 0;
    }
    // Started and neither stopped nor ended by itself.
    PaError isStreamActive(PaStream* pStream) override {
        const Stream* pState = stream(pStream);
        return pState->started && !pState->stopped && !pState->ended ? 1 : 0;
    }
    PaError stopStream(PaStream* pStream) override {
        // startStream does not clear this flag, so a stream once stopped stays inactive.
        stream(pStream)->stopped = true;
        return paNoError;
    }
    PaError closeStream(PaStream* pStream) override {
        // The record stays in m_streams after the close, so a test can still read what was played
        // and which calls were made.
        stream(pStream)->closed = true;
        return paNoError;
    }
    const PaStreamInfo* getStreamInfo(PaStream* pStream) override {
        return &stream(pStream)->info;
    }
    signed long getStreamReadAvailable(PaStream* pStream) override {
        return stream(pStream)->readAvailable;
    }
    signed long getStreamWriteAvailable(PaStream* pStream) override {
        return stream(pStream)->writeAvailable;
    }
    PaError readStream(PaStream* pStream, void* pBuffer, unsigned long frames) override {
        Stream* s = stream(pStream);
        float* pOut = static_cast<float*>(pBuffer);
        // Samples are interleaved floats: 64 frames of 2 channels take 128 values from the queue.
        // When the queue runs dry the rest of the buffer is filled with zeros. readAvailable is
        // not lowered; the test sets it.
        const unsigned long samples = frames * s->input.channelCount;
        for (unsigned long i = 0; i < samples; ++i) {
            if (s->captured.empty()) {
                pOut[i] = 0;
            } else {
                pOut[i] = s->captured.front();
                s->captured.pop_front();
            }
        }
        return s->readResult;
    }
    PaError writeStream(PaStream* pStream, const void* pBuffer, unsigned long frames) override {
        Stream* s = stream(pStream);
        const float* pIn = static_cast<const float*>(pBuffer);
        // The samples and the frame count are recorded even when writeResult is an error.
        s->played.insert(s->played.end(), pIn, pIn + frames * s->output.channelCount);
        s->writes.push_back(frames);
        return s->writeResult;
    }
    bool raiseThreadPriority() override {
        // Requests are counted and refused, so the caller takes its path without raised priority.
        ++m_priorityRequests;
        return false;
    }

    static Stream* stream(PaStream* pStream) {
        return static_cast<Stream*>(pStream);
    }
    Stream* lastStream() const {
        return m_streams.empty() ? nullptr : m_streams.back().get();
    }

    PaError m_initializeResult = paNoError;
    PaError m_openResult = paNoError;
    PaError m_startResult = paNoError;
    PaDeviceIndex m_deviceCountOverride = 0;
    double m_actualSampleRate = 0;
    double m_outputLatency = 0.02;
    int m_initializeCount = 0;
    int m_terminateCount = 0;
    int m_priorityRequests = 0;
    PaStreamFlags m_lastFlags = 0;

  private:
    QList<QByteArray> m_apiNames;
    QList<QByteArray> m_deviceNames;
    // Deques, because the info getters hand out pointers to elements: push_back on a deque leaves
    // those pointers valid, while a growing vector would move the elements.
    std::deque<PaHostApiInfo> m_apis;
    std::deque<PaDeviceInfo> m_devices;
    std::vector<std::unique_ptr<Stream>> m_streams;
};
