#pragma once

#include "sources/audiosource.h"
#include "track/trackpointer.h"

namespace tarvo {

// The audio source that the sound-source proxy hands out: forwards every
// call to the opened sound source and keeps the track alive for as long
// as anybody reads from it. Copies the source's state when made.
class AudioSourceTrackProxy final : public AudioSource {
    struct Private {};

  public:
    static AudioSourcePointer create(TrackPointer pTrack, AudioSourcePointer pAudioSource);

    // Made only by create().
    AudioSourceTrackProxy(Private, TrackPointer pTrack, AudioSourcePointer pAudioSource);
    ~AudioSourceTrackProxy() override = default;

    void close() override;

    ReadableSampleFrames readSampleFramesClamped(
            const WritableSampleFrames& sampleFrames) override;

  protected:
    OpenResult tryOpen(OpenMode mode, const OpenParams& params) override;

  private:
    // Destroyed after the wrapped source.
    TrackPointer m_pTrack;
    AudioSourcePointer m_pAudioSource;
};

} // namespace tarvo
