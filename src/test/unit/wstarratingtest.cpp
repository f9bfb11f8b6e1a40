#include <gtest/gtest.h>

#include <QApplication>
#include <QDomDocument>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <vector>

#include "library/starrating.h"
#include "skin/skincontext.h"
#include "test/tarvotest.h"
#include "track/track.h"
#include "widget/wstarrating.h"
#include "test/unit/screenshot.h"

namespace {

// The inked pixels of each 15-pixel place along a row band: a filled
// star covers a good part of its square, a diamond only a few pixels.
std::vector<int> inkPerPlace(const QImage& image, QPoint origin, int places) {
    std::vector<int> ink(places, 0);
    for (int place = 0; place < places; ++place) {
        for (int y = origin.y(); y < origin.y() + StarRating::kPlaceSize; ++y) {
            for (int x = 0; x < StarRating::kPlaceSize; ++x) {
                const QPoint point(origin.x() + place * StarRating::kPlaceSize + x, y);
                if (image.rect().contains(point) && qAlpha(image.pixel(point)) > 0x40) {
                    ++ink[place];
                }
            }
        }
    }
    return ink;
}

enum class Shape { None, Diamond, Star };

Shape shapeOf(int ink) {
    if (ink == 0) {
        return Shape::None;
    }
    return ink > 40 ? Shape::Star : Shape::Diamond;
}

std::vector<Shape> shapes(const std::vector<int>& ink) {
    std::vector<Shape> result;
    for (int i : ink) {
        result.push_back(shapeOf(i));
    }
    return result;
}

TEST(StarRatingTest, PaintsStarsThenDiamondsInThePlacesThatFit) {
    const Shape S = Shape::Star;
    const Shape D = Shape::Diamond;
    const Shape N = Shape::None;
    struct Case {
        int stars;
        int maxStars;
        int width;
        std::vector<Shape> expected; // the first seven places
    };
    const Case cases[] = {
            {0, 5, 75, {D, D, D, D, D, N, N}},
            {3, 5, 75, {S, S, S, D, D, N, N}},
            {5, 5, 75, {S, S, S, S, S, N, N}},
            // More stars than places: never past the maximum.
            {7, 5, 105, {S, S, S, S, S, N, N}},
            // A narrow rectangle cuts off the places that do not fit whole.
            {3, 5, 44, {S, S, N, N, N, N, N}},
            {3, 5, 45, {S, S, S, N, N, N, N}},
            {2, 7, 105, {S, S, D, D, D, D, D}},
            {2, 5, 14, {N, N, N, N, N, N, N}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stars << " of " << c.maxStars << " in " << c.width);
        const StarRating rating(c.stars, c.maxStars);
        QImage image(120, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setBrush(Qt::black);
        const QTransform before = painter.transform();
        // Centred vertically: a 25-pixel rectangle at y 3 puts the places at y 8.
        rating.paint(&painter, QRect(0, 3, c.width, 25));
        EXPECT_EQ(before, painter.transform());
        painter.end();
        EXPECT_EQ(c.expected, shapes(inkPerPlace(image, QPoint(0, 8), 7)));
        // Nothing above or below the band of places.
        EXPECT_EQ(std::vector<int>(7, 0), inkPerPlace(image, QPoint(0, 8 - 15), 7));
        EXPECT_EQ(std::vector<int>(7, 0), inkPerPlace(image, QPoint(0, 8 + 15), 7));
    }
}

TEST(StarRatingTest, SizeHintIsOnePlacePerStar) {
    for (const int maxStars : {0, 1, 5, 10}) {
        EXPECT_EQ(QSize(maxStars * 15, 15), StarRating(1, maxStars).sizeHint());
    }
}

class WStarRatingTest : public TarvoTest {
  protected:
    WStarRatingTest()
            : m_rating(QStringLiteral("[Channel1]")),
              m_pTrack(Track::createUncached(QFileInfo(QStringLiteral("/music/rated.ogg")))) {
        QDomDocument document;
        document.setContent(QStringLiteral("<StarRating/>"));
        m_rating.setup(document.documentElement(), SkinContext(config(), "skin.xml"));
    }

    void moveTo(int x) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 7), QPointF(x, 7), Qt::NoButton,
                Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&m_rating, &move);
    }
    void release(Qt::MouseButton button) {
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(1, 7), QPointF(1, 7), button,
                Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&m_rating, &up);
    }
    void leave() {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&m_rating, &event);
    }
    QString debugRatingLine() {
        QStringList lines;
        m_rating.fillDebugTooltip(&lines);
        return lines.last();
    }
    QImage paint() {
        QImage image(m_rating.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Without the window background: only what the widget paints.
        m_rating.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    }

    WStarRating m_rating;
    TrackPointer m_pTrack;
};

TEST_F(WStarRatingTest, PointerPreviewsAndReleaseStores) {
    EXPECT_TRUE(m_rating.hasMouseTracking());
    // Without a track the mouse does nothing.
    moveTo(40);
    release(Qt::LeftButton);
    EXPECT_EQ(0, m_rating.shownStarCount());
    EXPECT_EQ(QStringLiteral("Rating: -/5"), debugRatingLine());

    m_pTrack->setRating(2);
    m_rating.slotTrackLoaded(m_pTrack);
    EXPECT_EQ(2, m_rating.shownStarCount());
    EXPECT_EQ(QStringLiteral("Rating: 2/5"), debugRatingLine());
    // The pointer's x in widget coordinates picks the star.
    struct Case {
        int x;
        int stars;
    };
    for (const Case c : {Case{2, 0}, Case{3, 0}, Case{4, 1}, Case{14, 1}, Case{15, 2},
                 Case{44, 3}, Case{74, 5}, Case{75, 0}, Case{300, 0}}) {
        SCOPED_TRACE(c.x);
        moveTo(c.x);
        EXPECT_EQ(c.stars, m_rating.shownStarCount());
        EXPECT_EQ(2, m_pTrack->getRating());
    }
    // Leaving shows the stored rating again.
    leave();
    EXPECT_EQ(2, m_rating.shownStarCount());
    // Any button stores the preview.
    moveTo(50);
    release(Qt::RightButton);
    EXPECT_EQ(4, m_pTrack->getRating());
    moveTo(2);
    release(Qt::LeftButton);
    EXPECT_EQ(0, m_pTrack->getRating());
    EXPECT_EQ(QStringLiteral("Rating: 0/5"), debugRatingLine());
}

TEST_F(WStarRatingTest, FollowsTheLoadedTrack) {
    m_pTrack->setRating(3);
    m_rating.slotTrackLoaded(m_pTrack);
    EXPECT_EQ(3, m_rating.shownStarCount());
    m_pTrack->setRating(1);
    EXPECT_EQ(1, m_rating.shownStarCount());

    // The same track again changes nothing, not even a preview.
    moveTo(74);
    m_rating.slotTrackLoaded(m_pTrack);
    EXPECT_EQ(5, m_rating.shownStarCount());

    const TrackPointer pOther = Track::createUncached(QFileInfo(QStringLiteral("/music/b.ogg")));
    pOther->setRating(4);
    m_rating.slotTrackLoaded(pOther);
    EXPECT_EQ(4, m_rating.shownStarCount());
    // The previous track no longer reaches the widget.
    m_pTrack->setRating(5);
    EXPECT_EQ(4, m_rating.shownStarCount());

    // The player emptied.
    m_rating.slotTrackLoaded();
    EXPECT_EQ(0, m_rating.shownStarCount());
    pOther->setRating(2);
    EXPECT_EQ(0, m_rating.shownStarCount());
    moveTo(74);
    EXPECT_EQ(0, m_rating.shownStarCount());
}

TEST_F(WStarRatingTest, PaintsIntoTheRectangleOfItsSizeHint) {
    m_pTrack->setRating(3);
    m_rating.slotTrackLoaded(m_pTrack);
    m_rating.resize(120, 40);
    // Before the size hint is asked the stars have no place.
    EXPECT_EQ(std::vector<int>(8, 0), inkPerPlace(paint(), QPoint(0, 0), 8));
    EXPECT_EQ(std::vector<int>(8, 0), inkPerPlace(paint(), QPoint(0, 15), 8));

    const QSize hint = m_rating.sizeHint();
    EXPECT_GE(hint.width(), 75);
    EXPECT_GE(hint.height(), 15);
    m_rating.resize(hint);
    const QPoint origin((hint.width() - 75) / 2, (hint.height() - 15) / 2);
    const QImage image = paint();
    saveScreenshot(image, QStringLiteral("wstarrating"));
    const Shape S = Shape::Star;
    const Shape D = Shape::Diamond;
    EXPECT_EQ((std::vector<Shape>{S, S, S, D, D}), shapes(inkPerPlace(image, origin, 5)));
    // In the palette's text colour.
    const QColor text = m_rating.palette().color(QPalette::Text);
    const QPoint centre = origin + QPoint(7, 7);
    EXPECT_EQ(text.rgb(), image.pixel(centre) | 0xff000000);

    // A preview repaints with the stars under the pointer.
    moveTo(origin.x() + 74);
    EXPECT_EQ((std::vector<Shape>{S, S, S, S, S}), shapes(inkPerPlace(paint(), origin, 5)));
    QImage large(m_rating.size() * 4, QImage::Format_ARGB32_Premultiplied);
    large.fill(Qt::white);
    {
        QPainter painter(&large);
        painter.scale(4, 4);
        m_rating.render(&painter);
    }
    saveScreenshot(large, QStringLiteral("wstarrating-x4"));
}

} // namespace
