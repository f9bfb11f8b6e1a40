#include "sources/soundsourceopus.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "track/trackmetadata.h"
#include "sources/audiosourcereading.h"
#include "util/logger.h"

namespace tarvo {

namespace {

const Logger kLogger("SoundSourceOpus");

// 120 ms at 48000 Hz: the largest Opus packet and the seek pre-roll.
constexpr SINT kNumberOfPrefetchFrames = 5760;

} // namespace

constexpr SINT SoundSourceOpus::kSampleRate;
constexpr CSAMPLE SoundSourceOpus::kMaxDecodingError;

SoundSourceOpus::SoundSourceOpus(const QUrl& url)
        : SoundSource(url, QStringLiteral("opus")) {
}

SoundSourceOpus::~SoundSourceOpus() {
    close();
}

std::pair<MetadataSource::ImportResult, QDateTime>
SoundSourceOpus::importTrackMetadataAndCoverImage(
        TrackMetadata* pTrackMetadata, QImage* pCoverImage) const {
    const auto imported =
            MetadataSourceTagLib::importTrackMetadataAndCoverImage(pTrackMetadata, pCoverImage);
    if (imported.first == ImportResult::Succeeded) {
        return imported;
    }
    int errorCode = 0;
    OggOpusFile* pOggOpusFile =
            op_open_file(getLocalFileName().toUtf8().constData(), &errorCode);
    if (!pOggOpusFile || errorCode != 0) {
        kLogger.warning() << "Opening of OggOpusFile failed with error" << errorCode << ":"
                          << getLocalFileName();
        if (pOggOpusFile) {
            op_free(pOggOpusFile);
        }
        return imported;
    }
    if (pTrackMetadata) {
        pTrackMetadata->setChannels(op_channel_count(pOggOpusFile, -1));
        pTrackMetadata->setSampleRate(kSampleRate);
        pTrackMetadata->setBitrate(static_cast<int32_t>(op_bitrate(pOggOpusFile, -1) / 1000));
        const double micros =
                static_cast<double>(op_pcm_total(pOggOpusFile, -1)) * 1000000.0 / kSampleRate;
        pTrackMetadata->setDuration(static_cast<int64_t>(micros) * 1000);
    }
    op_free(pOggOpusFile);
    return std::make_pair(
            ImportResult::Succeeded, getFileSynchronizedAt(QFileInfo(getLocalFileName())));
}

void SoundSourceOpus::close() {
    if (m_pOggOpusFile) {
        op_free(m_pOggOpusFile);
        m_pOggOpusFile = nullptr;
    }
}

AudioSource::OpenResult SoundSourceOpus::tryOpen(OpenMode, const OpenParams& params) {
    const QByteArray localFileName = getLocalFileName().toUtf8();
    int errorCode = 0;
    OggOpusFile* pOggOpusFile = op_open_file(localFileName.constData(), &errorCode);
    if (!pOggOpusFile || errorCode != 0) {
        kLogger.warning() << "Opening of OggOpusFile failed with error" << errorCode << ":"
                          << getLocalFileName();
        if (pOggOpusFile) {
            op_free(pOggOpusFile);
        }
        return OpenResult::Failed;
    }
    if (!op_seekable(pOggOpusFile)) {
        kLogger.warning() << "Stream in" << getUrlString() << "is not seekable";
        op_free(pOggOpusFile);
        return OpenResult::Aborted;
    }
    m_pOggOpusFile = pOggOpusFile;

    const SINT streamChannelCount = op_channel_count(m_pOggOpusFile, -1);
    if (streamChannelCount <= 0) {
        kLogger.warning() << "Failed to read channel configuration of OggOpus file:"
                          << getUrlString();
        return OpenResult::Failed;
    }
    // opusfile's stereo read mixes any layout down to 2 channels and
    // copies mono into both.
    if (params.hasValidChannelCount()) {
        if (params.channelCount() == 2) {
            setChannelCount(2);
        } else if (params.channelCount() == 1) {
            setChannelCount(streamChannelCount <= 2 ? streamChannelCount : 2);
        } else {
            setChannelCount(streamChannelCount);
        }
    } else {
        setChannelCount(streamChannelCount);
    }

    m_prefetchSampleBuffer = SampleBuffer(std::min(channelCount(), SINT(2)) *
            kNumberOfPrefetchFrames);

    const ogg_int64_t pcmTotal = op_pcm_total(m_pOggOpusFile, -1);
    if (pcmTotal < 0) {
        kLogger.warning() << "Failed to read total length of OggOpus file:" << getUrlString();
        return OpenResult::Failed;
    }
    initFrameIndexRangeOnce(IndexRange::forward(0, static_cast<SINT>(pcmTotal)));

    const opus_int32 bitrate = op_bitrate(m_pOggOpusFile, -1);
    if (bitrate <= 0) {
        kLogger.warning() << "Failed to determine bitrate of OggOpus file:" << getUrlString();
        return OpenResult::Failed;
    }
    initBitrateOnce(bitrate / 1000);

    setSampleRate(kSampleRate);
    m_curFrameIndex = frameIndexRange().start();
    return OpenResult::Succeeded;
}

ReadableSampleFrames SoundSourceOpus::readSampleFramesClamped(
        const WritableSampleFrames& writableSampleFrames) {
    const SINT firstFrameIndex = writableSampleFrames.frameIndexRange().start();

    if (m_curFrameIndex != firstFrameIndex) {
        if (firstFrameIndex < m_curFrameIndex ||
                firstFrameIndex > m_curFrameIndex + 2 * kNumberOfPrefetchFrames) {
            const SINT seekFrameIndex = std::max(
                    firstFrameIndex - kNumberOfPrefetchFrames, frameIndexRange().start());
            const int seekResult = op_pcm_seek(m_pOggOpusFile, seekFrameIndex);
            if (seekResult != 0) {
                kLogger.warning() << "Failed to seek OggOpus file:" << seekResult;
                const ogg_int64_t pcmOffset = op_pcm_tell(m_pOggOpusFile);
                m_curFrameIndex = pcmOffset >= 0 ? static_cast<SINT>(pcmOffset)
                                                 : frameIndexRange().end();
                return ReadableSampleFrames(
                        IndexRange::between(m_curFrameIndex, m_curFrameIndex));
            }
            m_curFrameIndex = seekFrameIndex;
        }
        if (m_curFrameIndex != firstFrameIndex) {
            const auto precedingFrames = IndexRange::between(m_curFrameIndex, firstFrameIndex);
            if (!skipSampleFrames(this, precedingFrames)) {
                kLogger.warning() << "Failed to skip preceding frames" << precedingFrames;
                return ReadableSampleFrames(
                        IndexRange::between(m_curFrameIndex, m_curFrameIndex));
            }
        }
    }

    const SINT numberOfFramesTotal = writableSampleFrames.frameIndexRange().length();
    CSAMPLE* const pOutput = writableSampleFrames.writableData();
    CSAMPLE* pSampleBuffer = pOutput;
    SINT numberOfFramesRemaining = numberOfFramesTotal;
    while (numberOfFramesRemaining > 0) {
        SINT numberOfSamplesToRead = frames2samples(numberOfFramesRemaining);
        CSAMPLE* pTarget = pSampleBuffer;
        if (!pOutput) {
            pTarget = m_prefetchSampleBuffer.data();
            numberOfSamplesToRead = std::min(numberOfSamplesToRead, m_prefetchSampleBuffer.size());
        }
        const int readResult = channelCount() == 2
                ? op_read_float_stereo(m_pOggOpusFile, pTarget, numberOfSamplesToRead)
                : op_read_float(m_pOggOpusFile, pTarget, numberOfSamplesToRead, nullptr);
        if (readResult < 1) {
            kLogger.warning() << "Failed to read sample data from OggOpus file:" << readResult;
            break;
        }
        const SINT framesRead = readResult;
        m_curFrameIndex += framesRead;
        numberOfFramesRemaining -= framesRead;
        if (pOutput) {
            pSampleBuffer += frames2samples(framesRead);
        }
    }
    const SINT numberOfFrames = numberOfFramesTotal - numberOfFramesRemaining;
    return readSampleFramesResult(writableSampleFrames, numberOfFrames, channelCount());
}

} // namespace tarvo
