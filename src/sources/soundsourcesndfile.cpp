#include "sources/soundsourcesndfile.h"

#include <QDir>
#include <QFile>

#include "sources/audiosourcereading.h"
#include "util/assert.h"
#include "util/logger.h"

namespace tarvo {

namespace {

const Logger kLogger("SoundSourceSndFile");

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
    const int error = sf_error(m_pSndFile);
    switch (error) {
    case SF_ERR_NO_ERROR:
        setChannelCount(sfInfo.channels);
        setSampleRate(sfInfo.samplerate);
        initFrameIndexRangeOnce(IndexRange::forward(0, static_cast<SINT>(sfInfo.frames)));
        m_curFrameIndex = frameIndexRange().start();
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
    const SINT firstFrameIndex = writableSampleFrames.frameIndexRange().start();
    if (m_curFrameIndex != firstFrameIndex) {
        const sf_count_t seekResult = sf_seek(m_pSndFile, firstFrameIndex, SEEK_SET);
        if (seekResult != firstFrameIndex) {
            kLogger.warning() << "Failed to seek libsnd file:" << seekResult
                              << sf_strerror(m_pSndFile);
            const sf_count_t position = sf_seek(m_pSndFile, 0, SEEK_CUR);
            m_curFrameIndex = position >= 0 ? static_cast<SINT>(position)
                                            : frameIndexRange().end();
            return ReadableSampleFrames(IndexRange::between(m_curFrameIndex, m_curFrameIndex));
        }
        m_curFrameIndex = firstFrameIndex;
    }
    // The public read path always supplies a buffer, and this decoder
    // never skips through itself.
    VERIFY_OR_DEBUG_ASSERT(writableSampleFrames.writableData()) {
        return ReadableSampleFrames(IndexRange::between(m_curFrameIndex, m_curFrameIndex));
    }
    const sf_count_t readResult = sf_readf_float(m_pSndFile,
            writableSampleFrames.writableData(),
            writableSampleFrames.frameIndexRange().length());
    if (readResult < 0) {
        kLogger.warning() << "Failed to read from libsnd file:" << readResult
                          << sf_strerror(m_pSndFile);
        return ReadableSampleFrames(IndexRange::between(m_curFrameIndex, m_curFrameIndex));
    }
    const SINT framesRead = static_cast<SINT>(readResult);
    if (framesRead < writableSampleFrames.frameIndexRange().length()) {
        // Every requested frame lies inside the stream, so a short read is
        // a decoding failure.
        kLogger.warning() << "Read only" << framesRead << "of"
                          << writableSampleFrames.frameIndexRange().length()
                          << "frames from libsnd file:" << sf_strerror(m_pSndFile)
                          << getUrlString();
    }
    m_curFrameIndex += framesRead;
    return readSampleFramesResult(writableSampleFrames, framesRead, channelCount());
}

} // namespace tarvo
