#pragma once

#include <vorbis/vorbisfile.h>

#include <QFile>
#include <limits>
#include <memory>

#include "sources/soundsource.h"

namespace tarvo {

// Decodes Ogg Vorbis files with vorbisfile, reading the file through
// callbacks on a QFile. The links of a chained file must share their
// sample rate; when their channel counts differ, all are read as stereo.
// One thread at a time.
class SoundSourceOggVorbis final : public SoundSource {
  public:
    explicit SoundSourceOggVorbis(const QUrl& url);
    ~SoundSourceOggVorbis() override;

    void close() override;

    ReadableSampleFrames readSampleFramesClamped(
            const WritableSampleFrames& writableSampleFrames) override;

  protected:
    OpenResult tryOpen(OpenMode mode, const OpenParams& params) override;

  private:
    // After vorbisfile failed to start the decoder of a link.
    void stopDecodingAt(SINT frameIndex);

    // Interleaves the frames of a link into the output's channel layout.
    void copyFrames(CSAMPLE* pOutput, float** pcmChannels, SINT linkChannels,
            SINT frameCount) const;

    std::unique_ptr<QFile> m_pFile;
    OggVorbis_File m_vf;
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
