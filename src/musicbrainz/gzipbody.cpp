#include "musicbrainz/gzipbody.h"

#include <array>
#include <cstdint>

namespace {

// The reflected CRC-32 of RFC 1952 (polynomial EDB88320).
std::array<quint32, 256> makeCrc32Table() {
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        }
        table[n] = c;
    }
    return table;
}

quint32 crc32Update(quint32 crc, const QByteArray& data) {
    static const std::array<quint32, 256> kTable = makeCrc32Table();
    for (const char byte : data) {
        crc = kTable[(crc ^ static_cast<quint8>(byte)) & 0xFF] ^ (crc >> 8);
    }
    return crc;
}

void appendLittleEndian32(QByteArray* pOut, quint32 value) {
    for (int i = 0; i < 4; ++i) {
        pOut->append(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// qCompress: 4 bytes of length, 2 bytes of zlib header, the deflate
// stream, 4 bytes of Adler-32.
constexpr int kQtPrefixBytes = 6;
constexpr int kAdlerBytes = 4;

} // namespace

QByteArray gzipBody(const QByteArray& data) {
    QByteArray deflated;
    if (data.isEmpty()) {
        // qCompress gives only its length prefix here; a final empty
        // fixed-Huffman block is the deflate stream of nothing.
        deflated = QByteArray("\x03\x00", 2);
    } else {
        const QByteArray compressed = qCompress(data, -1);
        if (compressed.size() < kQtPrefixBytes + kAdlerBytes) {
            return QByteArray();
        }
        deflated = compressed.mid(kQtPrefixBytes,
                compressed.size() - kQtPrefixBytes - kAdlerBytes);
    }
    static const char kHeader[] = {'\x1f', '\x8b', '\x08', '\x00', '\x00', '\x00', '\x00',
            '\x00', '\x02', '\xff'};
    QByteArray out(kHeader, sizeof(kHeader));
    out.append(deflated);
    appendLittleEndian32(&out, crc32Update(0xFFFFFFFFu, data) ^ 0xFFFFFFFFu);
    appendLittleEndian32(&out, static_cast<quint32>(data.size()));
    return out;
}
