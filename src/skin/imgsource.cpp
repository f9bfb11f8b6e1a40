#include "skin/imgsource.h"

#include <cstddef>
#include <vector>

#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("ImgSource");

} // namespace

struct ImgColorProcessor::Corrections {
    static constexpr int kSlotBits = 12;
    struct Slot {
        QRgb pixel = 0;
        QRgb corrected = 0;
        bool filled = false;
    };
    std::vector<Slot> entries = std::vector<Slot>(std::size_t{1} << kSlotBits);
};

ImgColorProcessor::ImgColorProcessor(std::unique_ptr<ImgSource> pParent)
        : ImgProcessor(std::move(pParent)) {
}

ImgColorProcessor::~ImgColorProcessor() = default;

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
    // Skin images hold few distinct colours, and the images of one skin
    // share most of them: each colour is corrected once and kept in a
    // direct-mapped table that lives as long as the processor (a colour
    // that meets another in its slot is corrected again). Runs of one
    // colour (transparent margins, flat areas) reuse the last one.
    if (!m_pCorrections) {
        m_pCorrections = std::make_unique<Corrections>();
    }
    std::vector<Corrections::Slot>& table = m_pCorrections->entries;
    const auto slotOf = [](QRgb pixel) {
        return static_cast<std::size_t>(
                (pixel * 0x9E3779B1u) >> (32 - Corrections::kSlotBits));
    };
    bool haveLast = false;
    QRgb lastPixel = 0;
    QRgb lastCorrected = 0;
    const int width = pImage->width();
    for (int y = 0; y < pImage->height(); ++y) {
        QRgb* pLine = reinterpret_cast<QRgb*>(pImage->scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = pLine[x];
            if (!haveLast || pixel != lastPixel) {
                Corrections::Slot& slot = table[slotOf(pixel)];
                if (!slot.filled || slot.pixel != pixel) {
                    slot.pixel = pixel;
                    slot.corrected = doColorCorrection(QColor::fromRgba(pixel)).rgba();
                    slot.filled = true;
                }
                haveLast = true;
                lastPixel = pixel;
                lastCorrected = slot.corrected;
            }
            pLine[x] = lastCorrected;
        }
    }
}
