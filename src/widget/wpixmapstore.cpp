#include "widget/wpixmapstore.h"

#include <QPixmap>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "skin/imgloader.h"

QHash<QString, QWeakPointer<Paintable>> WPixmapStore::s_paintableCache;
QSharedPointer<ImgSource> WPixmapStore::s_loader(new ImgLoader());

namespace {

// QString::number (scaleFactor, 'g', 6): a skin asks for one scale factor
// again and again, and formatting a double costs more than the lookup.
// GUI thread. Factors are told apart by their bits, so that -0 is not 0.
QString scaleText(double scaleFactor) {
    static std::uint64_t s_lastBits = 0;
    static QString s_lastText;
    std::uint64_t bits;
    std::memcpy(&bits, &scaleFactor, sizeof(bits));
    if (s_lastText.isEmpty() || bits != s_lastBits) {
        s_lastText = QString::number(scaleFactor, 'g', 6);
        s_lastBits = bits;
    }
    return s_lastText;
}

} // namespace

PaintablePointer WPixmapStore::getPaintable(
        PixmapSource source, Paintable::DrawMode mode, double scaleFactor) {
    if (source.isEmpty()) {
        return PaintablePointer();
    }
    const QString key = source.getId() + QString::number(mode) + scaleText(scaleFactor);
    PaintablePointer pPaintable = s_paintableCache.value(key).toStrongRef();
    if (pPaintable) {
        return pPaintable;
    }
    pPaintable = PaintablePointer(new Paintable(source, mode, scaleFactor));
    s_paintableCache.insert(key, pPaintable);
    return pPaintable;
}

QPixmap* WPixmapStore::getPixmapNoCache(const QString& fileName, double scaleFactor) {
    const std::unique_ptr<QImage> pImage(s_loader->getImage(fileName, scaleFactor));
    // The image is converted to the pixmap's format in place.
    return new QPixmap(pImage ? QPixmap::fromImage(std::move(*pImage)) : QPixmap());
}

void WPixmapStore::correctImageColors(QImage* pImage) {
    s_loader->correctImageColors(pImage);
}

bool WPixmapStore::willCorrectColors() {
    return s_loader->willCorrectColors();
}

void WPixmapStore::setLoader(QSharedPointer<ImgSource> pLoader) {
    s_loader = pLoader;
    s_paintableCache.clear();
}
