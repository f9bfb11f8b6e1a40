#include "skin/imgloader.h"

#include "skin/skinfiles.h"

namespace {

// Reads the file through the skin's bounded reader; false when no such
// file exists, so that the next candidate is tried. A refused file counts
// as read: its null picture stands, with the warning that named it.
bool readScaled(const QString& fileName, double factor, QImage* pImage) {
    OutsideFile::Found found = OutsideFile::Found::No;
    *pImage = SkinFiles::readImage(fileName, factor, &found);
    return found != OutsideFile::Found::No;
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
