#pragma once

#include <sndfile.h>

#include "encoder/encoder.h"

class EncoderCallback;

// WAV and AIFF through libsndfile, on a virtual file that forwards to the
// callback. The headers are complete after destruction, when libsndfile
// rewrites the sizes through seek and write, and after each updateHeader().
class EncoderWave : public Encoder {
  public:
    explicit EncoderWave(EncoderCallback* pCallback);
    ~EncoderWave() override;

    int initEncoder(int samplerate, QString& errorMessage) override;
    void encodeBuffer(const float* pSamples, int count) override;
    void updateMetaData(
            const QString& artist, const QString& title, const QString& album) override;
    void flush() override;
    void updateHeader() override;
    void setEncoderSettings(const EncoderSettings& settings) override;

    // libsndfile's format word (major format | subtype) to be written.
    int format() const {
        return m_sfInfo.format;
    }

    EncoderCallback* callback() const {
        return m_pCallback;
    }
    // libsndfile's bytes, before they go to the callback at its position.
    virtual void aboutToWrite(const unsigned char* pBytes, qint64 count);

  protected:
    // After the file is open: normalisation, clipping and the strings.
    virtual void initStream();

    EncoderCallback* m_pCallback;
    QString m_metaDataTitle;
    QString m_metaDataArtist;
    QString m_metaDataAlbum;
    SNDFILE* m_pSndfile;
    SF_INFO m_sfInfo;
    SF_VIRTUAL_IO m_virtualIo;
};
