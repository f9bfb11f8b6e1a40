#pragma once

#include <QByteArray>

#include "encoder/encoderwave.h"

// Lossless FLAC through libsndfile, with the compression level 0.0 .. 1.0.
// libFLAC writes the stream's length into its header when it finishes;
// updateHeader() writes there the samples of the frames written so far.
class EncoderSndfileFlac : public EncoderWave {
  public:
    explicit EncoderSndfileFlac(EncoderCallback* pCallback);

    void setEncoderSettings(const EncoderSettings& settings) override;
    void aboutToWrite(const unsigned char* pBytes, qint64 count) override;
    void updateHeader() override;

    double compressionLevel() const {
        return m_compression;
    }

  protected:
    void initStream() override;

  private:
    double m_compression;
    QByteArray m_streamHead;  // the marker and the STREAMINFO block
    quint64 m_framesWritten;
};
