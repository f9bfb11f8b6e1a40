/*
 * Loads skin images and shares them between holders. A request is looked up by source id and
 * scale; on a miss the image is read by the loader or rendered from SVG, wrapped in a shared
 * pointer and entered in the table. The table holds weak pointers, so it keeps no image alive, and
 * the custom deleter removes the entry when the last holder lets go.
 */
#include "skin/wimagestore.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

#include "skin/imgloader.h"
#include "skin/skincontext.h"
#include "skin/skinfiles.h"
#include "util/boundedimage.h"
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
    // Six significant digits: scales 1 and 1.0000001 both end in "1" and share one image.
    const QString key = source.getId() + QString::number(scaleFactor, 'g', 6);
    const auto it = s_imageCache.constFind(key);
    if (it != s_imageCache.constEnd()) {
        // Relies on deleteImage() having removed dead entries; a stale one would give null here
        // instead of a reload.
        return it.value().lock();
    }
    QImage* pLoaded = getImageNoCache(source, scaleFactor);
    if (!pLoaded) {
        return nullptr;
    }
    // From here on the image is freed through deleteImage(), also on the early return below.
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
    const QSize size = svgRenderSize(renderer, scaleFactor);
    if (size.isEmpty()) {
        kLogger.warning() << "SVG picture" << source.getPath() << "not drawn: its size"
                          << renderer.defaultSize() << "scaled by" << scaleFactor
                          << "is empty or more than" << kMaxImagePixels << "pixels";
        return nullptr;
    }
    auto* pImage = new QImage(size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, and the SVG is painted over what is there, so it has to
    // start fully transparent.
    pImage->fill(0);
    QPainter painter(pImage);
    renderer.render(&painter);
    return pImage;
}

bool WImageStore::loadSvg(QSvgRenderer* pRenderer, const PixmapSource& source) {
    QString error;
    // Inline data wins over a path when a source has both.
    if (!source.getSvgSourceData().isEmpty()) {
        if (!checkSvgImages(source.getSvgSourceData(), &error)) {
            kLogger.warning().noquote() << "Inline SVG not drawn:" << error;
            return false;
        }
        return pRenderer->load(source.getSvgSourceData());
    }
    if (source.getPath().isEmpty()) {
        return false;
    }
    QByteArray bytes;
    if (!SkinFiles::read(source.getPath(), OutsideFile::Kind::Image, &bytes)) {
        return false;
    }
    // The gzip signature. The checks below get the bytes as they are and look for XML text, so
    // packed content has to be turned away first.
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
    if (!checkSvgImages(bytes, &error)) {
        kLogger.warning().noquote() << "SVG file" << source.getPath() << "not read:" << error;
        return false;
    }
    return pRenderer->load(bytes);
}

QSize WImageStore::svgRenderSize(const QSvgRenderer& renderer, double scaleFactor) {
    const QSize defaultSize = renderer.defaultSize();
    const double width = std::round(defaultSize.width() * scaleFactor);
    const double height = std::round(defaultSize.height() * scaleFactor);
    // Written as a negated condition so that NaN fails too. The product is taken in double, where
    // it cannot overflow like int, and the test comes before the casts, which are undefined for
    // values out of int range. A 100 x 50 picture at 1.5 gives 150 x 75; at 0.004 the width rounds
    // to 0 and the result is empty.
    if (!(width >= 1 && height >= 1 && width * height <= double(kMaxImagePixels))) {
        return QSize();
    }
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

void WImageStore::setLoader(QSharedPointer<ImgSource> pLoader) {
    s_loader = pLoader;
}

// Runs when the last shared pointer is gone, at which point the weak pointer in the table already
// counts as expired. The image does not know its key, so the whole table is scanned.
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
