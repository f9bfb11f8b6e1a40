#pragma once

#include <QMetaType>
#include <QPolygonF>
#include <QSize>

class QPainter;
class QRect;

// A star rating as the track tables and the deck's rating widget show it:
// filled stars up to the star count, small diamonds for the other places
// up to the maximum. Each place is a 15-pixel square.
class StarRating {
  public:
    static constexpr int kPlaceSize = 15;

    StarRating(int starCount = 1, int maxStarCount = 5);

    // Antialiased and without a pen: the shapes are filled with the
    // painter's brush, which the caller sets. Places that do not fit the
    // rectangle's width are left out. The painter's state is kept.
    void paint(QPainter* pPainter, const QRect& rect) const;

    // Maximum star count places wide, one place high.
    QSize sizeHint() const;

    int starCount() const {
        return m_starCount;
    }
    int maxStarCount() const {
        return m_maxStarCount;
    }
    void setStarCount(int starCount) {
        m_starCount = starCount;
    }
    void setMaxStarCount(int maxStarCount) {
        m_maxStarCount = maxStarCount;
    }

  private:
    QPolygonF m_starPolygon;
    QPolygonF m_diamondPolygon;
    int m_starCount;
    int m_maxStarCount;
};

Q_DECLARE_METATYPE(StarRating)
