#include "util/boundedimage.h"

#include <QBuffer>
#include <QImageReader>

#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("BoundedImage");

} // namespace

QImage readBoundedImage(QImageReader* pReader) {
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
