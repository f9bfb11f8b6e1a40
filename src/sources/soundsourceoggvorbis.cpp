#include "sources/soundsourceoggvorbis.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "sources/audiosourcereading.h"
#include "util/assert.h"
#include "util/logger.h"

namespace tarvo {

namespace {

const Logger kLogger("SoundSourceOggVorbis");

// Links with different channel counts are read as stereo.
constexpr SINT kMixedChannelCount = 2;

// A read gives up after this many holes in the data (and continues with
// the next read).
constexpr int kMaxHolesPerRead = 64;

// Every Vorbis packet takes at least one lacing byte and gives at most half
// of the largest block (8192 samples) per channel. A file claiming more
// frames than its bytes can hold has a damaged granule position and would
// be read as hours of silence.
constexpr ogg_int64_t kMaxFramesPerByte = 4096;

QFile* file(void* datasource) {
    return static_cast<QFile*>(datasource);
}

size_t readCallback(void* ptr, size_t size, size_t nmemb, void* datasource) {
    if (!ptr || size == 0 || nmemb == 0 || !datasource) {
        return 0;
    }
    QFile* pFile = file(datasource);
    const qint64 available = std::max(qint64(0), pFile->size() - pFile->pos());
    const size_t count = std::min(static_cast<size_t>(available) / size, nmemb);
    if (count == 0) {
        return 0;
    }
    const qint64 readBytes = pFile->read(static_cast<char*>(ptr), count * size);
    if (readBytes <= 0) {
        return 0;
    }
    return static_cast<size_t>(readBytes) / size;
}

int seekCallback(void* datasource, ogg_int64_t offset, int origin) {
    if (!datasource) {
        return 0;
    }
    QFile* pFile = file(datasource);
    qint64 pos;
    switch (origin) {
    case SEEK_SET:
        pos = offset;
        break;
    case SEEK_CUR:
        pos = pFile->pos() + offset;
        break;
    case SEEK_END:
        pos = pFile->size() + offset;
        break;
    default:
        return -1;
    }
    return pFile->seek(pos) ? 0 : -1;
}

int closeCallback(void* datasource) {
    if (datasource) {
        // The QFile stays allocated; the source deletes it.
        file(datasource)->close();
    }
    return 0;
}

long tellCallback(void* datasource) {
    if (!datasource) {
        return 0;
    }
    return static_cast<long>(file(datasource)->pos());
}

const ov_callbacks kCallbacks = {
        readCallback,
        seekCallback,
        closeCallback,
        tellCallback,
};

} // namespace

SoundSourceOggVorbis::SoundSourceOggVorbis(const QUrl& url)
        : SoundSource(url, QStringLiteral("ogg")) {
    std::memset(&m_vf, 0, sizeof(m_vf));
}

SoundSourceOggVorbis::~SoundSourceOggVorbis() {
    close();
}

void SoundSourceOggVorbis::close() {
    // ov_clear() accepts the zero-filled and the cleared state.
    const int result = ov_clear(&m_vf);
    if (result != 0) {
        kLogger.warning() << "Failed to close file" << result;
    }
    m_pFile.reset();
    m_holeCount = 0;
    m_decodableEnd = std::numeric_limits<SINT>::max();
}

AudioSource::OpenResult SoundSourceOggVorbis::tryOpen(OpenMode, const OpenParams&) {
    m_pFile = std::make_unique<QFile>(getLocalFileName());
    if (!m_pFile->open(QIODevice::ReadOnly)) {
        kLogger.warning() << "Failed to open file for" << getUrlString();
        return OpenResult::Failed;
    }
    const int initResult = ov_open_callbacks(m_pFile.get(), &m_vf, nullptr, 0, kCallbacks);
    switch (initResult) {
    case 0:
        break;
    case OV_ENOTVORBIS:
    case OV_EVERSION:
        kLogger.warning() << "Unsupported format in" << getUrlString();
        return OpenResult::Aborted;
    default:
        kLogger.warning() << "Failed to initialize decoder for" << getUrlString();
        return OpenResult::Failed;
    }
    if (!ov_seekable(&m_vf)) {
        kLogger.warning() << "Stream in" << getUrlString() << "is not seekable";
        return OpenResult::Aborted;
    }
    const vorbis_info* vi = ov_info(&m_vf, 0);
    if (!vi) {
        kLogger.warning() << "Failed to read stream info from" << getUrlString();
        return OpenResult::Failed;
    }
    // Links of a chained stream may differ in their channels; such a
    // stream is read as stereo, each link mixed down or up to it. A change
    // of the sample rate cannot be followed.
    bool sameChannelsInEveryLink = true;
    for (int link = 1; link < ov_streams(&m_vf); ++link) {
        const vorbis_info* linkInfo = ov_info(&m_vf, link);
        if (!linkInfo) {
            kLogger.warning() << "Failed to read stream info from" << getUrlString();
            return OpenResult::Failed;
        }
        if (linkInfo->rate != vi->rate) {
            kLogger.warning() << "Links of different sample rates" << vi->rate
                              << linkInfo->rate << "are not supported in" << getUrlString();
            return OpenResult::Failed;
        }
        if (linkInfo->channels != vi->channels) {
            sameChannelsInEveryLink = false;
        }
    }
    if (sameChannelsInEveryLink) {
        setChannelCount(vi->channels);
    } else {
        kLogger.info() << "Links with different channel counts are read as stereo from"
                       << getUrlString();
        setChannelCount(kMixedChannelCount);
    }
    setSampleRate(static_cast<SINT>(vi->rate));
    if (vi->bitrate_nominal > 0) {
        initBitrateOnce(static_cast<SINT>(vi->bitrate_nominal / 1000));
    } else if (vi->bitrate_lower > 0 && vi->bitrate_lower == vi->bitrate_upper) {
        initBitrateOnce(static_cast<SINT>(vi->bitrate_lower / 1000));
    }
    const ogg_int64_t pcmTotal = ov_pcm_total(&m_vf, -1);
    if (pcmTotal < 0) {
        kLogger.warning() << "Failed to read read total length of" << getUrlString();
        return OpenResult::Failed;
    }
    if (pcmTotal > std::numeric_limits<SINT>::max()) {
        kLogger.warning() << "Total length of" << pcmTotal << "frames is too long in"
                          << getUrlString();
        return OpenResult::Failed;
    }
    const ogg_int64_t byteTotal = ov_raw_total(&m_vf, -1);
    if (byteTotal >= 0 && pcmTotal / kMaxFramesPerByte > byteTotal) {
        kLogger.warning() << "Total length of" << pcmTotal
                          << "frames is more than the bytes of" << getUrlString() << "can hold";
        return OpenResult::Failed;
    }
    initFrameIndexRangeOnce(IndexRange::forward(0, static_cast<SINT>(pcmTotal)));
    // Where vorbisfile stands after opening: in a chained file at the
    // start of a later link, so the first read seeks.
    const ogg_int64_t position = ov_pcm_tell(&m_vf);
    m_curFrameIndex = position == frameIndexRange().start() ? frameIndexRange().start() : -1;
    return OpenResult::Succeeded;
}

void SoundSourceOggVorbis::copyFrames(
        CSAMPLE* pOutput, float** pcmChannels, SINT linkChannels, SINT frameCount) const {
    const SINT outputChannels = channelCount();
    if (linkChannels == outputChannels) {
        if (outputChannels == 1) {
            std::memcpy(pOutput, pcmChannels[0], frameCount * sizeof(CSAMPLE));
            return;
        }
        for (SINT i = 0; i < frameCount; ++i) {
            for (SINT j = 0; j < outputChannels; ++j) {
                *pOutput++ = pcmChannels[j][i];
            }
        }
        return;
    }
    // Mixed to stereo as the stereo proxy mixes: mono into both channels,
    // otherwise the first two channels.
    DEBUG_ASSERT(outputChannels == kMixedChannelCount);
    const float* pLeft = pcmChannels[0];
    const float* pRight = linkChannels == 1 ? pcmChannels[0] : pcmChannels[1];
    for (SINT i = 0; i < frameCount; ++i) {
        *pOutput++ = pLeft[i];
        *pOutput++ = pRight[i];
    }
}

void SoundSourceOggVorbis::stopDecodingAt(SINT frameIndex) {
    // libvorbis keeps a half-made decoder after a failed start and uses it
    // on the next attempt (SIGFPE in its residue decoding): no frame from
    // the start of the link on is decoded again.
    ogg_int64_t linkStart = 0;
    for (int link = 0; link + 1 < ov_streams(&m_vf); ++link) {
        const ogg_int64_t linkEnd = linkStart + std::max(ov_pcm_total(&m_vf, link), ogg_int64_t(0));
        if (linkEnd > frameIndex) {
            break;
        }
        linkStart = linkEnd;
    }
    if (linkStart < m_decodableEnd) {
        kLogger.warning() << "Decoding stops at frame" << linkStart << "in" << getUrlString();
        m_decodableEnd = static_cast<SINT>(linkStart);
    }
}

ReadableSampleFrames SoundSourceOggVorbis::readSampleFramesClamped(
        const WritableSampleFrames& writableSampleFrames) {
    const IndexRange requested = writableSampleFrames.frameIndexRange();
    const SINT firstFrameIndex = requested.start();
    if (firstFrameIndex >= m_decodableEnd) {
        // Found and warned about before.
        return ReadableSampleFrames(IndexRange::between(firstFrameIndex, firstFrameIndex));
    }
    if (m_curFrameIndex != firstFrameIndex) {
        // To the page before the request: the frames up to it are decoded
        // below, where holes are handled.
        const int seekResult = ov_pcm_seek_page(&m_vf, firstFrameIndex);
        if (seekResult != 0) {
            kLogger.warning() << "Failed to seek file:" << seekResult;
            if (seekResult == OV_EBADLINK) {
                stopDecodingAt(firstFrameIndex);
            }
            // Unknown: the next read seeks again.
            m_curFrameIndex = -1;
            return ReadableSampleFrames(IndexRange::between(firstFrameIndex, firstFrameIndex));
        }
        m_curFrameIndex = firstFrameIndex;
    }

    // Every frame is delivered at vorbisfile's position: a gap that the
    // library skipped (a hole in the data) becomes silence, frames before
    // the position are decoded and discarded.
    CSAMPLE* pSampleBuffer = writableSampleFrames.writableData();
    SINT frameIndex = firstFrameIndex;
    bool positionKnown = true;
    int holes = 0;
    ogg_int64_t resumedAt = -1;
    while (frameIndex < std::min(requested.end(), m_decodableEnd)) {
        const ogg_int64_t position = ov_pcm_tell(&m_vf);
        if (position < 0) {
            kLogger.warning() << "Failed to read the position in file:" << position;
            positionKnown = false;
            break;
        }
        if (fillGapUpToPosition(
                    &frameIndex, &pSampleBuffer, position, requested.end(), channelCount())) {
            continue;
        }
        const SINT behind = frameIndex - static_cast<SINT>(position);
        const SINT wanted = behind > 0 ? behind : requested.end() - frameIndex;
        float** pcmChannels = nullptr;
        int link = 0;
        const long readResult = ov_read_float(&m_vf, &pcmChannels, wanted, &link);
        if (readResult == OV_HOLE || readResult == 0) {
            // Behind a hole vorbisfile counts on from the frames before it
            // until the next page with a position. A seek to the next page
            // restarts the decoder there and takes its position from that
            // page, as every seek does.
            const ogg_int64_t rawPosition = ov_raw_tell(&m_vf);
            const bool atEnd = readResult == 0 &&
                    (rawPosition < 0 || rawPosition >= ov_raw_total(&m_vf, -1) ||
                            rawPosition == resumedAt);
            if (atEnd) {
                kLogger.warning() << "Unexpected end of data at frame" << frameIndex << "in"
                                  << getUrlString();
                m_decodableEnd = frameIndex;
                positionKnown = false;
                break;
            }
            if (readResult == OV_HOLE && m_holeCount++ == 0) {
                kLogger.warning() << "Skipping holes in the data of" << getUrlString();
            }
            if (++holes >= kMaxHolesPerRead) {
                break;
            }
            if (rawPosition < 0 || ov_raw_seek(&m_vf, rawPosition) != 0) {
                kLogger.warning() << "Failed to resume behind a hole at frame" << frameIndex
                                  << "in" << getUrlString();
                positionKnown = false;
                break;
            }
            resumedAt = rawPosition;
            continue;
        }
        if (readResult < 0) {
            kLogger.warning() << "Failed to read from file:" << readResult;
            if (readResult == OV_EBADLINK) {
                stopDecodingAt(frameIndex);
            }
            positionKnown = false;
            break;
        }
        const SINT framesRead = std::min(static_cast<SINT>(readResult), wanted);
        if (behind > 0) {
            // Discarded.
            continue;
        }
        const vorbis_info* vi = ov_info(&m_vf, link);
        if (pSampleBuffer) {
            if (!vi) {
                kLogger.warning() << "Failed to read stream info of link" << link;
                positionKnown = false;
                break;
            }
            copyFrames(pSampleBuffer, pcmChannels, vi->channels, framesRead);
            pSampleBuffer += frames2samples(framesRead);
        }
        frameIndex += framesRead;
    }
    // Unknown after a failure: the next read seeks again.
    m_curFrameIndex = positionKnown ? frameIndex : -1;
    return readSampleFramesResult(
            writableSampleFrames, frameIndex - firstFrameIndex, channelCount());
}

} // namespace tarvo
