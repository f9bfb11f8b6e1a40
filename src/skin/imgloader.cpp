#include "skin/imgloader.h"

#include <QFileInfo>
#include <QImageReader>
#include <cmath>
#include <memory>

#include "util/boundedimage.h"

namespace {

// The reader of a file: by the format its suffix names when that reader
// knows the file, else with the format detected from the file. Asking
// every format plugin whether it reads a file costs more than decoding a
// small skin image, so the suffix is tried first; a file whose suffix
// does not tell its format still reads as before.
std::unique_ptr<QImageReader> openReader(const QString& fileName, QSize* pSize) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (!suffix.isEmpty()) {
        auto pReader = std::make_unique<QImageReader>(fileName, suffix.toLatin1());
        pReader->setAutoDetectImageFormat(false);
        *pSize = checkSvgPicture(pReader.get()) ? pReader->size() : QSize();
        if (pSize->isValid()) {
            return pReader;
        }
    }
    auto pReader = std::make_unique<QImageReader>(fileName);
    *pSize = checkSvgPicture(pReader.get()) ? pReader->size() : QSize();
    return pReader;
}

// Reads the file when its header gives a valid size; false when it does
// not, so that the next candidate is tried.
bool readScaled(const QString& fileName, double factor, QImage* pImage) {
    QSize size;
    const std::unique_ptr<QImageReader> pReader = openReader(fileName, &size);
    QImageReader& reader = *pReader;
    if (!size.isValid()) {
        return false;
    }
    reader.setScaledSize(QSize(static_cast<int>(std::lround(size.width() * factor)),
            static_cast<int>(std::lround(size.height() * factor))));
    // A header that reads but pixels that do not give the null image; a
    // failed read may have left a partly filled one.
    if (!reader.read(pImage)) {
        *pImage = QImage();
    }
    return true;
}

} // namespace

QString ImgLoader::variantFileName(const QString& fileName, const QString& suffix) {
    // The directory keeps a search path prefix such as "skin:" also when no
    // slash follows it.
    int nameStart = fileName.lastIndexOf(QLatin1Char('/')) + 1;
    if (nameStart == 0) {
        nameStart = fileName.indexOf(QLatin1Char(':')) + 1;
    }
    const QString directory =
            nameStart > 0 ? fileName.left(nameStart) : QStringLiteral("./");
    const QString name = fileName.mid(nameStart);
    const int dot = name.indexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString rest = dot < 0 ? QString() : name.mid(dot + 1);
    return directory + base + suffix + QLatin1Char('.') + rest;
}

QImage* ImgLoader::getImage(const QString& fileName, double scaleFactor) {
    auto* pImage = new QImage();
    // The variants' names are made when first tried.
    QString file2x;
    QString file3x;
    const auto variant2x = [&]() -> const QString& {
        if (file2x.isNull()) {
            file2x = variantFileName(fileName, QStringLiteral("@2x"));
        }
        return file2x;
    };
    const auto variant3x = [&]() -> const QString& {
        if (file3x.isNull()) {
            file3x = variantFileName(fileName, QStringLiteral("@3x"));
        }
        return file3x;
    };
    constexpr double kThird = 0.3333333333333333;
    if (scaleFactor > 2.0 && readScaled(variant3x(), scaleFactor * kThird, pImage)) {
        return pImage;
    }
    if (scaleFactor > 1.0 && readScaled(variant2x(), scaleFactor * 0.5, pImage)) {
        return pImage;
    }
    if (readScaled(fileName, scaleFactor, pImage) ||
            readScaled(variant2x(), scaleFactor * 0.5, pImage) ||
            readScaled(variant3x(), scaleFactor * kThird, pImage)) {
        return pImage;
    }
    return pImage;
}
