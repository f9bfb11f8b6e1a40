/*
 * Decodes a local file to float samples through libsndfile. Opening publishes the channel count,
 * sample rate and frame range, and sets the two marks that reading depends on: m_curFrameIndex,
 * where the decoder stands, and m_decodableEnd, up to where the data is known to be usable. A read
 * seeks only when its first frame is not where the decoder stands. A failure moves m_decodableEnd
 * down, so a damaged file gives short or empty results from then on.
 */
#include "sources/soundsourcesndfile.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <limits>

#include "sources/audiosourcereading.h"
#include "util/logger.h"

namespace tarvo {

namespace {

const Logger kLogger("SoundSourceSndFile");

// Frames decoded per step when skipping.
constexpr SINT kSkipChunkFrames = 1024;

} // namespace

SoundSourceSndFile::SoundSourceSndFile(const QUrl& url)
        : SoundSource(url) {
}

SoundSourceSndFile::~SoundSourceSndFile() {
    close();
}

AudioSource::OpenResult SoundSourceSndFile::tryOpen(OpenMode, const OpenParams&) {
    SF_INFO sfInfo{};
    const QByteArray fileName =
            QFile::encodeName(QDir::toNativeSeparators(getLocalFileName()));
    m_pSndFile = sf_open(fileName.constData(), SFM_READ, &sfInfo);
    // A failed sf_open leaves the handle null. For a null handle sf_error and sf_strerror report
    // the error of the last open, so the cases below need no handle.
    const int error = sf_error(m_pSndFile);
    switch (error) {
    case SF_ERR_NO_ERROR:
        // libsndfile counts frames in 64 bits (and reports an unknown
        // length as its largest count).
        if (sfInfo.frames < 0 || sfInfo.frames > std::numeric_limits<SINT>::max()) {
            kLogger.warning() << "Total length of" << sfInfo.frames
                              << "frames is out of range in" << getUrlString();
            return OpenResult::Failed;
        }
        setChannelCount(sfInfo.channels);
        setSampleRate(sfInfo.samplerate);
        initFrameIndexRangeOnce(IndexRange::forward(0, static_cast<SINT>(sfInfo.frames)));
        m_curFrameIndex = frameIndexRange().start();
        // Sized by the channel count set above: 1024 frames of a stereo file need 2048 samples.
        m_skipSampleBuffer = SampleBuffer(frames2samples(kSkipChunkFrames));
        m_decodableEnd = frameIndexRange().end();
        return OpenResult::Succeeded;
    case SF_ERR_UNRECOGNISED_FORMAT:
        return OpenResult::Aborted;
    default: {
        const QString errorText = QString::fromUtf8(sf_strerror(m_pSndFile));
        // libsndfile says so for a known extension holding data that it
        // cannot decode.
        if (errorText.toLower().contains(QStringLiteral("unknown format"))) {
            return OpenResult::Aborted;
        }
        kLogger.warning() << "Error opening libsndfile file:" << getUrlString() << errorText;
        return OpenResult::Failed;
    }
    }
}

void SoundSourceSndFile::close() {
    if (!m_pSndFile) {
        // Reached when the destructor follows an earlier close, or when an open never gave a
        // handle.
        return;
    }
    const int closeResult = sf_close(m_pSndFile);
    // libsndfile releases the handle even when closing fails.
    m_pSndFile = nullptr;
    if (closeResult == 0) {
        m_curFrameIndex = frameIndexRange().start();
    } else {
        kLogger.warning() << "Failed to close file:" << closeResult
                          << sf_error_number(closeResult) << getUrlString();
    }
}

ReadableSampleFrames SoundSourceSndFile::readSampleFramesClamped(
        const WritableSampleFrames& writableSampleFrames) {
    const IndexRange requested = writableSampleFrames.frameIndexRange();
    const SINT firstFrameIndex = requested.start();
    if (firstFrameIndex >= m_decodableEnd) {
        // Found and warned about before.
        return ReadableSampleFrames(IndexRange::between(firstFrameIndex, firstFrameIndex));
    }
    if (m_curFrameIndex != firstFrameIndex) {
        const sf_count_t seekResult = sf_seek(m_pSndFile, firstFrameIndex, SEEK_SET);
        if (seekResult != firstFrameIndex) {
            kLogger.warning() << "Failed to seek libsnd file:" << seekResult
                              << sf_strerror(m_pSndFile);
            m_decodableEnd = firstFrameIndex;
            const sf_count_t position = sf_seek(m_pSndFile, 0, SEEK_CUR);
            // A position that cannot be told or lies outside the range becomes -1. No requested
            // frame has that index, so the next read seeks again.
            m_curFrameIndex = position >= 0 && position <= frameIndexRange().end()
                    ? static_cast<SINT>(position)
                    : -1;
            return ReadableSampleFrames(IndexRange::between(firstFrameIndex, firstFrameIndex));
        }
        m_curFrameIndex = firstFrameIndex;
    }
    // Stops at the known end: a request for frames 1000 up to 2000 with m_decodableEnd at 1500
    // decodes 500 frames.
    const SINT framesWanted = std::min(requested.end(), m_decodableEnd) - firstFrameIndex;
    CSAMPLE* const pOutput = writableSampleFrames.writableData();
    SINT framesRead = 0;
    // A null output means that the frames are to be skipped; they are still decoded, so the
    // decoder ends up at the same frame as after a real read.
    if (pOutput) {
        const sf_count_t readResult = sf_readf_float(m_pSndFile, pOutput, framesWanted);
        if (readResult < 0) {
            kLogger.warning() << "Failed to read from libsnd file:" << readResult
                              << sf_strerror(m_pSndFile);
            m_decodableEnd = firstFrameIndex;
            // Where the decoder stands after a failed read is not known; -1 makes the next read
            // seek.
            m_curFrameIndex = -1;
            return ReadableSampleFrames(IndexRange::between(firstFrameIndex, firstFrameIndex));
        }
        framesRead = static_cast<SINT>(std::min(readResult, sf_count_t(framesWanted)));
    } else {
        // Decoded and discarded in steps.
        while (framesRead < framesWanted) {
            const SINT chunkFrames = std::min(kSkipChunkFrames, framesWanted - framesRead);
            const sf_count_t readResult =
                    sf_readf_float(m_pSndFile, m_skipSampleBuffer.data(), chunkFrames);
            // Ends the loop on an error as well as at the end of the data; the check for a short
            // read below handles both.
            if (readResult <= 0) {
                break;
            }
            framesRead += static_cast<SINT>(std::min(readResult, sf_count_t(chunkFrames)));
        }
    }
    if (framesRead < framesWanted) {
        // Every requested frame lies inside the stream, so a short read is
        // a decoding failure; the data ends there.
        kLogger.warning() << "Read only" << framesRead << "of" << requested.length()
                          << "frames from libsnd file:" << sf_strerror(m_pSndFile)
                          << getUrlString();
        // A request at 4096 for 1024 frames that yields 1000 sets the end to 5096: the 1000 frames
        // are still returned, and a later read from 5096 gets an empty range.
        m_decodableEnd = firstFrameIndex + framesRead;
    }
    m_curFrameIndex += framesRead;
    return readSampleFramesResult(writableSampleFrames, framesRead, channelCount());
}

} // namespace tarvo
