/*
 * Inflates compressed data held in memory under a hard limit on the output. The three public
 * functions differ in the wrapper they expect and in where the limit comes from, and all of them
 * hand the work to inflateStream. The result is either the complete output or an error with empty
 * bytes, so callers test ok() before using it.
 */
#include "util/boundedinflate.h"

#include <zlib.h>

#include <algorithm>

namespace {

constexpr int kChunkBytes = 64 * 1024;
// zlib's window bits: 15 for zlib, plus 16 to expect a gzip wrapper.
constexpr int kZlibWindowBits = MAX_WBITS;
constexpr int kGzipWindowBits = MAX_WBITS + 16;

InflateResult inflateStream(const char* pData, qint64 size, int windowBits, qint64 maxBytes) {
    InflateResult result;
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK) {
        result.error = QStringLiteral("the inflater could not start");
        return result;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pData));
    stream.avail_in = static_cast<uInt>(size);
    char chunk[kChunkBytes];
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        // The whole chunk is offered again in each round, so what avail_out lacks afterwards is
        // exactly what this round produced.
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = kChunkBytes;
        status = inflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR means that zlib could make no progress, as with empty input. Other codes, a
        // request for a preset dictionary among them, count as corrupt data.
        if (status != Z_OK && status != Z_STREAM_END) {
            result.error = status == Z_BUF_ERROR ? QStringLiteral("the data is cut short")
                                                 : QStringLiteral("the data is corrupt");
            break;
        }
        const qint64 produced = kChunkBytes - stream.avail_out;
        // Tested before appending, so the output never grows past the limit. With maxBytes at
        // 100000, a first full chunk of 65536 fits and a second would make 131072, which stops the
        // loop. Output of exactly maxBytes passes.
        if (result.bytes.size() + produced > maxBytes) {
            result.error = QStringLiteral("the data inflates past %1 bytes").arg(maxBytes);
            break;
        }
        result.bytes.append(chunk, static_cast<int>(produced));
        if (status == Z_OK && produced == 0 && stream.avail_in == 0) {
            result.error = QStringLiteral("the data is cut short");
            break;
        }
    }
    inflateEnd(&stream);
    // Drops what was inflated before the failure, so that no partial output leaves with an error.
    if (!result.ok()) {
        result.bytes.clear();
    }
    return result;
}

} // namespace

InflateResult inflateGzip(const QByteArray& compressed, qint64 maxBytes) {
    return inflateStream(compressed.constData(), compressed.size(), kGzipWindowBits, maxBytes);
}

InflateResult inflateZlib(const QByteArray& compressed, qint64 maxBytes) {
    return inflateStream(compressed.constData(), compressed.size(), kZlibWindowBits, maxBytes);
}

InflateResult inflateQtCompressed(const QByteArray& compressed, qint64 maxBytes) {
    if (compressed.size() < 4) {
        return InflateResult{QByteArray(), QStringLiteral("the data has no length")};
    }
    const auto* pBytes = reinterpret_cast<const uchar*>(compressed.constData());
    // Each byte is widened before its shift, so a high first byte cannot turn the length negative.
    // The bytes 00 01 00 00 declare 65536.
    const qint64 declared = (qint64(pBytes[0]) << 24) | (qint64(pBytes[1]) << 16) |
            (qint64(pBytes[2]) << 8) | qint64(pBytes[3]);
    if (declared > maxBytes) {
        return InflateResult{QByteArray(),
                QStringLiteral("the data declares %1 bytes, more than %2")
                        .arg(declared)
                        .arg(maxBytes)};
    }
    if (declared == 0) {
        return InflateResult{}; // qCompress of nothing is the length alone
    }
    // The declared length is already known to be within maxBytes, so using it as the limit
    // enforces both bounds at once.
    InflateResult result = inflateStream(compressed.constData() + 4,
            compressed.size() - 4,
            kZlibWindowBits,
            declared);
    // Output beyond the declared length has already failed in inflateStream, so a mismatch here
    // can only mean too little.
    if (result.ok() && result.bytes.size() != declared) {
        result.bytes.clear();
        result.error = QStringLiteral("the data is shorter than it declares");
    }
    return result;
}
