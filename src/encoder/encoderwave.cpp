/*
 * Encodes float samples to WAV or AIFF by letting libsndfile write to a virtual file whose
 * operations forward to the EncoderCallback. setEncoderSettings() must choose the format and
 * updateMetaData() must supply the strings before initEncoder() opens the file, because both are
 * used while opening. After that, encodeBuffer() pushes samples into libsndfile, which calls back
 * into sfWrite, sfSeek and sfTell with the encoder itself as user data. Closing happens in the
 * destructor and still uses those callbacks.
 */
#include "encoder/encoderwave.h"

#include <algorithm>
#include <cstring>

#include "encoder/encodercallback.h"
#include "encoder/encoderwavesettings.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("EncoderWave");

EncoderCallback* callbackOf(void* pUserData) {
    return static_cast<EncoderWave*>(pUserData)->callback();
}

sf_count_t sfFileLength(void* pUserData) {
    return callbackOf(pUserData)->filelength();
}

// Turns the three whence modes into an absolute position, since the callback's seek() is given
// only that. With a file length of 1000, SEEK_END and an offset of -4 seek to 996.
sf_count_t sfSeek(sf_count_t offset, int whence, void* pUserData) {
    EncoderCallback* pCallback = callbackOf(pUserData);
    sf_count_t position = offset;
    switch (whence) {
    case SEEK_CUR:
        position = pCallback->tell() + offset;
        break;
    case SEEK_END:
        position = pCallback->filelength() + offset;
        break;
    case SEEK_SET:
    default:
        break;
    }
    pCallback->seek(position);
    return position;
}

sf_count_t sfRead(void*, sf_count_t, void*) {
    kLogger.warning() << "sf_f_read called for EncoderWave. Call not implemented!";
    return 0;
}

sf_count_t sfWrite(const void* pData, sf_count_t count, void* pUserData) {
    const auto* pBytes = static_cast<const unsigned char*>(pData);
    // The hook sees the block before the callback's position moves, so an override can still ask
    // tell() where these bytes will go.
    static_cast<EncoderWave*>(pUserData)->aboutToWrite(pBytes, count);
    // libsndfile writes in blocks far below 2 GiB; split anyway.
    sf_count_t left = count;
    while (left > 0) {
        // write() gets an int length, so a larger count goes out in pieces of at most 1 << 30
        // bytes, which always fit.
        const int chunk = static_cast<int>(std::min<sf_count_t>(left, 1 << 30));
        callbackOf(pUserData)->write(nullptr, pBytes, 0, chunk);
        pBytes += chunk;
        left -= chunk;
    }
    // Reporting the full count tells libsndfile that the whole block was written; a smaller number
    // would count as a write error.
    return count;
}

sf_count_t sfTell(void* pUserData) {
    return callbackOf(pUserData)->tell();
}

void setString(SNDFILE* pSndfile, int type, const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    // The byte array must be a named local, as constData() points into it during the call.
    // Characters outside Latin-1 are lost in this conversion.
    const QByteArray bytes = text.toLatin1();
    const int result = sf_set_string(pSndfile, type, bytes.constData());
    if (result != 0) {
        kLogger.warning() << QString::asprintf("libsndfile error: %s", sf_error_number(result));
    }
}

} // namespace

EncoderWave::EncoderWave(EncoderCallback* pCallback)
        : m_pCallback(pCallback),
          m_pSndfile(nullptr) {
    // A zeroed format word is not valid for writing, so opening fails until setEncoderSettings()
    // has filled it in.
    std::memset(&m_sfInfo, 0, sizeof(m_sfInfo));
    m_sfInfo.channels = 2;
    m_virtualIo.get_filelen = sfFileLength;
    m_virtualIo.seek = sfSeek;
    m_virtualIo.read = sfRead;
    m_virtualIo.write = sfWrite;
    m_virtualIo.tell = sfTell;
}

EncoderWave::~EncoderWave() {
    if (m_pSndfile) {
        // sf_close() still writes and seeks through the virtual file, so the callback must outlive
        // this object. A subclass part is already destroyed here, so these last bytes reach
        // EncoderWave's own aboutToWrite().
        sf_close(m_pSndfile);
    }
}

void EncoderWave::setEncoderSettings(const EncoderSettings& settings) {
    const auto& waveSettings = static_cast<const EncoderWaveSettings&>(settings);
    const QString name = waveSettings.getFormat().internalName;
    if (name == QLatin1String("WAV")) {
        m_sfInfo.format = SF_FORMAT_WAV;
    } else if (name == QLatin1String("AIFF")) {
        m_sfInfo.format = SF_FORMAT_AIFF;
    } else {
        kLogger.warning().noquote() << "Unexpected Format when setting EncoderWave:" << name
                                    << ". Reverting to wav";
        m_sfInfo.format = SF_FORMAT_WAV;
    }
    const int radio = waveSettings.getSelectedOption(EncoderWaveSettings::kBitsGroup);
    // The case numbers follow the order in which EncoderWaveSettings lists its bit depths;
    // reordering that list changes what is recorded.
    switch (radio) {
    case 0:
        m_sfInfo.format |= SF_FORMAT_PCM_16;
        break;
    case 1:
        m_sfInfo.format |= SF_FORMAT_PCM_24;
        break;
    case 2:
        m_sfInfo.format |= SF_FORMAT_FLOAT;
        break;
    default:
        m_sfInfo.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        kLogger.warning().noquote() << " Unexpected radio index on EncoderWave:" << radio
                                    << ". reverting to PCM 16bits";
        break;
    }
}

void EncoderWave::updateMetaData(
        const QString& artist, const QString& title, const QString& album) {
    // The strings are only kept here. They reach the file in initStream(), so a change after
    // initEncoder() does not alter an open recording.
    m_metaDataTitle = title;
    m_metaDataArtist = artist;
    m_metaDataAlbum = album;
}

int EncoderWave::initEncoder(int samplerate, QString& errorMessage) {
    m_sfInfo.samplerate = samplerate;
    m_sfInfo.frames = 0;
    m_sfInfo.channels = 2;
    m_sfInfo.sections = 0;
    m_sfInfo.seekable = 0;
    // libsndfile hands this pointer back to the sf functions as void*, and they cast it to
    // EncoderWave*, so exactly that type must be passed.
    m_pSndfile = sf_open_virtual(&m_virtualIo, SFM_WRITE, &m_sfInfo, this);
    if (!m_pSndfile) {
        // No handle exists after a failed open, and sf_strerror() reports that failure when it is
        // given a null one.
        errorMessage = QStringLiteral(
                "Error initializing Wave recording. sf_open_virtual returned: ") +
                QString::fromUtf8(sf_strerror(nullptr));
        kLogger.debug() << errorMessage;
        return -1;
    }
    initStream();
    return 0;
}

void EncoderWave::initStream() {
    // Samples are taken as -1.0 to 1.0 and scaled to the integer formats. Clipping keeps louder
    // ones at the limit instead of letting them wrap round.
    sf_command(m_pSndfile, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    sf_command(m_pSndfile, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    setString(m_pSndfile, SF_STR_TITLE, m_metaDataTitle);
    setString(m_pSndfile, SF_STR_ARTIST, m_metaDataArtist);
    // The mask strips the bit depth from the format word, leaving WAV or AIFF to compare. AIFF has
    // no album text chunk, so the album goes into the comment.
    const bool aiff = (m_sfInfo.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF;
    setString(m_pSndfile, aiff ? SF_STR_COMMENT : SF_STR_ALBUM, m_metaDataAlbum);
}

void EncoderWave::encodeBuffer(const float* pSamples, int count) {
    if (m_pSndfile) {
        // The count is in single samples, not frames: 1024 means 512 stereo frames.
        sf_write_float(m_pSndfile, pSamples, count);
    }
}

void EncoderWave::flush() {
    if (m_pSndfile) {
        sf_write_sync(m_pSndfile);
    }
}

void EncoderWave::aboutToWrite(const unsigned char*, qint64) {
}

void EncoderWave::updateHeader() {
    // libsndfile leaves FLAC's header to libFLAC (EncoderSndfileFlac).
    const int type = m_sfInfo.format & SF_FORMAT_TYPEMASK;
    if (m_pSndfile && (type == SF_FORMAT_WAV || type == SF_FORMAT_AIFF)) {
        sf_command(m_pSndfile, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    }
}
