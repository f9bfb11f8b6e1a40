#include "skin/wimagestore.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

#include "skin/imgloader.h"
#include "skin/skincontext.h"
#include "util/logger.h"
#include "util/outsidexml.h"

namespace {

const tarvo::Logger kLogger("WImageStore");

} // namespace

QHash<QString, std::weak_ptr<QImage>> WImageStore::s_imageCache;
QSharedPointer<ImgSource> WImageStore::s_loader(new ImgLoader());

std::shared_ptr<QImage> WImageStore::getImage(const PixmapSource& source, double scaleFactor) {
    if (source.isEmpty()) {
        return nullptr;
    }
    const QString key = source.getId() + QString::number(scaleFactor, 'g', 6);
    const auto it = s_imageCache.constFind(key);
    if (it != s_imageCache.constEnd()) {
        return it.value().lock();
    }
    QImage* pLoaded = getImageNoCache(source, scaleFactor);
    if (!pLoaded) {
        return nullptr;
    }
    std::shared_ptr<QImage> pImage(pLoaded, deleteImage);
    if (pImage->isNull()) {
        kLogger.warning() << "WImageStore couldn't load:" << source.getPath() << false;
        return nullptr;
    }
    s_imageCache.insert(key, pImage);
    return pImage;
}

std::shared_ptr<QImage> WImageStore::getImageByPath(const QString& path, double scaleFactor) {
    return getImage(SkinContext::pixmapSourceFromPath(path), scaleFactor);
}

QImage* WImageStore::getImageNoCache(const PixmapSource& source, double scaleFactor) {
    if (!source.isSVG()) {
        return s_loader->getImage(source.getPath(), scaleFactor);
    }
    QSvgRenderer renderer;
    if (!loadSvg(&renderer, source)) {
        return nullptr;
    }
    const QSize defaultSize = renderer.defaultSize();
    auto* pImage = new QImage(static_cast<int>(std::lround(defaultSize.width() * scaleFactor)),
            static_cast<int>(std::lround(defaultSize.height() * scaleFactor)),
            QImage::Format_ARGB32);
    pImage->fill(0);
    QPainter painter(pImage);
    renderer.render(&painter);
    return pImage;
}

bool WImageStore::loadSvg(QSvgRenderer* pRenderer, const PixmapSource& source) {
    if (!source.getSvgSourceData().isEmpty()) {
        return pRenderer->load(source.getSvgSourceData());
    }
    if (source.getPath().isEmpty()) {
        return false;
    }
    QFile file(source.getPath());
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.startsWith("\x1f\x8b")) {
        kLogger.warning() << "SVG file" << source.getPath() << "not read: it is compressed";
        return false;
    }
    OutsideXml::Refusal refusal;
    if (!OutsideXml::check(bytes, &refusal)) {
        kLogger.warning().noquote()
                << "SVG file" << source.getPath() << "not read:" << refusal.text();
        return false;
    }
    return pRenderer->load(bytes);
}

void WImageStore::setLoader(QSharedPointer<ImgSource> pLoader) {
    s_loader = pLoader;
}

void WImageStore::deleteImage(QImage* pImage) {
    for (auto it = s_imageCache.begin(); it != s_imageCache.end();) {
        if (it.value().expired()) {
            it = s_imageCache.erase(it);
        } else {
            ++it;
        }
    }
    delete pImage;
}
