#include "sources/soundsourceopus.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>

#include "track/trackmetadata.h"
#include "sources/audiosourcereading.h"
#include "util/logger.h"

namespace tarvo {

namespace {

const Logger kLogger("SoundSourceOpus");

// 120 ms at 48000 Hz: the largest Opus packet and the seek pre-roll.
constexpr SINT kNumberOfPrefetchFrames = 5760;

// Links with different channel counts are read as stereo.
constexpr SINT kMixedChannelCount = 2;

// A read gives up after this many holes in the data (and continues with
// the next read).
constexpr int kMaxHolesPerRead = 64;

// Every Opus packet takes at least two bytes (one of data, one of lacing)
// for at most 120 ms of audio. A stream of fewer bits per second claims
// more time than its bytes can hold (a damaged granule position) and would
// be read as hours of silence.
constexpr opus_int32 kMinBitrate = 8 * 2 * 1000 / 120;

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
        const int channels = op_channel_count(pOggOpusFile, -1);
        if (channels > 0) {
            pTrackMetadata->setChannels(channels);
        }
        pTrackMetadata->setSampleRate(kSampleRate);
        const opus_int32 bitrate = op_bitrate(pOggOpusFile, -1);
        if (bitrate > 0) {
            pTrackMetadata->setBitrate(bitrate / 1000);
        }
        const ogg_int64_t pcmTotal = op_pcm_total(pOggOpusFile, -1);
        if (pcmTotal >= 0 && pcmTotal <= std::numeric_limits<SINT>::max()) {
            // Whole microseconds, in nanoseconds.
            const int64_t micros = pcmTotal * 1000000 / kSampleRate;
            pTrackMetadata->setDuration(micros * 1000);
        } else {
            kLogger.warning() << "Ignoring the total length" << pcmTotal
                              << "of OggOpus file:" << getLocalFileName();
        }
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
    // copies mono into both. Links of a chained stream with different
    // channel counts are all read as stereo; the plain read would give
    // each link's own channels.
    bool sameChannelsInEveryLink = true;
    for (int link = 1; link < op_link_count(m_pOggOpusFile); ++link) {
        if (op_channel_count(m_pOggOpusFile, link) != streamChannelCount) {
            sameChannelsInEveryLink = false;
        }
    }
    if (!sameChannelsInEveryLink) {
        kLogger.info() << "Links with different channel counts are read as stereo from"
                       << getUrlString();
        setChannelCount(kMixedChannelCount);
    } else if (params.hasValidChannelCount()) {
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
    if (pcmTotal > std::numeric_limits<SINT>::max()) {
        kLogger.warning() << "Total length of" << pcmTotal
                          << "frames is too long in OggOpus file:" << getUrlString();
        return OpenResult::Failed;
    }
    initFrameIndexRangeOnce(IndexRange::forward(0, static_cast<SINT>(pcmTotal)));

    const opus_int32 bitrate = op_bitrate(m_pOggOpusFile, -1);
    if (bitrate <= 0) {
        kLogger.warning() << "Failed to determine bitrate of OggOpus file:" << getUrlString();
        return OpenResult::Failed;
    }
    if (bitrate < kMinBitrate) {
        kLogger.warning() << "Total length of" << pcmTotal
                          << "frames is more than the bytes of OggOpus file can hold:"
                          << getUrlString();
        return OpenResult::Failed;
    }
    initBitrateOnce(bitrate / 1000);

    setSampleRate(kSampleRate);
    // Where opusfile stands after opening; when elsewhere the first read
    // seeks.
    m_curFrameIndex = op_pcm_tell(m_pOggOpusFile) == frameIndexRange().start()
            ? frameIndexRange().start()
            : -1;
    m_holeCount = 0;
    m_decodableEnd = std::numeric_limits<SINT>::max();
    return OpenResult::Succeeded;
}

ReadableSampleFrames SoundSourceOpus::readSampleFramesClamped(
        const WritableSampleFrames& writableSampleFrames) {
    const IndexRange requested = writableSampleFrames.frameIndexRange();
    const SINT firstFrameIndex = requested.start();
    if (firstFrameIndex >= m_decodableEnd) {
        // Found and warned about before.
        return ReadableSampleFrames(IndexRange::between(firstFrameIndex, firstFrameIndex));
    }

    if (m_curFrameIndex != firstFrameIndex) {
        if (m_curFrameIndex < 0 || firstFrameIndex < m_curFrameIndex ||
                firstFrameIndex > m_curFrameIndex + 2 * kNumberOfPrefetchFrames) {
            // opusfile cannot seek into some damaged parts: then seek
            // farther back, each time twice as far, and decode forward.
            SINT distance = kNumberOfPrefetchFrames;
            SINT seekFrameIndex =
                    std::max(firstFrameIndex - distance, frameIndexRange().start());
            int seekResult = op_pcm_seek(m_pOggOpusFile, seekFrameIndex);
            while (seekResult != 0 && seekFrameIndex > frameIndexRange().start()) {
                const SINT maxDistance = firstFrameIndex - frameIndexRange().start();
                distance = distance > maxDistance / 2 ? maxDistance : 2 * distance;
                seekFrameIndex = firstFrameIndex - distance;
                seekResult = op_pcm_seek(m_pOggOpusFile, seekFrameIndex);
            }
            if (seekResult != 0) {
                kLogger.warning() << "Failed to seek OggOpus file:" << seekResult;
                // Unknown: the next read seeks again.
                m_curFrameIndex = -1;
                return ReadableSampleFrames(
                        IndexRange::between(firstFrameIndex, firstFrameIndex));
            }
            m_curFrameIndex = seekFrameIndex;
        }
        if (m_curFrameIndex != firstFrameIndex) {
            const auto precedingFrames = IndexRange::between(m_curFrameIndex, firstFrameIndex);
            if (!skipSampleFrames(this, precedingFrames)) {
                kLogger.warning() << "Failed to skip preceding frames" << precedingFrames;
                return ReadableSampleFrames(
                        IndexRange::between(firstFrameIndex, firstFrameIndex));
            }
        }
    }

    // Every frame is delivered at opusfile's position: a gap that the
    // library skipped (a hole in the data) becomes silence, frames before
    // the position are decoded and discarded.
    CSAMPLE* pOutput = writableSampleFrames.writableData();
    SINT frameIndex = firstFrameIndex;
    bool positionKnown = true;
    int holes = 0;
    while (frameIndex < std::min(requested.end(), m_decodableEnd)) {
        const ogg_int64_t position = op_pcm_tell(m_pOggOpusFile);
        if (position < 0) {
            kLogger.warning() << "Failed to read the position in OggOpus file:" << position;
            positionKnown = false;
            break;
        }
        if (fillGapUpToPosition(
                    &frameIndex, &pOutput, position, requested.end(), channelCount())) {
            continue;
        }
        const SINT behind = frameIndex - static_cast<SINT>(position);
        const SINT framesWanted = behind > 0 ? behind : requested.end() - frameIndex;
        const bool discard = !pOutput || behind > 0;
        CSAMPLE* const pTarget = discard ? m_prefetchSampleBuffer.data() : pOutput;
        const SINT samplesToRead = discard
                ? std::min(frames2samples(framesWanted), m_prefetchSampleBuffer.size())
                : frames2samples(framesWanted);
        const int readResult = channelCount() == 2
                ? op_read_float_stereo(m_pOggOpusFile, pTarget, samplesToRead)
                : op_read_float(m_pOggOpusFile, pTarget, samplesToRead, nullptr);
        if (readResult == OP_HOLE) {
            // opusfile goes on behind the hole; its position tells where.
            if (m_holeCount++ == 0) {
                kLogger.warning() << "Skipping holes in the data of OggOpus file:"
                                  << getUrlString();
            }
            if (++holes < kMaxHolesPerRead) {
                continue;
            }
            break;
        }
        if (readResult < 1) {
            if (readResult < 0) {
                kLogger.warning() << "Failed to read sample data from OggOpus file:"
                                  << readResult;
            } else {
                kLogger.warning() << "Unexpected end of data at frame" << frameIndex
                                  << "in OggOpus file:" << getUrlString();
                m_decodableEnd = frameIndex;
            }
            positionKnown = false;
            break;
        }
        const SINT framesRead = std::min(SINT(readResult), framesWanted);
        if (behind > 0) {
            continue;
        }
        if (pOutput) {
            pOutput += frames2samples(framesRead);
        }
        frameIndex += framesRead;
    }
    // Unknown after a failure: the next read seeks again.
    m_curFrameIndex = positionKnown ? frameIndex : -1;
    return readSampleFramesResult(
            writableSampleFrames, frameIndex - firstFrameIndex, channelCount());
}

} // namespace tarvo
