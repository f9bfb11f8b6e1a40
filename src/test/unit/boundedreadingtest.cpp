/*
 * Checks that compressed data and pictures are refused once they exceed a size limit, whether they
 * admit their size or not. Small helpers build the input by hand, patching length prefixes and PNG
 * headers so that the claimed size differs from the real content. Each test runs a table of such
 * inputs through the readers and expects either the complete result or an empty one.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include "musicbrainz/gzipbody.h"
#include "util/boundedimage.h"
#include "util/boundedinflate.h"

namespace {

// Both qCompress length prefixes and the numbers in PNG chunks are stored in this byte order.
QByteArray bigEndian32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, reinterpret_cast<uchar*>(bytes.data()));
    return bytes;
}

// A qCompress stream whose length prefix claims `declared` bytes.
QByteArray withDeclaredSize(const QByteArray& data, quint32 declared) {
    // qCompress puts four bytes of uncompressed length before the zlib stream; those are cut off
    // and replaced by the claimed length.
    return bigEndian32(declared) + qCompress(data).mid(4);
}

TEST(BoundedInflateTest, StreamsStopAtTheirCapWithAClearError) {
    const QByteArray data(100000, 'w');
    // Twice the size of the valid data. The bomb and the declared size in the table are both
    // 200001, a single byte more.
    constexpr qint64 kCap = 200000;
    struct Case {
        const char* what;
        // Lets one loop drive all the inflaters, since they share this signature.
        InflateResult (*inflate)(const QByteArray&, qint64);
        QByteArray compressed;
        // Null and empty differ here: QByteArray("") is a successful result of no bytes,
        // QByteArray() an expected refusal.
        QByteArray expected; // null: refused
        const char* error;
    };
    const Case cases[] = {
            {"gzip", inflateGzip, gzipBody(data), data, ""},
            {"gzip of nothing", inflateGzip, gzipBody(QByteArray()), QByteArray(""), ""},
            {"gzip bomb", inflateGzip, gzipBody(QByteArray(kCap + 1, '\0')), QByteArray(),
                    "inflates past 200000 bytes"},
            {"gzip cut short", inflateGzip, gzipBody(data).left(40), QByteArray(),
                    "cut short"},
            {"not gzip", inflateGzip, QByteArray("plain text, no gzip"), QByteArray(),
                    "corrupt"},
            {"zlib", inflateZlib, qCompress(data).mid(4), data, ""},
            {"qCompress", inflateQtCompressed, qCompress(data), data, ""},
            {"qCompress of nothing", inflateQtCompressed, qCompress(QByteArray()),
                    QByteArray(""), ""},
            {"declared past the cap", inflateQtCompressed,
                    withDeclaredSize(data, quint32(kCap + 1)), QByteArray(), "declares"},
            // The length prefix is small and the stream grows past it: the
            // inflater stops at the declared size.
            {"grows past its declared size", inflateQtCompressed,
                    withDeclaredSize(QByteArray(kCap, 'g'), 1000), QByteArray(),
                    "inflates past 1000 bytes"},
            {"shorter than declared", inflateQtCompressed, withDeclaredSize(data, 100001),
                    QByteArray(), "shorter"},
            {"no length", inflateQtCompressed, QByteArray("ab"), QByteArray(), "no length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const InflateResult result = c.inflate(c.compressed, kCap);
        // Must test isNull(), as comparing with == treats null and empty arrays as equal.
        if (c.expected.isNull()) {
            EXPECT_FALSE(result.ok());
            EXPECT_TRUE(result.error.contains(QString::fromLatin1(c.error)))
                    << result.error.toStdString();
            // A refusal hands out nothing, not even the bytes inflated before the limit was hit.
            EXPECT_TRUE(result.bytes.isEmpty());
        } else {
            EXPECT_TRUE(result.ok()) << result.error.toStdString();
            EXPECT_EQ(c.expected, result.bytes);
        }
    }
}

// Writes length, type, data and checksum, the layout of each PNG chunk.
void appendChunk(QByteArray* pPng, const QByteArray& type, const QByteArray& data) {
    pPng->append(bigEndian32(static_cast<quint32>(data.size())));
    const QByteArray typed = type + data;
    pPng->append(typed);
    // The checksum covers type and data, while the length above counts the data alone.
    pPng->append(bigEndian32(static_cast<quint32>(
            crc32(0, reinterpret_cast<const Bytef*>(typed.constData()),
                    static_cast<uInt>(typed.size())))));
}

// A PNG that claims a canvas of the given size with a few bytes of data.
QByteArray pngClaiming(quint32 width, quint32 height) {
    // The explicit lengths here and in the header keep the bytes exact; the header's zero bytes
    // would otherwise end the string early.
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header = bigEndian32(width) + bigEndian32(height);
    header.append("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    appendChunk(&png, "IHDR", header);
    // PNG wants a bare zlib stream, so Qt's length prefix is removed. The 4096 bytes are far fewer
    // than the claimed canvas would need.
    appendChunk(&png, "IDAT", qCompress(QByteArray(4096, '\0')).mid(4));
    appendChunk(&png, "IEND", QByteArray());
    return png;
}

// Goes through Qt's own encoder, so the accepted case is a regular PNG.
QByteArray smallPng() {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(BoundedImageTest, PicturesPastThePixelCapAreNotDecoded) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct Case {
        const char* what;
        QByteArray bytes;
        // A default QSize is -1 by -1, which isEmpty() reports as empty. The case just past the
        // cap has 6000 * 6001 = 36006000 pixels.
        QSize expected; // empty: refused
    };
    const Case cases[] = {
            {"small picture", smallPng(), QSize(3, 2)},
            {"huge canvas", pngClaiming(20000, 20000), QSize()},
            {"just past the cap", pngClaiming(6000, 6001), QSize()},
            {"not a picture", QByteArray("no picture here"), QSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own file, and the text that is no picture also ends in .png, so the
        // name alone cannot make it readable.
        const QString path = folder.filePath(QString::fromLatin1(c.what) + ".png");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Closing flushes the data, which has to be on disk before the path is read below.
        file.close();
        // The same bytes go in directly, with the format named and from a file, and the limit has
        // to hold on each way.
        for (const QImage& image : {readBoundedImage(c.bytes), readBoundedImage(c.bytes, "png"),
                     readBoundedImage(path)}) {
            EXPECT_EQ(c.expected.isEmpty(), image.isNull());
            if (!c.expected.isEmpty()) {
                EXPECT_EQ(c.expected, image.size());
            }
        }
    }
}

} // namespace
