#pragma once

#include <sndfile.h>

#include "sources/soundsource.h"
#include "util/samplebuffer.h"

namespace tarvo {

// Reads PCM files (WAV, AIFF, CAF) and, as a fallback of the dedicated
// decoders, FLAC and Ogg files through libsndfile, which converts every
// sample format to floats. The type is the URL's suffix. One thread at a
// time.
class SoundSourceSndFile final : public SoundSource {
  public:
    explicit SoundSourceSndFile(const QUrl& url);
    ~SoundSourceSndFile() override;

    void close() override;

    ReadableSampleFrames readSampleFramesClamped(
            const WritableSampleFrames& writableSampleFrames) override;

  protected:
    OpenResult tryOpen(OpenMode mode, const OpenParams& params) override;

  private:
    SNDFILE* m_pSndFile = nullptr;
    // The next frame that a read delivers without seeking; -1 when not
    // known.
    SINT m_curFrameIndex = 0;
    // Target of skipped frames; allocated once per open.
    SampleBuffer m_skipSampleBuffer;
    // Where reading or seeking failed: later reads from there on return
    // nothing, without a warning.
    SINT m_decodableEnd = 0;
};

} // namespace tarvo
