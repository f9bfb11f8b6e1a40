#pragma once

#include <QPixmap>
#include <QRectF>
#include <QSharedPointer>
#include <QSize>
#include <QString>
#include <memory>

#include "skin/pixmapsource.h"

class QPainter;
class QSvgRenderer;

// A skin image ready to draw: a pixmap, or an SVG kept as a vector drawing
// where it is only ever scaled and no colour scheme must recolour it. The
// draw mode says how it fills a target rectangle. GUI thread.
class Paintable {
  public:
    enum DrawMode {
        // Natural size, cut to the target.
        FIXED = 0,
        // Scaled to fill the target.
        STRETCH = 1,
        // Scaled as large as fits, keeping the aspect ratio.
        STRETCH_ASPECT = 2,
        // Repeated over the target at natural size.
        TILE = 3,
    };

    Paintable(const PixmapSource& source, DrawMode mode, double scaleFactor);
    ~Paintable();
    Paintable(const Paintable&) = delete;
    Paintable& operator=(const Paintable&) = delete;

    // FIXED, with a warning, for an unknown text; letter case is ignored.
    static DrawMode DrawModeFromString(const QString& text);

    DrawMode drawMode() const {
        return m_drawMode;
    }

    // Whether the source is empty; a source that failed to load is not null.
    bool isNull() const;
    int width() const;
    int height() const;
    // Invalid when nothing was loaded.
    QSize size() const;
    QRectF rect() const;

    void draw(const QRectF& targetRect, QPainter* pPainter, const QRectF& sourceRect);
    void draw(const QRectF& targetRect, QPainter* pPainter);
    void draw(int x, int y, QPainter* pPainter);
    // For drawing around the painter's origin (rotated images); the target
    // is placed centred on (0, 0) in FIXED and STRETCH_ASPECT modes.
    void drawCentered(const QRectF& targetRect, QPainter* pPainter, const QRectF& sourceRect);

  private:
    void drawInternal(const QRectF& targetRect, QPainter* pPainter, const QRectF& sourceRect);

    std::unique_ptr<QPixmap> m_pPixmap;
    std::unique_ptr<QSvgRenderer> m_pSvg;
    const DrawMode m_drawMode;
    const PixmapSource m_source;
};

typedef QSharedPointer<Paintable> PaintablePointer;
