/*
 * Decodes a picture only after its claimed size has been held against kMaxImagePixels. The file
 * and byte overloads of readBoundedImage wrap their source in a QImageReader and pass it to the
 * reader overload, which runs checkSvgPicture, then asks the size, then decodes. For an SVG,
 * checkSvgPicture first has OutsideXml judge the document and then hands its bytes to
 * checkSvgImages for the pictures inside it. A refusal at any step ends in a logged warning and a
 * null image.
 */
#include "util/boundedimage.h"

#include <QBuffer>
#include <QImageReader>
#include <QXmlStreamReader>

#include "util/logger.h"
#include "util/outsidexml.h"

namespace {

const tarvo::Logger kLogger("BoundedImage");

} // namespace

bool checkSvgPicture(QImageReader* pReader) {
    const QByteArray format = pReader->format();
    if (format == "svgz") {
        kLogger.warning() << "Refusing a compressed SVG picture";
        return false;
    }
    // Formats other than SVG pass here unchecked, because the size test in readBoundedImage covers
    // them.
    if (format != "svg") {
        return true;
    }
    QIODevice* pDevice = pReader->device();
    if (!pDevice || !pDevice->isReadable()) {
        kLogger.warning() << "Refusing an SVG picture that cannot be read";
        return false;
    }
    OutsideXml::Refusal refusal;
    if (!OutsideXml::check(pDevice, &refusal)) {
        kLogger.warning().noquote() << "Refusing an SVG picture:" << refusal.text();
        return false;
    }
    // Reading the bytes moves the device, so its position is put back for the reader, which
    // decodes from the same device afterwards.
    const qint64 start = pDevice->pos();
    const QByteArray svg = pDevice->readAll();
    pDevice->seek(start);
    QString error;
    if (!checkSvgImages(svg, &error)) {
        kLogger.warning().noquote() << "Refusing an SVG picture:" << error;
        return false;
    }
    return true;
}

bool checkSvgImages(const QByteArray& svg, QString* pError) {
    if (!svg.contains("image")) {
        return true;
    }
    QXmlStreamReader reader(svg);
    // With namespace processing off, an undeclared prefix is no error. Elements are matched by
    // spelling, so both "image" and "svg:image" count.
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const QStringRef name = reader.name();
        if (name != QLatin1String("image") && !name.endsWith(QLatin1String(":image"))) {
            continue;
        }
        QString href;
        for (const QXmlStreamAttribute& attribute : reader.attributes()) {
            if (attribute.qualifiedName() == QLatin1String("href") ||
                    attribute.qualifiedName().endsWith(QLatin1String(":href"))) {
                href = attribute.value().toString().trimmed();
            }
        }
        const int comma = href.indexOf(QLatin1Char(','));
        // An <image> without any href leaves the string empty and is refused here too. In
        // "data:image/png;base64,AAAA" the comma is at index 21: the part before it names the
        // encoding, and the payload starts at index 22.
        if (!href.startsWith(QLatin1String("data:")) || comma < 0) {
            *pError = QStringLiteral("an SVG <image> that links to a file, which is not read");
            return false;
        }
        const QByteArray data = href.leftRef(comma).contains(QLatin1String(";base64"))
                ? QByteArray::fromBase64(href.midRef(comma + 1).toLatin1())
                : QByteArray::fromPercentEncoding(href.midRef(comma + 1).toLatin1());
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader embedded(&buffer);
        const QSize size = embedded.size();
        // A nested SVG is refused at any size, since the images inside it are not examined here.
        if (embedded.format() == "svg" || embedded.format() == "svgz" || !size.isValid() ||
                qint64(size.width()) * size.height() > kMaxImagePixels) {
            *pError = QStringLiteral("an SVG <image> of no known size, another SVG or more "
                                     "than %1 pixels")
                              .arg(kMaxImagePixels);
            return false;
        }
    }
    return true;
}

QImage readBoundedImage(QImageReader* pReader) {
    if (!checkSvgPicture(pReader)) {
        return QImage();
    }
    const QSize size = pReader->size();
    if (!size.isValid()) {
        // Only readers that cannot tell their size before decoding; none
        // of the cover formats are among them.
        kLogger.warning() << "Refusing a picture of unknown size";
        return QImage();
    }
    // The product is taken in 64 bits because 50000 x 50000 would overflow an int. A picture of
    // 6000 x 6000 is exactly 36000000 pixels and still passes.
    if (qint64(size.width()) * size.height() > kMaxImagePixels) {
        kLogger.warning() << "Refusing a picture of" << size.width() << "x" << size.height()
                          << "pixels: more than" << kMaxImagePixels;
        return QImage();
    }
    return pReader->read();
}

// A file that cannot be opened gives the reader no valid size, so it ends as a null image with the
// warning about an unknown size.
QImage readBoundedImage(const QString& fileName) {
    QImageReader reader(fileName);
    return readBoundedImage(&reader);
}

QImage readBoundedImage(const QByteArray& bytes, const char* format) {
    // The reader keeps only a pointer to the buffer, so the buffer must be declared first and
    // outlive it.
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return QImage();
    }
    // Without a format name the reader works out the format from the content.
    QImageReader reader(&buffer, format ? QByteArray(format) : QByteArray());
    return readBoundedImage(&reader);
}
