#pragma once

#include <QString>

class EncoderSettings;

// Turns interleaved stereo float blocks into an audio stream written to an
// EncoderCallback. Calling order: setEncoderSettings (any number of
// times), updateMetaData, initEncoder; when that returns 0, encodeBuffer
// any number of times, flush, destruction. One stream per object. Not
// thread-safe: one thread at a time, on which the callback also runs.
class Encoder {
  public:
    class Format {
      public:
        Format() = default;
        Format(const QString& labelIn, const QString& nameIn, bool losslessIn)
                : label(labelIn),
                  internalName(nameIn),
                  lossless(losslessIn) {
        }
        QString label;        // shown to the user
        QString internalName; // what code and settings refer to
        bool lossless = false;
    };

    virtual ~Encoder() = default;

    // 0 on success; -1 on failure, with a text for the user in
    // errorMessage. A failed encoder writes nothing and is not fed.
    virtual int initEncoder(int samplerate, QString& errorMessage) = 0;
    // count interleaved stereo samples (2 x frames) in -1.0 .. 1.0.
    virtual void encodeBuffer(const float* pSamples, int count) = 0;
    // Takes effect at the next initEncoder.
    virtual void updateMetaData(
            const QString& artist, const QString& title, const QString& album) = 0;
    // Encodes what is buffered and writes any trailer.
    virtual void flush() = 0;
    // Writes the sizes of what was encoded so far into the stream's
    // header, for a format whose header holds them, or writes out what a
    // stream without one holds back, so that a file cut off here (the
    // program killed) still says how long it is.
    virtual void updateHeader() {
    }
    virtual void setEncoderSettings(const EncoderSettings& settings) = 0;
};
