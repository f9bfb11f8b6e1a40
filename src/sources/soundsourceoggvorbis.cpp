#include "sources/soundsourceoggvorbis.h"

#include <algorithm>
#include <cstring>

#include "sources/audiosourcereading.h"
#include "util/assert.h"
#include "util/logger.h"

namespace tarvo {

namespace {

const Logger kLogger("SoundSourceOggVorbis");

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
    const vorbis_info* vi = ov_info(&m_vf, -1);
    if (!vi) {
        kLogger.warning() << "Failed to read stream info from" << getUrlString();
        return OpenResult::Failed;
    }
    setChannelCount(vi->channels);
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
    initFrameIndexRangeOnce(IndexRange::forward(0, static_cast<SINT>(pcmTotal)));
    // Where vorbisfile stands after opening.
    m_curFrameIndex = frameIndexRange().start();
    return OpenResult::Succeeded;
}

ReadableSampleFrames SoundSourceOggVorbis::readSampleFramesClamped(
        const WritableSampleFrames& writableSampleFrames) {
    const SINT firstFrameIndex = writableSampleFrames.frameIndexRange().start();
    if (m_curFrameIndex != firstFrameIndex) {
        const int seekResult = ov_pcm_seek(&m_vf, firstFrameIndex);
        if (seekResult != 0) {
            kLogger.warning() << "Failed to seek file:" << seekResult;
            const ogg_int64_t pcmOffset = ov_pcm_tell(&m_vf);
            m_curFrameIndex = pcmOffset >= 0 ? static_cast<SINT>(pcmOffset)
                                             : frameIndexRange().end();
            return ReadableSampleFrames(IndexRange::between(m_curFrameIndex, m_curFrameIndex));
        }
        m_curFrameIndex = firstFrameIndex;
    }

    const SINT numberOfFramesTotal = writableSampleFrames.frameIndexRange().length();
    CSAMPLE* pSampleBuffer = writableSampleFrames.writableData();
    SINT numberOfFramesRemaining = numberOfFramesTotal;
    while (numberOfFramesRemaining > 0) {
        float** pcmChannels = nullptr;
        int currentSection = 0;
        const long readResult = ov_read_float(&m_vf, &pcmChannels,
                static_cast<int>(numberOfFramesRemaining), &currentSection);
        if (readResult <= 0) {
            kLogger.warning() << "Failed to read from file:" << readResult;
            break;
        }
        const SINT framesRead = static_cast<SINT>(readResult);
        m_curFrameIndex += framesRead;
        if (pSampleBuffer) {
            switch (channelCount()) {
            case 1:
                std::memcpy(pSampleBuffer, pcmChannels[0], framesRead * sizeof(CSAMPLE));
                pSampleBuffer += framesRead;
                break;
            case 2:
                for (SINT i = 0; i < framesRead; ++i) {
                    *pSampleBuffer++ = pcmChannels[0][i];
                    *pSampleBuffer++ = pcmChannels[1][i];
                }
                break;
            default:
                for (SINT i = 0; i < framesRead; ++i) {
                    for (SINT j = 0; j < channelCount(); ++j) {
                        *pSampleBuffer++ = pcmChannels[j][i];
                    }
                }
            }
        }
        numberOfFramesRemaining -= framesRead;
    }
    const SINT numberOfFrames = numberOfFramesTotal - numberOfFramesRemaining;
    return readSampleFramesResult(writableSampleFrames, numberOfFrames, channelCount());
}

} // namespace tarvo
