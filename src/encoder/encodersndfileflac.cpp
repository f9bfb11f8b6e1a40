#include "encoder/encodersndfileflac.h"

#include "encoder/encoderflacsettings.h"
#include "util/logger.h"

namespace {
const tarvo::Logger kLogger("EncoderSndfileFlac");
} // namespace

EncoderSndfileFlac::EncoderSndfileFlac(EncoderCallback* pCallback)
        : EncoderWave(pCallback),
          m_compression(0.0) {
}

void EncoderSndfileFlac::setEncoderSettings(const EncoderSettings& settings) {
    m_sfInfo.format = SF_FORMAT_FLAC;
    const int radio = settings.getSelectedOption(EncoderFlacSettings::kBitsGroup);
    switch (radio) {
    case 0:
        m_sfInfo.format |= SF_FORMAT_PCM_16;
        break;
    case 1:
        m_sfInfo.format |= SF_FORMAT_PCM_24;
        break;
    default:
        m_sfInfo.format |= SF_FORMAT_PCM_16;
        kLogger.warning().noquote() << " Unexpected radio index on setEncoderSettings:"
                                    << radio << ". reverting to Flac 16bits";
        break;
    }
    m_compression = settings.getCompression() * 0.125;
}

void EncoderSndfileFlac::initStream() {
    EncoderWave::initStream();
    double level = m_compression;
    sf_command(m_pSndfile, SFC_SET_COMPRESSION_LEVEL, &level, sizeof(level));
}
