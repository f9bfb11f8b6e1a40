#pragma once

#include <portaudio.h>

// The calls the sound devices and the sound manager make into PortAudio.
// system() forwards to the library; tests hand the devices a fake that
// reports devices and streams without a sound card.
class PortAudioBackend {
  public:
    virtual ~PortAudioBackend() = default;

    // Main thread: the library and its devices.
    virtual PaError initialize() = 0;
    virtual PaError terminate() = 0;
    virtual PaDeviceIndex getDeviceCount() = 0;
    virtual const PaDeviceInfo* getDeviceInfo(PaDeviceIndex device) = 0;
    virtual PaHostApiIndex getHostApiCount() = 0;
    virtual const PaHostApiInfo* getHostApiInfo(PaHostApiIndex hostApi) = 0;
    virtual const char* getErrorText(PaError error) = 0;

    // Main thread: opening and closing a stream.
    virtual PaError openStream(PaStream** ppStream,
            const PaStreamParameters* pInputParameters,
            const PaStreamParameters* pOutputParameters,
            double sampleRate,
            unsigned long framesPerBuffer,
            PaStreamFlags streamFlags,
            PaStreamCallback* pCallback,
            void* pUserData) = 0;
    virtual PaError startStream(PaStream* pStream) = 0;
    virtual PaError isStreamStopped(PaStream* pStream) = 0;
    virtual PaError isStreamActive(PaStream* pStream) = 0;
    virtual PaError stopStream(PaStream* pStream) = 0;
    virtual PaError closeStream(PaStream* pStream) = 0;
    virtual const PaStreamInfo* getStreamInfo(PaStream* pStream) = 0;

    // Clock-reference thread: the blocking reads and writes.
    virtual signed long getStreamReadAvailable(PaStream* pStream) = 0;
    virtual signed long getStreamWriteAvailable(PaStream* pStream) = 0;
    virtual PaError readStream(PaStream* pStream, void* pBuffer, unsigned long frames) = 0;
    virtual PaError writeStream(PaStream* pStream, const void* pBuffer, unsigned long frames) = 0;

    // Callback thread, once per stream start: asks for real-time
    // scheduling; false when the system refuses it.
    virtual bool raiseThreadPriority() = 0;

    // The backend that calls the library; lives as long as the process.
    static PortAudioBackend* system();
};
