/*
 * Loads one skin image as a pixmap or an SVG renderer and paints it into target rectangles
 * according to the draw mode. The constructor settles which form is held; when both exist, the
 * pixmap takes precedence in the size queries and in drawing. The draw overloads meet in the one
 * taking a source rectangle, which fits the rectangles to the mode and passes them to
 * drawInternal. drawCentered does its own fitting, for painters whose origin is the image's
 * centre. A failed load leaves neither form, so the size is invalid and nothing is painted.
 */
#include "widget/paintable.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <utility>

#include "skin/wimagestore.h"
#include "util/logger.h"
#include "widget/wpixmapstore.h"

namespace {

const tarvo::Logger kLogger("Paintable");

} // namespace

Paintable::Paintable(const PixmapSource& source, DrawMode mode, double scaleFactor)
        : m_drawMode(mode),
          m_source(source) {
    if (!source.isSVG()) {
        m_pPixmap.reset(WPixmapStore::getPixmapNoCache(source.getPath(), scaleFactor));
        return;
    }
    auto pSvg = std::make_unique<QSvgRenderer>();
    if (!WImageStore::loadSvg(pSvg.get(), source)) {
        return;
    }
    m_pSvg = std::move(pSvg);
    // An SVG kept as a vector does not use scaleFactor: size() and rect() then report its own
    // default size.
    if ((mode == STRETCH || mode == STRETCH_ASPECT) && !WPixmapStore::willCorrectColors()) {
        return;
    }
    // Tiles and fixed images are drawn at one size, and a colour scheme
    // works on pixels: render once.
    const QSize renderSize = WImageStore::svgRenderSize(*m_pSvg, scaleFactor);
    if (renderSize.isEmpty()) {
        kLogger.warning() << "SVG picture" << source.getPath() << "not drawn: its size"
                          << m_pSvg->defaultSize() << "scaled by" << scaleFactor
                          << "is empty or past the pixel cap";
        m_pSvg.reset();
        return;
    }
    QImage image(renderSize, QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory and the SVG paints only its own shapes, so the rest
    // must be made transparent first.
    image.fill(0);
    {
        // The enclosing block ends the painter before the image is recoloured and moved from,
        // since neither may happen while a painter is active on it.
        QPainter painter(&image);
        m_pSvg->render(&painter);
    }
    WPixmapStore::correctImageColors(&image);
    m_pPixmap = std::make_unique<QPixmap>(QPixmap::fromImage(std::move(image)));
}

// Defined here because the header only forward-declares QSvgRenderer, and unique_ptr needs the
// complete type to delete it.
Paintable::~Paintable() = default;

Paintable::DrawMode Paintable::DrawModeFromString(const QString& text) {
    struct Entry {
        const char* name;
        DrawMode mode;
    };
    for (const Entry entry : {Entry{"FIXED", FIXED}, Entry{"STRETCH", STRETCH},
                 Entry{"STRETCH_ASPECT", STRETCH_ASPECT}, Entry{"TILE", TILE}}) {
        if (text.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) {
            return entry.mode;
        }
    }
    kLogger.warning() << "Unknown DrawMode string in DrawModeFromString:" << text
                      << "using FIXED";
    return FIXED;
}

bool Paintable::isNull() const {
    return m_source.isEmpty();
}

QSize Paintable::size() const {
    if (m_pPixmap) {
        return m_pPixmap->size();
    }
    if (m_pSvg) {
        return m_pSvg->defaultSize();
    }
    return QSize();
}

int Paintable::width() const {
    // An invalid QSize holds -1, so the check gives callers 0 instead.
    return size().isValid() ? size().width() : 0;
}

int Paintable::height() const {
    return size().isValid() ? size().height() : 0;
}

QRectF Paintable::rect() const {
    if (m_pPixmap) {
        return m_pPixmap->rect();
    }
    if (m_pSvg) {
        return QRectF(QPointF(0, 0), m_pSvg->defaultSize());
    }
    return QRectF();
}

void Paintable::draw(int x, int y, QPainter* pPainter) {
    const QRectF sourceRect = rect();
    draw(QRectF(QPointF(x, y), sourceRect.size()), pPainter, sourceRect);
}

void Paintable::draw(const QRectF& targetRect, QPainter* pPainter) {
    draw(targetRect, pPainter, rect());
}

void Paintable::draw(const QRectF& targetRect, QPainter* pPainter, const QRectF& sourceRect) {
    // Besides skipping useless work, this keeps the divisions by the source size below from
    // dividing by zero.
    if (targetRect.width() <= 0 || targetRect.height() <= 0 || sourceRect.width() <= 0 ||
            sourceRect.height() <= 0 || isNull()) {
        return;
    }
    QRectF target = targetRect;
    QRectF source = sourceRect;
    switch (m_drawMode) {
    case FIXED: {
        // Both rectangles get the same size, so nothing is scaled: a 100x40 source in a 60x50
        // target draws its left 60x40 part at the target's top left.
        const qreal width = std::min(source.width(), target.width());
        const qreal height = std::min(source.height(), target.height());
        target.setSize(QSizeF(width, height));
        source.setSize(QSizeF(width, height));
        break;
    }
    case STRETCH:
    case TILE:
        break;
    case STRETCH_ASPECT: {
        const qreal sx = target.width() / source.width();
        const qreal sy = target.height() / source.height();
        if (sx != sy) {
            // The smaller factor fits both sides: 200x100 into 100x100 gives 0.5 and 1, so 100x50
            // is drawn, at the target's top left and not centred.
            const qreal s = std::min(sx, sy);
            target.setSize(QSizeF(source.width() * s, source.height() * s));
        }
        break;
    }
    default:
        return;
    }
    drawInternal(target, pPainter, source);
}

void Paintable::drawCentered(
        const QRectF& targetRect, QPainter* pPainter, const QRectF& sourceRect) {
    QRectF target = targetRect;
    QRectF source = sourceRect;
    switch (m_drawMode) {
    case FIXED: {
        const qreal w = std::min(source.width(), target.width());
        const qreal h = std::min(source.height(), target.height());
        source.setSize(QSizeF(w, h));
        // The caller's target position is dropped: a 60x40 result starts at (-30, -20), so a
        // rotation of the painter turns the image about its middle.
        target = QRectF(-w / 2.0, -h / 2.0, w, h);
        break;
    }
    case STRETCH_ASPECT: {
        const qreal sx = target.width() / source.width();
        const qreal sy = target.height() / source.height();
        if (sx != sy) {
            const qreal s = std::min(sx, sy);
            const qreal w = source.width() * s;
            const qreal h = source.height() * s;
            target = QRectF(-w / 2.0, -h / 2.0, w, h);
        }
        break;
    }
    case STRETCH:
    case TILE:
        break;
    default:
        return;
    }
    drawInternal(target, pPainter, source);
}

void Paintable::drawInternal(
        const QRectF& targetRect, QPainter* pPainter, const QRectF& sourceRect) {
    if (m_pPixmap) {
        if (m_drawMode == TILE) {
            // Tiling starts with the pixmap's top left corner at the target's and ignores the
            // source rectangle.
            pPainter->drawTiledPixmap(targetRect.toRect(), *m_pPixmap, QPoint(0, 0));
        } else {
            pPainter->drawPixmap(targetRect.toRect(), *m_pPixmap, sourceRect.toRect());
        }
    } else if (m_pSvg) {
        if (m_drawMode == TILE) {
            kLogger.warning() << "Tiled SVG should have been rendered to pixmap!";
            return;
        }
        // The view box maps the source rectangle onto the target, but shapes reaching outside it
        // would still be painted, hence the clip. setClipRect replaces the painter's own clip,
        // which restore() brings back.
        pPainter->save();
        pPainter->setClipping(true);
        pPainter->setClipRect(targetRect);
        m_pSvg->setViewBox(sourceRect);
        m_pSvg->render(pPainter, targetRect);
        pPainter->restore();
    }
}
