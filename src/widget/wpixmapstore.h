#pragma once

#include <QHash>
#include <QSharedPointer>
#include <QString>
#include <QWeakPointer>

#include "skin/imgsource.h"
#include "skin/pixmapsource.h"
#include "widget/paintable.h"

class QPixmap;

// The process-wide store of drawables: one Paintable per source, draw mode
// and scale while some widget holds it. Every bitmap is read through the
// loader, which applies the skin's colour scheme. GUI thread.
class WPixmapStore {
  public:
    // Null for an empty source.
    static PaintablePointer getPaintable(
            PixmapSource source, Paintable::DrawMode mode, double scaleFactor);
    // Owned by the caller; a null pixmap when the file cannot be read.
    static QPixmap* getPixmapNoCache(const QString& fileName, double scaleFactor);
    static void correctImageColors(QImage* pImage);
    static bool willCorrectColors();
    // Later paintables are made through the new loader; ones still held
    // keep the colours they were made with.
    static void setLoader(QSharedPointer<ImgSource> pLoader);

  private:
    static QHash<QString, QWeakPointer<Paintable>> s_paintableCache;
    static QSharedPointer<ImgSource> s_loader;
};
