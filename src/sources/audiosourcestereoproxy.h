#pragma once

#include "sources/audiosource.h"
#include "util/samplebuffer.h"

namespace tarvo {

// Presents any audio source as a stereo one: mono is doubled, more than two
// channels are cut to the first two. The temporary buffer is allocated once,
// at construction; reads never allocate.
class AudioSourceStereoProxy : public AudioSource {
  public:
    // Owns a temporary buffer for maxReadableFrames frames of the source
    // (none when the source is already stereo).
    AudioSourceStereoProxy(AudioSourcePointer pAudioSource, SINT maxReadableFrames);
    // Reads through the caller's memory, which the caller keeps alive.
    AudioSourceStereoProxy(AudioSourcePointer pAudioSource,
            SampleBuffer::WritableSlice tempWritableSlice);
    ~AudioSourceStereoProxy() override = default;

    void close() override;

    ReadableSampleFrames readSampleFramesClamped(
            const WritableSampleFrames& sampleFrames) override;

  protected:
    OpenResult tryOpen(OpenMode mode, const OpenParams& params) override;

  private:
    AudioSourcePointer m_pAudioSource;
    SampleBuffer m_tempSampleBuffer;
    SampleBuffer::WritableSlice m_tempWritableSlice;
};

} // namespace tarvo
