#include "widget/wpixmapstore.h"

#include <QPixmap>
#include <memory>

#include "skin/imgloader.h"

QHash<QString, QWeakPointer<Paintable>> WPixmapStore::s_paintableCache;
QSharedPointer<ImgSource> WPixmapStore::s_loader(new ImgLoader());

PaintablePointer WPixmapStore::getPaintable(
        PixmapSource source, Paintable::DrawMode mode, double scaleFactor) {
    if (source.isEmpty()) {
        return PaintablePointer();
    }
    const QString key = source.getId() + QString::number(mode) +
            QString::number(scaleFactor, 'g', 6);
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
    return new QPixmap(pImage ? QPixmap::fromImage(*pImage) : QPixmap());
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
