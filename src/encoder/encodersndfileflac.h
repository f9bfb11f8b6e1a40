#pragma once

#include "encoder/encoderwave.h"

// Lossless FLAC through libsndfile, with the compression level 0.0 .. 1.0.
class EncoderSndfileFlac : public EncoderWave {
  public:
    explicit EncoderSndfileFlac(EncoderCallback* pCallback);

    void setEncoderSettings(const EncoderSettings& settings) override;

    double compressionLevel() const {
        return m_compression;
    }

  protected:
    void initStream() override;

  private:
    double m_compression;
};
