#pragma once

#include <QHash>
#include <QSharedPointer>
#include <QString>
#include <memory>

#include "skin/imgsource.h"
#include "skin/pixmapsource.h"

class QImage;
class QSvgRenderer;

// The process-wide store of skin images for code that needs pixel data:
// one image per source and scale while some holder keeps it. Bitmaps are
// read through the loader (with the colour scheme); SVGs are rendered at
// their default size times the scale, without colour correction. GUI
// thread; every holder must let its images go before static destruction.
class WImageStore {
  public:
    // Null for an empty source and for an image that cannot be read.
    static std::shared_ptr<QImage> getImage(const PixmapSource& source, double scaleFactor);
    static std::shared_ptr<QImage> getImageByPath(const QString& path, double scaleFactor);
    // Owned by the caller; null when an SVG cannot be loaded.
    static QImage* getImageNoCache(const PixmapSource& source, double scaleFactor);
    // The source's SVG into the renderer: the skin's own data as it is, a
    // file once it passed the checks of outside XML (a compressed one is
    // not read). False, with a warning naming the file, when it is not
    // loaded.
    static bool loadSvg(QSvgRenderer* pRenderer, const PixmapSource& source);
    // The size an SVG is drawn at; empty when that is empty or past the
    // pixel cap of pictures.
    static QSize svgRenderSize(const QSvgRenderer& renderer, double scaleFactor);
    // Images still held keep being handed out with the colours they have.
    static void setLoader(QSharedPointer<ImgSource> pLoader);

  private:
    static void deleteImage(QImage* pImage);

    static QHash<QString, std::weak_ptr<QImage>> s_imageCache;
    static QSharedPointer<ImgSource> s_loader;
};
