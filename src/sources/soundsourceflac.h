#pragma once

#include <FLAC/stream_decoder.h>

#include <QFile>

#include "sources/soundsource.h"
#include "util/readaheadsamplebuffer.h"

namespace tarvo {

// Decodes FLAC files with libFLAC's stream decoder, fed from a QFile
// through callbacks. Each decoded block is collected in a read-ahead
// buffer from which reads are served. One thread at a time.
//
// A file that ends before the length in its stream information (cut short)
// opens with that length; the first read that finds the end of the
// decodable frames sets the readable end once, and every later read behind
// it is answered with an empty range at its start without decoding.
class SoundSourceFLAC final : public SoundSource {
  public:
    explicit SoundSourceFLAC(const QUrl& url);
    ~SoundSourceFLAC() override;

    void close() override;

    ReadableSampleFrames readSampleFramesClamped(
            const WritableSampleFrames& writableSampleFrames) override;

    // Callbacks of libFLAC, with this source as client data.
    FLAC__StreamDecoderReadStatus flacRead(FLAC__byte buffer[], size_t* bytes);
    FLAC__StreamDecoderSeekStatus flacSeek(FLAC__uint64 offset);
    FLAC__StreamDecoderTellStatus flacTell(FLAC__uint64* offset);
    FLAC__StreamDecoderLengthStatus flacLength(FLAC__uint64* length);
    FLAC__bool flacEOF();
    FLAC__StreamDecoderWriteStatus flacWrite(
            const FLAC__Frame* frame, const FLAC__int32* const buffer[]);
    void flacMetadata(const FLAC__StreamMetadata* metadata);
    void flacError(FLAC__StreamDecoderErrorStatus status);

  protected:
    OpenResult tryOpen(OpenMode mode, const OpenParams& params) override;

  private:
    // Positions the decoder at the frame index, or a few blocks before it
    // (the caller skips forward); false when it cannot.
    bool seekTo(SINT frameIndex);
    // One seek of libFLAC; after a failure the decoder is ready again.
    bool seekDecoder(SINT frameIndex);
    // Decodes the last frames of the file to find where they end.
    void findReadableEnd();
    void setReadableEnd(SINT frameIndex);
    void invalidateCurrentFrameIndex();
    void deleteDecoder();

    QFile m_file;
    FLAC__StreamDecoder* m_decoder = nullptr;
    SINT m_maxBlocksize = 0;   // frames
    SINT m_bitsPerSample = 0;  // 4 to 32 once known
    // The stream information claims more frames than a frame index holds.
    bool m_tooManyFrames = false;
    // Where the first audio frame starts in the file.
    qint64 m_audioOffset = 0;
    // The end of the decodable frames: the frame index range's end until
    // a read finds the data ending earlier.
    SINT m_readableEnd = 0;
    bool m_readableEndChecked = false;
    // Frames that sequential decoding found missing (a damaged part).
    IndexRange m_missingFrames;
    // libFLAC has reported a corrupt frame; its silence follows.
    bool m_corruptFrame = false;
    // A decoding error has been logged since the last good frame.
    bool m_decodingErrorReported = false;
    ReadAheadSampleBuffer m_sampleBuffer;
    // Frame index of the first sample frame in the sample buffer, or where
    // decoding continues.
    SINT m_curFrameIndex = 0;
};

} // namespace tarvo
