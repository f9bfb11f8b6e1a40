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
// The seek table holds only headers that belong to a run of at least two
// adjacent headers of one kind, so that a stray sync pattern (in a damaged
// part, or in a file of another format) counts no frames; a file whose
// runs fill less than a quarter of the bytes from the first one on is
// refused. Decoded frames take their positions from the table: a frame
// that is not in it gives no samples, and a table frame that libmad passes
// over (or one at another sample rate) is delivered as silence, so
// sequential reads and seeks give the same audio for every frame.
//
// Every MP3 frame delivers its samples at the sum of the lengths of the
// frames before it, from frame index 0 on; only an encoder's Xing or Info
// frame at the start is left out, as it holds no audio. The bytes of a
// damaged part between frames of the table (ID3 tags aside) stand for as
// many frames of silence as they would hold at the bytes per frame of
// the frames behind them, so that the audio behind keeps its place.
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
        // Where the samples of this MP3 frame are delivered: the sum of the
        // lengths of all earlier MP3 frames and damaged parts.
        SINT frameIndex;
        // First byte of the MP3 frame in the mapped data.
        const unsigned char* pInputData;
    };

    // Restarts libmad at the entry of the seek table; at the first one the
    // current frame index becomes the start of the range.
    void restartDecoding(SINT seekFrameIndex);
    // The last entry whose frame index is not after frameIndex.
    SINT findSeekFrameIndex(SINT frameIndex) const;
    // The entry of the MP3 frame starting at the byte, or -1.
    SINT findSeekFrameByInputData(const unsigned char* pInputData) const;
    // Adds the bytes of a skipped ID3 tag to *pSkippedTagBytes when given.
    bool decodeFrameHeader(mad_header* pMadHeader, mad_stream* pMadStream, bool skipId3Tag,
            quint64* pSkippedTagBytes = nullptr);
    // Continues libmad's stream on a copy of the rest of the data with
    // guard bytes; false when there is no complete frame left.
    bool continueInLeftoverBuffer();
    // The byte of the mapped file that a stream position stands for.
    const unsigned char* fileDataOf(const unsigned char* pStreamData) const;
    // Decodes up to the next MP3 frame whose samples belong at or behind
    // the current frame index and makes them (and any silence before
    // them) pending; false at the end of the data.
    bool decodeNextFrame();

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

    // Pending frames: first silence for frames that could not be
    // decoded, then the unconsumed part of the last synthesized MP3 frame.
    SINT m_silenceCount = 0;
    SINT m_madSynthOffset = 0;
    SINT m_madSynthCount = 0;
    // Decoding ended before the frame index range's end (said once).
    bool m_shortEndReported = false;

    // The last MP3 frame of the file together with libmad's guard bytes,
    // and where that copy starts in the mapped file (null when libmad
    // reads the mapped file).
    std::vector<unsigned char> m_leftoverBuffer;
    const unsigned char* m_pLeftoverFileData = nullptr;
};

} // namespace tarvo
