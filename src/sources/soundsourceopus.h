#pragma once

#include <opus/opusfile.h>

#include <limits>

#include "sources/soundsource.h"
#include "util/samplebuffer.h"

namespace tarvo {

// Decodes Ogg Opus files with opusfile, always at 48000 Hz. Any channel
// layout can be read down-mixed to stereo. After a seek Opus needs
// pre-roll, so seeks land before the target and decode forward; decoded
// samples after a seek may differ from a continuous read by at most
// kMaxDecodingError. Links of a chained file with different channel counts
// are all read as stereo. One thread at a time.
class SoundSourceOpus final : public SoundSource {
  public:
    // Opus always decodes at this rate.
    static constexpr SINT kSampleRate = 48000;
    static constexpr CSAMPLE kMaxDecodingError = 0.01f;

    explicit SoundSourceOpus(const QUrl& url);
    ~SoundSourceOpus() override;

    // The TagLib import first; when it does not succeed the audio
    // properties are read through opusfile.
    std::pair<ImportResult, QDateTime> importTrackMetadataAndCoverImage(
            TrackMetadata* pTrackMetadata, QImage* pCoverImage) const override;

    void close() override;

    ReadableSampleFrames readSampleFramesClamped(
            const WritableSampleFrames& writableSampleFrames) override;

  protected:
    OpenResult tryOpen(OpenMode mode, const OpenParams& params) override;

  private:
    OggOpusFile* m_pOggOpusFile = nullptr;
    // Target of skipped samples; allocated once per open.
    SampleBuffer m_prefetchSampleBuffer;
    // The next frame that a read delivers without seeking; -1 when not
    // known.
    SINT m_curFrameIndex = 0;
    // Holes met since opening; only the first one is warned about.
    int m_holeCount = 0;
    // Where the data ended before the stream's length: later reads from
    // there on return nothing, without a warning.
    SINT m_decodableEnd = std::numeric_limits<SINT>::max();
};

} // namespace tarvo
