#pragma once

#include <vorbis/vorbisfile.h>

#include <QFile>
#include <memory>

#include "sources/soundsource.h"

namespace tarvo {

// Decodes Ogg Vorbis files with vorbisfile, reading the file through
// callbacks on a QFile. One thread at a time.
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
    std::unique_ptr<QFile> m_pFile;
    OggVorbis_File m_vf;
    SINT m_curFrameIndex = 0;
};

} // namespace tarvo
