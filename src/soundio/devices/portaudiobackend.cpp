/*
 * Implements the PortAudioBackend interface on the real PortAudio library. Calls are forwarded
 * with their arguments and results unchanged, so callers deal with PortAudio's own error codes and
 * ownership rules. Beyond forwarding, it names the JACK client before initialization and can raise
 * the calling thread to real-time priority. Callers reach it through one shared instance.
 */
#include "soundio/devices/portaudiobackend.h"

#include <pa_jack.h>
#include <pthread.h>
#include <sched.h>

namespace {

// The program's name in a JACK patchbay; PortAudio keeps the pointer.
constexpr char kJackClientName[] = "tarvo";

class SystemPortAudioBackend final : public PortAudioBackend {
  public:
    // The name has to be set first, because PortAudio uses it when it opens its JACK client during
    // initialization.
    PaError initialize() override {
        PaJack_SetClientName(kJackClientName);
        return Pa_Initialize();
    }
    // Each successful initialize() needs its own terminate().
    PaError terminate() override {
        return Pa_Terminate();
    }
    // A negative result is an error code, not a count.
    PaDeviceIndex getDeviceCount() override {
        return Pa_GetDeviceCount();
    }
    // Null for an index out of range. The structure belongs to PortAudio and must not be freed or
    // used after terminate().
    const PaDeviceInfo* getDeviceInfo(PaDeviceIndex device) override {
        return Pa_GetDeviceInfo(device);
    }
    PaHostApiIndex getHostApiCount() override {
        return Pa_GetHostApiCount();
    }
    const PaHostApiInfo* getHostApiInfo(PaHostApiIndex hostApi) override {
        return Pa_GetHostApiInfo(hostApi);
    }
    const char* getErrorText(PaError error) override {
        return Pa_GetErrorText(error);
    }
    // Null input or output parameters open a stream in one direction; a null callback selects
    // blocking use through readStream() and writeStream().
    PaError openStream(PaStream** ppStream,
            const PaStreamParameters* pInputParameters,
            const PaStreamParameters* pOutputParameters,
            double sampleRate,
            unsigned long framesPerBuffer,
            PaStreamFlags streamFlags,
            PaStreamCallback* pCallback,
            void* pUserData) override {
        return Pa_OpenStream(ppStream,
                pInputParameters,
                pOutputParameters,
                sampleRate,
                framesPerBuffer,
                streamFlags,
                pCallback,
                pUserData);
    }
    PaError startStream(PaStream* pStream) override {
        return Pa_StartStream(pStream);
    }
    // 1 when stopped, 0 when not, negative on an error, so the result cannot be used as a plain
    // bool.
    PaError isStreamStopped(PaStream* pStream) override {
        return Pa_IsStreamStopped(pStream);
    }
    // Not the opposite of isStreamStopped(): a stream whose callback has finished is inactive, yet
    // counts as stopped only after stopStream().
    PaError isStreamActive(PaStream* pStream) override {
        return Pa_IsStreamActive(pStream);
    }
    PaError stopStream(PaStream* pStream) override {
        return Pa_StopStream(pStream);
    }
    PaError closeStream(PaStream* pStream) override {
        return Pa_CloseStream(pStream);
    }
    const PaStreamInfo* getStreamInfo(PaStream* pStream) override {
        return Pa_GetStreamInfo(pStream);
    }
    // Frames that can be read without waiting, or a negative error code.
    signed long getStreamReadAvailable(PaStream* pStream) override {
        return Pa_GetStreamReadAvailable(pStream);
    }
    signed long getStreamWriteAvailable(PaStream* pStream) override {
        return Pa_GetStreamWriteAvailable(pStream);
    }
    PaError readStream(PaStream* pStream, void* pBuffer, unsigned long frames) override {
        return Pa_ReadStream(pStream, pBuffer, frames);
    }
    // Blocks until the whole buffer has been taken, so asking for the available space first avoids
    // a wait.
    PaError writeStream(PaStream* pStream, const void* pBuffer, unsigned long frames) override {
        return Pa_WriteStream(pStream, pBuffer, frames);
    }
    // Acts on the calling thread, so it must be called from the thread that is to be raised. False
    // when the system refuses; the thread then keeps its old scheduling.
    bool raiseThreadPriority() override {
        // The highest round-robin-free real-time priority; needs the
        // rtprio right, which desktop systems give the audio group.
        sched_param param{};
        param.sched_priority = sched_get_priority_max(SCHED_FIFO);
        return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    }
};

} // namespace

// static
PortAudioBackend* PortAudioBackend::system() {
    // Built on the first call and kept until the program ends; callers must not delete it.
    static SystemPortAudioBackend s_backend;
    return &s_backend;
}
