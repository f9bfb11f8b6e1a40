/*
 * Decodes FLAC audio through libFLAC into interleaved float samples. While a decoder call runs,
 * libFLAC pulls bytes from m_file and pushes results back through C callbacks that forward to the
 * flac* methods. A decoded block lands in m_sampleBuffer, and m_curFrameIndex names the frame of
 * its first unread sample; a read starting there continues without a seek, another start seeks
 * first. m_readableEnd and m_missingFrames record frames found to be undeliverable, so that later
 * reads there return at once. Reads need a successful tryOpen(), and close() comes before the next
 * one.
 */
#include "sources/soundsourceflac.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "sources/audiosourcereading.h"
#include "util/assert.h"
#include "util/logger.h"
#include "util/sampleutil.h"

namespace tarvo {

namespace {

const Logger kLogger("SoundSourceFLAC");

// These bounds keep the shift of 32 - bits per sample between 0 and 28, which is well defined for
// a 32-bit value.
constexpr SINT kBitsPerSampleMin = 4;
constexpr SINT kBitsPerSampleMax = 32;

// 2 to the power -31: the full range of any bit depth, shifted to the top
// of a 32-bit integer, maps onto [-1.0, 1.0).
constexpr CSAMPLE kSampleScale = 1.0f / 2147483648.0f;

// Totals beyond the frame index type are refused.
constexpr FLAC__uint64 kFrameIndexTypeMax = std::numeric_limits<SINT>::max();

// A seek that fails is retried from this many earlier blocks at most.
constexpr SINT kMaxSeekBackBlocks = 2;

// The tail of the file decoded first to find its last frame; grows by
// four until it holds one.
constexpr qint64 kTailProbeBytes = 64 * 1024;

// Shifting the unsigned pattern keeps negative samples well defined.
inline CSAMPLE convertSample(FLAC__int32 sample, int shift) {
    // A 16-bit sample is shifted by 16: -32768 becomes -2147483648 and scales to -1.0, 16384
    // becomes 1073741824 and scales to 0.5.
    return static_cast<CSAMPLE>(static_cast<std::int32_t>(
                   static_cast<std::uint32_t>(sample) << shift)) *
            kSampleScale;
}

// libFLAC takes plain C functions, so the object travels as the client data pointer that tryOpen()
// registers. The functions below turn it back into the object and forward the call.
SoundSourceFLAC* source(void* clientData) {
    return static_cast<SoundSourceFLAC*>(clientData);
}

FLAC__StreamDecoderReadStatus readCallback(const FLAC__StreamDecoder*,
        FLAC__byte buffer[], size_t* bytes, void* clientData) {
    return source(clientData)->flacRead(buffer, bytes);
}

FLAC__StreamDecoderSeekStatus seekCallback(const FLAC__StreamDecoder*,
        FLAC__uint64 absoluteByteOffset, void* clientData) {
    return source(clientData)->flacSeek(absoluteByteOffset);
}

FLAC__StreamDecoderTellStatus tellCallback(const FLAC__StreamDecoder*,
        FLAC__uint64* absoluteByteOffset, void* clientData) {
    return source(clientData)->flacTell(absoluteByteOffset);
}

FLAC__StreamDecoderLengthStatus lengthCallback(const FLAC__StreamDecoder*,
        FLAC__uint64* streamLength, void* clientData) {
    return source(clientData)->flacLength(streamLength);
}

FLAC__bool eofCallback(const FLAC__StreamDecoder*, void* clientData) {
    return source(clientData)->flacEOF();
}

FLAC__StreamDecoderWriteStatus writeCallback(const FLAC__StreamDecoder*,
        const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* clientData) {
    return source(clientData)->flacWrite(frame, buffer);
}

void metadataCallback(const FLAC__StreamDecoder*,
        const FLAC__StreamMetadata* metadata, void* clientData) {
    source(clientData)->flacMetadata(metadata);
}

void errorCallback(const FLAC__StreamDecoder*,
        FLAC__StreamDecoderErrorStatus status, void* clientData) {
    source(clientData)->flacError(status);
}

QString errorStatusName(FLAC__StreamDecoderErrorStatus status) {
    switch (status) {
    case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC:
        return QStringLiteral("STREAM_DECODER_ERROR_STATUS_LOST_SYNC");
    case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER:
        return QStringLiteral("STREAM_DECODER_ERROR_STATUS_BAD_HEADER");
    case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH:
        return QStringLiteral("STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH");
    case FLAC__STREAM_DECODER_ERROR_STATUS_UNPARSEABLE_STREAM:
        return QStringLiteral("STREAM_DECODER_ERROR_STATUS_UNPARSEABLE_STREAM");
    default:
        return QString();
    }
}

} // namespace

SoundSourceFLAC::SoundSourceFLAC(const QUrl& url)
        : SoundSource(url, QStringLiteral("flac")),
          m_file(getLocalFileName()) {
}

SoundSourceFLAC::~SoundSourceFLAC() {
    deleteDecoder();
    m_file.close();
}

// Does nothing without a decoder, so close() and the destructor can both run it. Both call it
// before closing m_file, which the decoder's callbacks use.
void SoundSourceFLAC::deleteDecoder() {
    if (m_decoder) {
        FLAC__stream_decoder_finish(m_decoder);
        FLAC__stream_decoder_delete(m_decoder);
        m_decoder = nullptr;
    }
}

void SoundSourceFLAC::close() {
    deleteDecoder();
    m_file.close();
}

// Opens the file, lets libFLAC parse the metadata and then checks what flacMetadata() stored. A
// failure returns without cleaning up: the file and the decoder stay until close() or the
// destructor releases them.
AudioSource::OpenResult SoundSourceFLAC::tryOpen(OpenMode, const OpenParams&) {
    DEBUG_ASSERT(!m_file.isOpen());
    m_tooManyFrames = false;
    if (!m_file.open(QIODevice::ReadOnly)) {
        kLogger.warning() << "Failed to open FLAC file:" << m_file.fileName();
        return OpenResult::Failed;
    }
    m_decoder = FLAC__stream_decoder_new();
    if (!m_decoder) {
        kLogger.warning() << "Failed to create FLAC decoder!";
        return OpenResult::Failed;
    }
    // libFLAC accepts settings only before the decoder is initialised.
    FLAC__stream_decoder_set_md5_checking(m_decoder, false);
    const FLAC__StreamDecoderInitStatus initStatus = FLAC__stream_decoder_init_stream(
            m_decoder,
            readCallback,
            seekCallback,
            tellCallback,
            lengthCallback,
            eofCallback,
            writeCallback,
            metadataCallback,
            errorCallback,
            this);
    if (initStatus != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        kLogger.warning() << "Failed to initialize FLAC decoder:" << initStatus;
        return OpenResult::Failed;
    }
    // Calls flacMetadata() before it returns, so the values checked below are set by then. The
    // decoder stops in front of the first audio frame.
    if (!FLAC__stream_decoder_process_until_end_of_metadata(m_decoder)) {
        kLogger.warning() << "Failed to process FLAC metadata:"
                          << FLAC__stream_decoder_get_state(m_decoder);
        return OpenResult::Failed;
    }
    // The metadata callback has no return value, so a refused length reaches this point only
    // through the flag.
    if (m_tooManyFrames) {
        kLogger.warning() << "Corrupt or unsupported FLAC file:"
                          << "More frames than supported in file" << m_file.fileName();
        return OpenResult::Failed;
    }
    // Every sample conversion shifts by 32 - bits per sample, and every
    // block must fit into the sample buffer: a stream without valid values
    // (or without stream information) cannot be decoded.
    if (m_bitsPerSample < kBitsPerSampleMin || m_bitsPerSample > kBitsPerSampleMax) {
        kLogger.warning() << "Corrupt or unsupported FLAC file:"
                          << "Invalid bits per sample" << m_bitsPerSample
                          << "in file" << m_file.fileName();
        return OpenResult::Failed;
    }
    if (m_maxBlocksize < 1) {
        kLogger.warning() << "Corrupt or unsupported FLAC file:"
                          << "Invalid max. blocksize" << m_maxBlocksize
                          << "in file" << m_file.fileName();
        return OpenResult::Failed;
    }
    // Byte position of the first audio frame, the lower limit of the tail probe in
    // findReadableEnd(). If the decoder cannot tell it, 0 lets the probe reach back to the start
    // of the file.
    FLAC__uint64 audioOffset = 0;
    m_audioOffset = FLAC__stream_decoder_get_decode_position(m_decoder, &audioOffset)
            ? static_cast<qint64>(audioOffset)
            : 0;
    // The announced length counts until a failed seek or an early end of the stream proves it
    // wrong; setReadableEnd() then lowers it.
    m_readableEnd = frameIndexRange().end();
    m_readableEndChecked = false;
    m_missingFrames = IndexRange();
    m_decodingErrorReported = false;
    // Matches the decoder's position, so a first read at the start of the range needs no seek.
    m_curFrameIndex = frameIndexRange().start();
    return OpenResult::Succeeded;
}

// For use after a failure, when the decoder's position is no longer known.
void SoundSourceFLAC::invalidateCurrentFrameIndex() {
    m_sampleBuffer.clear();
    // Never the start of a read: the next read seeks.
    m_curFrameIndex = frameIndexRange().end();
}

// Only ever lowers the end. With 100000 announced frames, a stream ending at 96000 sets it to
// 96000, while a value of 100000 or more changes nothing but the checked flag.
void SoundSourceFLAC::setReadableEnd(SINT frameIndex) {
    m_readableEndChecked = true;
    if (frameIndex >= m_readableEnd) {
        return;
    }
    m_readableEnd = std::max(frameIndexRange().start(), frameIndex);
    kLogger.warning() << "FLAC file ends at frame" << m_readableEnd << "instead of"
                      << frameIndexRange().end() << "(cut short or damaged):" << m_file.fileName();
}

// Moves the decoder to exactly this frame or leaves it usable for another attempt. On failure
// m_curFrameIndex no longer names a position to read from.
bool SoundSourceFLAC::seekDecoder(SINT frameIndex) {
    // Both have to happen before the seek, because flacWrite() runs inside it: a stale corrupt
    // flag would make it drop the block that holds the target.
    m_sampleBuffer.clear();
    m_corruptFrame = false;
    if (FLAC__stream_decoder_seek_absolute(m_decoder, static_cast<FLAC__uint64>(frameIndex))) {
        // libFLAC has decoded the block holding the target into the
        // sample buffer, starting at the target.
        m_curFrameIndex = frameIndex;
        return true;
    }
    invalidateCurrentFrameIndex();
    // A failed seek leaves libFLAC in an error state that must be left before it decodes or seeks
    // again. The reset is tried only if the flush fails.
    if (!FLAC__stream_decoder_flush(m_decoder) && !FLAC__stream_decoder_reset(m_decoder)) {
        kLogger.critical() << "Failed to reset the FLAC decoder after a seek error:"
                           << m_file.fileName();
    }
    return false;
}

// Decodes the tail of the file and takes the end of the last good block as the end of the audio.
// The window grows from 64 KiB to 256 KiB, 1 MiB and so on until a good block turns up or the
// probe has started at the first audio frame.
void SoundSourceFLAC::findReadableEnd() {
    SINT lastEnd = -1;
    const qint64 fileSize = m_file.size();
    for (qint64 window = kTailProbeBytes; lastEnd < 0; window *= 4) {
        // Never reaches into the metadata, and covers files smaller than the window.
        const qint64 probeStart = std::max(m_audioOffset, fileSize - window);
        // Decoding starts at the next frame sync behind the probe start.
        if (!FLAC__stream_decoder_flush(m_decoder) || !m_file.seek(probeStart)) {
            break;
        }
        while (FLAC__stream_decoder_get_state(m_decoder) !=
                        FLAC__STREAM_DECODER_END_OF_STREAM) {
            // Emptied before each step, so that samples found afterwards belong to the block just
            // decoded.
            m_sampleBuffer.clear();
            m_corruptFrame = false;
            if (!FLAC__stream_decoder_process_single(m_decoder)) {
                break;
            }
            if (!m_sampleBuffer.empty()) {
                // flacWrite() has set m_curFrameIndex to the first frame of the block: a block of
                // 4096 frames starting at 90112 gives an end of 94208. Later blocks replace the
                // value.
                lastEnd = m_curFrameIndex + samples2frames(m_sampleBuffer.readableLength());
            }
        }
        if (probeStart <= m_audioOffset) {
            break;
        }
    }
    // The probe has moved the file and the decoder to the tail, so neither the buffered block nor
    // the index may serve the next read.
    invalidateCurrentFrameIndex();
    if (!FLAC__stream_decoder_flush(m_decoder)) {
        FLAC__stream_decoder_reset(m_decoder);
    }
    // Without a good block lastEnd is still -1 and the end becomes the start of the range, so
    // later reads return nothing. The call also sets the checked flag, which keeps seekTo() from
    // probing again.
    setReadableEnd(std::max(lastEnd, frameIndexRange().start()));
}

// Returns true with m_curFrameIndex at the requested frame or somewhat before it; the caller has
// to skip the difference.
bool SoundSourceFLAC::seekTo(SINT frameIndex) {
    if (seekDecoder(frameIndex)) {
        return true;
    }
    // The first failed seek may simply mean that the file is shorter than announced, so that is
    // settled before any retry.
    if (!m_readableEndChecked) {
        findReadableEnd();
    }
    if (frameIndex >= m_readableEnd) {
        // Said once when the end was found.
        return false;
    }
    // A damaged block, or one that libFLAC's search misses: decode from
    // an earlier block and skip forward.
    const SINT rangeStart = frameIndexRange().start();
    for (SINT blocks = 1; blocks <= kMaxSeekBackBlocks; ++blocks) {
        // With blocks of up to 4096 frames, a failed seek to 10000 is retried at 5904 and then at
        // 1808. For frame 3000 the first retry is already clamped to the start, and a second one
        // would only repeat it.
        const SINT seekFrameIndex = std::max(rangeStart, frameIndex - blocks * m_maxBlocksize);
        if (seekDecoder(seekFrameIndex)) {
            return true;
        }
        if (seekFrameIndex == rangeStart) {
            break;
        }
    }
    kLogger.warning() << "Seek error at" << frameIndex << "in file" << m_file.fileName();
    return false;
}

// Serves the request from the buffered block and decodes further blocks as needed. A gap, an error
// or the end of the stream ends the read early, and the result then covers just the frames before
// it.
ReadableSampleFrames SoundSourceFLAC::readSampleFramesClamped(
        const WritableSampleFrames& writableSampleFrames) {
    const SINT firstFrameIndex = writableSampleFrames.frameIndexRange().start();
    // An empty range at the requested start, so that even a failed read reports where it began.
    const ReadableSampleFrames nothingRead(IndexRange::between(firstFrameIndex, firstFrameIndex));
    // Frames already known to be lost would otherwise cost a seek and its retries on each read.
    if (firstFrameIndex >= m_readableEnd || m_missingFrames.containsIndex(firstFrameIndex)) {
        return nothingRead;
    }

    if (m_curFrameIndex != firstFrameIndex) {
        if (!seekTo(firstFrameIndex)) {
            return nothingRead;
        }
        // seekTo() had to fall back to an earlier block, so the frames in between are decoded and
        // dropped.
        if (m_curFrameIndex < firstFrameIndex) {
            const auto precedingFrames = IndexRange::between(m_curFrameIndex, firstFrameIndex);
            if (!skipSampleFrames(this, precedingFrames)) {
                // The skip itself may have found the end of the stream or a gap that covers the
                // requested start.
                if (firstFrameIndex >= m_readableEnd ||
                        m_missingFrames.containsIndex(firstFrameIndex)) {
                    // Already said.
                    invalidateCurrentFrameIndex();
                    return nothingRead;
                }
                kLogger.warning() << "Resetting decoder after failure to skip preceding frames"
                                  << precedingFrames;
                if (!FLAC__stream_decoder_reset(m_decoder)) {
                    kLogger.critical() << "Failed to reset decoder after skip errors";
                }
                // Restart at the start with the next seek.
                invalidateCurrentFrameIndex();
                return nothingRead;
            }
        }
    }
    DEBUG_ASSERT(m_curFrameIndex == firstFrameIndex);

    // The loop counts samples, not frames: 1000 stereo frames are 2000 samples.
    const SINT numberOfSamplesTotal =
            frames2samples(writableSampleFrames.frameIndexRange().length());
    SINT numberOfSamplesRemaining = numberOfSamplesTotal;
    SINT outputSampleOffset = 0;
    while (numberOfSamplesRemaining > 0) {
        if (m_sampleBuffer.empty()) {
            // flacWrite() moves m_curFrameIndex to the start of the block it receives. Comparing
            // it with the old value shows whether that block follows directly on the samples
            // already delivered.
            const SINT frameIndexBefore = m_curFrameIndex;
            m_corruptFrame = false;
            if (!FLAC__stream_decoder_process_single(m_decoder)) {
                kLogger.warning() << "Failed to decode FLAC file" << m_file.fileName();
                invalidateCurrentFrameIndex();
                break;
            }
            if (m_curFrameIndex != frameIndexBefore) {
                if (m_curFrameIndex > frameIndexBefore) {
                    // The decoded block follows a damaged part; it stays
                    // buffered for a read at its start.
                    m_missingFrames = IndexRange::between(frameIndexBefore, m_curFrameIndex);
                    kLogger.warning() << "Missing frames" << m_missingFrames
                                      << "while decoding FLAC file" << m_file.fileName();
                    break;
                }
                kLogger.warning() << "Trying to adjust frame index" << m_curFrameIndex << "<"
                                  << frameIndexBefore << "while decoding FLAC file"
                                  << m_file.fileName();
                // The block starts too early: if 8192 was due and it starts at 4096, frames 4096
                // to 8191 are dropped.
                const auto skipRange = IndexRange::between(m_curFrameIndex, frameIndexBefore);
                if (!skipSampleFrames(this, skipRange)) {
                    kLogger.warning() << "Failed to skip sample frames" << skipRange
                                      << "while decoding FLAC file" << m_file.fileName();
                    invalidateCurrentFrameIndex();
                    break;
                }
                // Checks the buffer again, since the skip may have used up the whole block.
                continue;
            }
        }
        // The decoder step delivered no samples. Before the end of the stream this happens when a
        // corrupt block was left out; the read then ends short, and a next read from the same
        // frame decodes on.
        if (m_sampleBuffer.empty()) {
            if (FLAC__stream_decoder_get_state(m_decoder) ==
                    FLAC__STREAM_DECODER_END_OF_STREAM) {
                setReadableEnd(m_curFrameIndex);
            }
            break;
        }
        // What the request does not need stays buffered for a following read.
        const SampleBuffer::ReadableSlice readableSlice =
                m_sampleBuffer.consumeForReading(numberOfSamplesRemaining);
        DEBUG_ASSERT(readableSlice.length() > 0);
        // Without an output buffer the samples are consumed all the same, which is how frames are
        // skipped.
        if (writableSampleFrames.writableData()) {
            SampleUtil::copy(writableSampleFrames.writableData(outputSampleOffset),
                    readableSlice.data(), readableSlice.length());
            outputSampleOffset += readableSlice.length();
        }
        // Advances together with the consumed samples, so the index keeps naming the first unread
        // frame.
        m_curFrameIndex += samples2frames(readableSlice.length());
        numberOfSamplesRemaining -= readableSlice.length();
    }
    DEBUG_ASSERT(numberOfSamplesRemaining >= 0);
    // Only what was delivered or skipped counts, even if the loop stopped early.
    const SINT numberOfSamples = numberOfSamplesTotal - numberOfSamplesRemaining;
    return readSampleFramesResult(
            writableSampleFrames, samples2frames(numberOfSamples), channelCount());
}

// Feeds libFLAC from m_file and translates the result of the read: more than 0 is data, 0 the end
// of the stream, and a negative value an error that aborts decoding.
FLAC__StreamDecoderReadStatus SoundSourceFLAC::flacRead(FLAC__byte buffer[], size_t* bytes) {
    // Reading zero bytes would return 0 and be mistaken for the end of the stream.
    if (*bytes == 0) {
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }
    const qint64 readBytes = m_file.read(reinterpret_cast<char*>(buffer), *bytes);
    if (readBytes > 0) {
        *bytes = static_cast<size_t>(readBytes);
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }
    *bytes = 0;
    if (readBytes == 0) {
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }
    return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
}

FLAC__StreamDecoderSeekStatus SoundSourceFLAC::flacSeek(FLAC__uint64 offset) {
    if (!m_file.seek(static_cast<qint64>(offset))) {
        kLogger.warning() << "SoundSourceFLAC: An unrecoverable error occurred ("
                          << m_file.fileName() << ")";
        return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }
    return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
}

FLAC__StreamDecoderTellStatus SoundSourceFLAC::flacTell(FLAC__uint64* offset) {
    // A sequential device has no meaningful position or size, hence the unsupported status here
    // and in flacLength().
    if (m_file.isSequential()) {
        return FLAC__STREAM_DECODER_TELL_STATUS_UNSUPPORTED;
    }
    *offset = static_cast<FLAC__uint64>(m_file.pos());
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus SoundSourceFLAC::flacLength(FLAC__uint64* length) {
    if (m_file.isSequential()) {
        return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;
    }
    *length = static_cast<FLAC__uint64>(m_file.size());
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool SoundSourceFLAC::flacEOF() {
    if (m_file.isSequential()) {
        // For a sequential device the end shows up in flacRead() instead, when no more bytes
        // arrive.
        return false;
    }
    return m_file.atEnd();
}

// Receives one decoded block, checks its header against the stream information and stores it as
// interleaved floats. An abort makes the running decoder call fail, while leaving a block out lets
// decoding go on.
FLAC__StreamDecoderWriteStatus SoundSourceFLAC::flacWrite(
        const FLAC__Frame* frame, const FLAC__int32* const buffer[]) {
    const SINT numChannels = static_cast<SINT>(frame->header.channels);
    // Fewer channels would make the conversion below read past the channel pointers in buffer;
    // surplus channels are ignored.
    if (numChannels < channelCount()) {
        kLogger.warning() << "Corrupt or unsupported FLAC file:"
                          << "Invalid number of channels in FLAC frame header"
                          << numChannels << "<>" << channelCount();
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    if (static_cast<SINT>(frame->header.sample_rate) != sampleRate()) {
        kLogger.warning() << "Corrupt or unsupported FLAC file:"
                          << "Invalid sample rate in FLAC frame header"
                          << frame->header.sample_rate << "<>" << sampleRate();
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    const SINT blocksize = static_cast<SINT>(frame->header.blocksize);
    // m_sampleBuffer is sized for m_maxBlocksize in flacMetadata(), so a larger block might not
    // fit.
    if (blocksize > m_maxBlocksize) {
        kLogger.warning() << "Corrupt or unsupported FLAC file:"
                          << "Block size in FLAC frame header exceeds the maximum block size"
                          << blocksize << ">" << m_maxBlocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    if (m_bitsPerSample < kBitsPerSampleMin || m_bitsPerSample > kBitsPerSampleMax) {
        // Only reachable for a stream that failed to open.
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    // A frame header carries either the number of its first sample or the number of the block:
    // block 10 with 4096 frames starts at frame 40960.
    const FLAC__uint64 firstFrame =
            frame->header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
            ? frame->header.number.sample_number
            : static_cast<FLAC__uint64>(frame->header.number.frame_number) *
                    static_cast<FLAC__uint64>(blocksize);
    // Written as a subtraction so that the check itself cannot overflow. It keeps the end of the
    // block, not just its start, within the index type.
    if (firstFrame > kFrameIndexTypeMax - static_cast<FLAC__uint64>(blocksize)) {
        kLogger.warning() << "Corrupt or unsupported FLAC file:"
                          << "Frame number beyond the supported range" << firstFrame;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    // libFLAC sends silence for a corrupt frame, and for the frames lost
    // in a damaged part together with the next good frame in one go. A
    // seek could find some of these frames, so they are left out (the read
    // ends short before them), never delivered as silence.
    if (m_corruptFrame) {
        m_corruptFrame = false;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    // A good block ends the damaged part, so the next decoding error is logged as a warning again.
    m_decodingErrorReported = false;
    // Only the last of several frames sent at once is kept.
    m_sampleBuffer.clear();
    m_curFrameIndex = static_cast<SINT>(firstFrame);
    const SINT blockSamples = frames2samples(blocksize);

    const SampleBuffer::WritableSlice writableSlice =
            m_sampleBuffer.reserveForWriting(blockSamples);
    const SINT numWritableFrames = samples2frames(writableSlice.length());
    if (numWritableFrames < blocksize) {
        kLogger.warning() << "Sample buffer has not enough free space for all decoded FLAC samples:"
                          << numWritableFrames << "<" << blocksize;
    }
    CSAMPLE* pSampleBuffer = writableSlice.data();
    // 16 for 16-bit audio, 8 for 24-bit.
    const int shift = static_cast<int>(32 - m_bitsPerSample);
    // The layout is the same in each case: channel j of frame i goes to index i * channels + j, so
    // the right sample of stereo frame 3 is at index 7.
    switch (channelCount()) {
    case 1: {
        const FLAC__int32* pMono = buffer[0];
        for (SINT i = 0; i < numWritableFrames; ++i) {
            pSampleBuffer[i] = convertSample(pMono[i], shift);
        }
        break;
    }
    case 2: {
        const FLAC__int32* pLeft = buffer[0];
        const FLAC__int32* pRight = buffer[1];
        for (SINT i = 0; i < numWritableFrames; ++i) {
            pSampleBuffer[2 * i] = convertSample(pLeft[i], shift);
            pSampleBuffer[2 * i + 1] = convertSample(pRight[i], shift);
        }
        break;
    }
    default: {
        const SINT numOutChannels = channelCount();
        for (SINT i = 0; i < numWritableFrames; ++i) {
            for (SINT j = 0; j < numOutChannels; ++j) {
                *pSampleBuffer++ = convertSample(buffer[j][i], shift);
            }
        }
        break;
    }
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// Takes over the stream information. It can run more than once for an open file, because a decoder
// reset makes libFLAC read the metadata again.
void SoundSourceFLAC::flacMetadata(const FLAC__StreamMetadata* metadata) {
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO) {
        return;
    }
    const FLAC__StreamMetadata_StreamInfo& streamInfo = metadata->data.stream_info;
    setChannelCount(static_cast<SINT>(streamInfo.channels));
    setSampleRate(static_cast<SINT>(streamInfo.sample_rate));
    // 0 when the encoder did not know the length.
    if (streamInfo.total_samples > kFrameIndexTypeMax) {
        kLogger.warning() << "Invalid total samples:" << streamInfo.total_samples;
        // Leaves the frame range unset; tryOpen() refuses the file once it sees the flag.
        m_tooManyFrames = true;
    } else {
        initFrameIndexRangeOnce(
                IndexRange::forward(0, static_cast<SINT>(streamInfo.total_samples)));
    }

    const SINT bitsPerSample = static_cast<SINT>(streamInfo.bits_per_sample);
    // The first valid value stays in force, and a different one later is only logged. An invalid
    // first value is not stored, so the range check in tryOpen() still catches it.
    if (m_bitsPerSample > 0) {
        if (m_bitsPerSample != bitsPerSample) {
            kLogger.warning() << "Unexpected bits per sample:" << bitsPerSample << " <> "
                              << m_bitsPerSample;
        }
    } else if (bitsPerSample >= kBitsPerSampleMin && bitsPerSample <= kBitsPerSampleMax) {
        m_bitsPerSample = bitsPerSample;
    } else {
        kLogger.warning() << "Invalid bits per sample:" << bitsPerSample;
    }

    m_maxBlocksize = static_cast<SINT>(streamInfo.max_blocksize);
    if (m_maxBlocksize < 1) {
        kLogger.warning() << "Invalid max. blocksize" << m_maxBlocksize;
        return;
    }
    // Room for the largest block the stream announces: 4096 stereo frames need 8192 samples. The
    // buffer grows only when it is too small.
    const SINT sampleBufferCapacity = frames2samples(m_maxBlocksize);
    if (m_sampleBuffer.capacity() < sampleBufferCapacity) {
        m_sampleBuffer.adjustCapacity(sampleBufferCapacity);
    }
}

void SoundSourceFLAC::flacError(FLAC__StreamDecoderErrorStatus status) {
    // libFLAC reports the mismatch before it passes the block on, so the flag tells flacWrite() to
    // leave that block out.
    if (status == FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH) {
        m_corruptFrame = true;
    }
    // libFLAC reports every failed attempt to find the next frame: the
    // first one per damaged part is enough.
    if (m_decodingErrorReported) {
        if (Logger::debugEnabled()) {
            kLogger.debug() << "FLAC decoding error" << errorStatusName(status)
                            << "in file" << m_file.fileName();
        }
        return;
    }
    m_decodingErrorReported = true;
    kLogger.warning() << "FLAC decoding error" << errorStatusName(status)
                      << "in file" << m_file.fileName();
}

} // namespace tarvo
