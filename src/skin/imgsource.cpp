#include "skin/imgsource.h"

#include <QHash>

#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("ImgSource");

} // namespace

QImage* ImgColorProcessor::getImage(const QString& fileName, double scaleFactor) {
    QImage* pImage = parent()->getImage(fileName, scaleFactor);
    correctImageColors(pImage);
    return pImage;
}

QColor ImgColorProcessor::getCorrectColor(QColor color) {
    return doColorCorrection(parent()->getCorrectColor(color));
}

void ImgColorProcessor::correctImageColors(QImage* pImage) {
    if (!pImage || pImage->isNull()) {
        return;
    }
    switch (pImage->format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        kLogger.warning() << "ImgColorProcessor aborting on unsupported color format:"
                          << static_cast<int>(pImage->format());
        return;
    }
    // Skin images hold few distinct colours, and a correction depends on
    // the colour alone: each one is corrected once. Runs of one colour
    // (transparent margins, flat areas) reuse the last one.
    QHash<QRgb, QRgb> corrected;
    bool haveLast = false;
    QRgb lastPixel = 0;
    QRgb lastCorrected = 0;
    const int width = pImage->width();
    for (int y = 0; y < pImage->height(); ++y) {
        QRgb* pLine = reinterpret_cast<QRgb*>(pImage->scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = pLine[x];
            if (!haveLast || pixel != lastPixel) {
                auto it = corrected.constFind(pixel);
                if (it == corrected.constEnd()) {
                    it = corrected.insert(
                            pixel, doColorCorrection(QColor::fromRgba(pixel)).rgba());
                }
                haveLast = true;
                lastPixel = pixel;
                lastCorrected = it.value();
            }
            pLine[x] = lastCorrected;
        }
    }
}
