#pragma once

#include <mad.h>

#include <QFile>
#include <vector>

#include "sources/soundsource.h"

namespace tarvo {

// Decodes MPEG audio (layers I to III) with libmad from the memory-mapped
// file. Opening scans every frame header once into a seek table; a seek
// restarts libmad a fixed number of frames before the target and decodes
// forward, so that the bit reservoir and the filter banks are in the same
// state as after a continuous read.
//
// Positions lie one MP3 frame late: after every restart the first decode
// repeats the frame whose header the restart has read and is dropped, so
// frame index 0 is the first sample of the second MP3 frame, for
// sequential reads and after seeks alike. Stored positions rely on it.
class SoundSourceMp3 final : public SoundSource {
  public:
    explicit SoundSourceMp3(const QUrl& url);
    ~SoundSourceMp3() override;

    void close() override;

    ReadableSampleFrames readSampleFramesClamped(
            const WritableSampleFrames& writableSampleFrames) override;

  protected:
    OpenResult tryOpen(OpenMode mode, const OpenParams& params) override;

  private:
    struct SeekFrameType {
        // First sample frame that this MP3 frame produces.
        SINT frameIndex;
        // First byte of the MP3 frame in the mapped data; null for the
        // sentinel at the end.
        const unsigned char* pInputData;
    };

    void restartDecoding(const SeekFrameType& seekFrame);
    // The last entry whose frame index is not after frameIndex.
    SINT findSeekFrameIndex(SINT frameIndex) const;
    bool decodeFrameHeader(mad_header* pMadHeader, mad_stream* pMadStream, bool skipId3Tag);
    ReadableSampleFrames emptyResultAtCurrentFrameIndex() const;

    QFile m_file;
    quint64 m_fileSize = 0;
    unsigned char* m_pFileData = nullptr;

    std::vector<SeekFrameType> m_seekFrameList;
    SINT m_avgSeekFrameCount = 0;

    // The frame index of the next decoded sample frame.
    SINT m_curFrameIndex = 0;

    mad_stream m_madStream;
    mad_frame m_madFrame;
    mad_synth m_madSynth;

    // Frames of the last synthesized MP3 frame that are not yet consumed,
    // counted from the end of its PCM output.
    SINT m_madSynthCount = 0;

    // The last MP3 frame of the file together with libmad's guard bytes.
    std::vector<unsigned char> m_leftoverBuffer;
};

} // namespace tarvo
