#pragma once

#include <QtGlobal>

// The byte sink an encoder writes to: a file, a buffer or a network
// stream. Positions and lengths are 64-bit so that a recording may pass
// 2 GiB. A sink that cannot seek answers tell() with -1, ignores seek()
// and answers filelength() with 0.
class EncoderCallback {
  public:
    virtual ~EncoderCallback() = default;
    // The header's bytes first (pHeader may be null when headerLen is 0),
    // then the body's.
    virtual void write(const unsigned char* pHeader,
            const unsigned char* pBody,
            int headerLen,
            int bodyLen) = 0;
    // Current write position in bytes.
    virtual qint64 tell() = 0;
    // Moves the write position.
    virtual void seek(qint64 position) = 0;
    // Bytes written so far.
    virtual qint64 filelength() = 0;
};
