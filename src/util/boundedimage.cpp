#include "util/boundedimage.h"

#include <QBuffer>
#include <QImageReader>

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
    if (qint64(size.width()) * size.height() > kMaxImagePixels) {
        kLogger.warning() << "Refusing a picture of" << size.width() << "x" << size.height()
                          << "pixels: more than" << kMaxImagePixels;
        return QImage();
    }
    return pReader->read();
}

QImage readBoundedImage(const QString& fileName) {
    QImageReader reader(fileName);
    return readBoundedImage(&reader);
}

QImage readBoundedImage(const QByteArray& bytes, const char* format) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return QImage();
    }
    QImageReader reader(&buffer, format ? QByteArray(format) : QByteArray());
    return readBoundedImage(&reader);
}
