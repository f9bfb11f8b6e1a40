/*
 * Draws a rating as a row of shapes. Both polygons are built once in unit coordinates, and paint
 * scales them to the place size and moves the origin along from place to place.
 */
#include "library/starrating.h"

#include <QPainter>
#include <QRect>
#include <cmath>

StarRating::StarRating(int starCount, int maxStarCount)
        : m_starCount(starCount),
          m_maxStarCount(maxStarCount) {
    // A five-pointed star drawn as one self-crossing line through every
    // second corner, in the unit square.
    m_starPolygon << QPointF(1.0, 0.5);
    for (int i = 1; i < 5; ++i) {
        // Each step turns about 144 degrees, two fifths of a circle, and so skips a corner. Adding
        // 1 and halving maps the range -1..1 to 0..1.
        const double angle = i * 0.8 * 3.14;
        m_starPolygon << QPointF((std::cos(angle) + 1.0) * 0.5, (std::sin(angle) + 1.0) * 0.5);
    }
    m_diamondPolygon << QPointF(0.4, 0.5) << QPointF(0.5, 0.4) << QPointF(0.6, 0.5)
                     << QPointF(0.5, 0.6) << QPointF(0.4, 0.5);
}

QSize StarRating::sizeHint() const {
    return QSize(m_maxStarCount * kPlaceSize, kPlaceSize);
}

void StarRating::paint(QPainter* pPainter, const QRect& rect) const {
    pPainter->save();
    pPainter->setRenderHint(QPainter::Antialiasing, true);
    pPainter->setPen(Qt::NoPen);
    // Centres the row vertically: bottom() - top() is the height less one, so a height of 25 gives
    // (24 - 14) / 2 = 5 pixels above and below.
    pPainter->translate(rect.left(), rect.top() + (rect.bottom() - rect.top() - 14) / 2);
    pPainter->scale(kPlaceSize, kPlaceSize);
    // Whole places only: a width of 50 leaves room for 3.
    const int places = rect.width() / kPlaceSize;
    for (int i = 0; i < m_maxStarCount && i < places; ++i) {
        if (i < m_starCount) {
            // The winding rule also fills the star's centre, which odd-even filling would leave
            // empty.
            pPainter->drawPolygon(m_starPolygon, Qt::WindingFill);
        } else {
            pPainter->drawPolygon(m_diamondPolygon, Qt::WindingFill);
        }
        // One unit is a full place here, because the painter is already scaled.
        pPainter->translate(1.0, 0.0);
    }
    pPainter->restore();
}
