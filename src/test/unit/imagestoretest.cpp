/*
 * Checks how skin images are loaded, scaled, shared and painted. Most tests write small image
 * files into the fixture's temporary folder, build a Paintable or ask a store for one, paint it on
 * a cleared canvas and compare the painted area and single pixels with exact values. The loader
 * behind the stores is shared state: tests install a colour-inverting one midway to see what it
 * affects, and the fixture puts a plain one back. Pointer comparisons show when two requests share
 * one object.
 */
#include <gtest/gtest.h>

#include <QDomDocument>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "skin/legacy/colorschemeparser.h"
#include "skin/imgloader.h"
#include "skin/skincontext.h"
#include "test/unit/messagecapture.h"
#include "widget/paintable.h"
#include "skin/wimagestore.h"
#include "widget/wpixmapstore.h"
#include "skin/wskincolor.h"

namespace {

// Fully transparent black, the value paintedRect() takes for "nothing drawn here".
const QRgb kClear = 0;

// A red rectangle of 10 x 20 user units.
const QByteArray kRedSvg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"20\">"
        "<rect x=\"0\" y=\"0\" width=\"10\" height=\"20\" fill=\"#ff0000\"/></svg>";

// Image files in a temporary folder and a canvas to paint on. The stores
// get plain loaders again afterwards.
class ImageStoreTest : public testing::Test {
  protected:
    // The loaders are set through static calls and outlast the test object. Resetting them in the
    // destructor also covers tests that leave early through a failed ASSERT, so an inverting
    // loader does not reach the next test.
    ~ImageStoreTest() override {
        setLoaders(QSharedPointer<ImgSource>(new ImgLoader()));
    }

    // Gives all three users of the loader the same object, so pixmaps, images and colours follow
    // one scheme.
    static void setLoaders(const QSharedPointer<ImgSource>& pLoader) {
        WPixmapStore::setLoader(pLoader);
        WImageStore::setLoader(pLoader);
        WSkinColor::setLoader(pLoader);
    }
    // Builds the loader from scheme XML with a single invert filter, which turns each colour
    // channel c into 255 - c. release() gives up the parser's ownership so that the shared pointer
    // is the sole owner.
    static QSharedPointer<ImgSource> invertingLoader() {
        QDomDocument document;
        EXPECT_TRUE(document.setContent(QStringLiteral("<Filters><invert/></Filters>")));
        return QSharedPointer<ImgSource>(
                ColorSchemeParser::parseFilters(document.documentElement()).release());
    }

    // Only builds the name and creates nothing, so tests also use it for files that must be
    // missing.
    QString path(const QString& name) const {
        return m_dir.filePath(name);
    }
    // Pixel (x, y) holds (x, 4 y, 200): where a pixel came from shows in it.
    QString writeStaircase(const QString& name, int width, int height) {
        // The coordinates have to fit into one byte per channel: width up to 256 and height up to
        // 64, since 4 * 63 is 252. PNG is lossless, so the values can be compared exactly after
        // loading.
        QImage image(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                image.setPixel(x, y, qRgb(x, 4 * y, 200));
            }
        }
        EXPECT_TRUE(image.save(path(name), "PNG"));
        return path(name);
    }
    // Replaces an existing file of that name, which the tests use to change an image behind a
    // store's back.
    QString writeFilled(const QString& name, int width, int height, QColor color) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(color);
        EXPECT_TRUE(image.save(path(name), "PNG"));
        return path(name);
    }
    QString writeSvg(const QString& name) {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The data is flushed and the file closed when the QFile goes out of scope, before the
        // caller can use the returned path.
        file.write(kRedSvg);
        return path(name);
    }

    // The canvas, cleared, after the paint step.
    template<typename Paint>
    QImage paint(QSize size, Paint paintStep) {
        QImage canvas(size, QImage::Format_ARGB32);
        // A new QImage has undefined pixels, so without this fill paintedRect() could report areas
        // nobody painted.
        canvas.fill(kClear);
        QPainter painter(&canvas);
        paintStep(&painter);
        painter.end();
        return canvas;
    }
    // The bounding rectangle of the pixels that are not clear.
    static QRect paintedRect(const QImage& canvas) {
        // Starts as a null rectangle and grows by one pixel at a time, so an untouched canvas
        // gives QRect(). Gaps inside the area do not show: pixels at (10, 10) and (49, 59) alone
        // already give QRect(10, 10, 40, 50).
        QRect painted;
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                if (canvas.pixel(x, y) != kClear) {
                    painted |= QRect(x, y, 1, 1);
                }
            }
        }
        return painted;
    }

    QTemporaryDir m_dir;
};

// The names are matched without regard to case. An unknown or empty name falls back to FIXED and
// logs exactly one warning; each case has its own capture, so the counts do not add up across the
// loop.
TEST_F(ImageStoreTest, DrawModesFromStrings) {
    struct Case {
        const char* text;
        Paintable::DrawMode mode;
        bool warns;
    };
    for (const Case c : {Case{"FIXED", Paintable::FIXED, false},
                 Case{"stretch", Paintable::STRETCH, false},
                 Case{"stretch_aspect", Paintable::STRETCH_ASPECT, false},
                 Case{"Tile", Paintable::TILE, false},
                 Case{"middle", Paintable::FIXED, true},
                 Case{"", Paintable::FIXED, true}}) {
        SCOPED_TRACE(c.text);
        MessageCapture capture;
        EXPECT_EQ(c.mode, Paintable::DrawModeFromString(QLatin1String(c.text)));
        EXPECT_EQ(c.warns ? 1 : 0,
                capture.count(QStringLiteral("Unknown DrawMode string in DrawModeFromString:")));
    }

    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral(
            "<Widget><Pixmap scalemode=\"TILE\"/><Pixmap/><Pixmap scalemode=\"\"/></Widget>")));
    const SkinContext context(UserSettingsPointer(), QStringLiteral("skin.xml"));
    const QDomElement tiled = document.documentElement().firstChildElement();
    const QDomElement plain = tiled.nextSiblingElement();
    const QDomElement empty = plain.nextSiblingElement();
    // A missing attribute and an empty one differ: without scalemode the caller's default,
    // STRETCH, is used, while scalemode="" is parsed like any other text and ends as FIXED with a
    // warning.
    EXPECT_EQ(Paintable::TILE, context.selectScaleMode(tiled, Paintable::STRETCH));
    EXPECT_EQ(Paintable::STRETCH, context.selectScaleMode(plain, Paintable::STRETCH));
    MessageCapture capture;
    EXPECT_EQ(Paintable::FIXED, context.selectScaleMode(empty, Paintable::STRETCH));
    EXPECT_EQ(1, capture.count(QStringLiteral("Unknown DrawMode string")));
}

TEST_F(ImageStoreTest, DrawGeometryOfEachMode) {
    const PixmapSource source(writeStaircase(QStringLiteral("stairs.png"), 100, 50));
    struct Case {
        const char* name;
        Paintable::DrawMode mode;
        QRectF target;
        QRect painted;
    };
    // The source is 100 x 50. FIXED paints the smaller of source and target in each direction, so
    // a 40 x 80 target shows 40 x 50. STRETCH_ASPECT uses the smaller ratio and stays at the
    // target's top-left: 300 x 300 allows factors 3 and 6, giving 300 x 150, and 50 x 300 allows
    // 0.5 and 6, giving 50 x 25. A target with zero or negative extent paints nothing.
    const Case cases[] = {
            {"fixed is cut to the target", Paintable::FIXED, QRectF(10, 10, 40, 80),
                    QRect(10, 10, 40, 50)},
            {"fixed keeps its size", Paintable::FIXED, QRectF(5, 5, 200, 200),
                    QRect(5, 5, 100, 50)},
            {"stretch fills", Paintable::STRETCH, QRectF(0, 0, 200, 200), QRect(0, 0, 200, 200)},
            {"aspect", Paintable::STRETCH_ASPECT, QRectF(0, 0, 300, 300), QRect(0, 0, 300, 150)},
            {"aspect narrow", Paintable::STRETCH_ASPECT, QRectF(20, 0, 50, 300),
                    QRect(20, 0, 50, 25)},
            {"tile fills", Paintable::TILE, QRectF(0, 0, 250, 120), QRect(0, 0, 250, 120)},
            {"empty target", Paintable::STRETCH, QRectF(10, 10, 0, 80), QRect()},
            {"negative target", Paintable::FIXED, QRectF(10, 10, 40, -1), QRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Paintable paintable(source, c.mode, 1.0);
        ASSERT_EQ(QSize(100, 50), paintable.size());
        const QImage canvas = paint(QSize(300, 300),
                [&](QPainter* pPainter) { paintable.draw(c.target, pPainter); });
        EXPECT_EQ(c.painted, paintedRect(canvas));
    }

    // Fixed and tiled drawing copy pixels one to one from the top-left.
    Paintable fixed(source, Paintable::FIXED, 1.0);
    const QImage fixedCanvas = paint(QSize(300, 300),
            [&](QPainter* pPainter) { fixed.draw(QRectF(10, 10, 40, 80), pPainter); });
    // The points include (39, 49), the last pixel inside the cut area, so an offset or a scaled
    // copy would be noticed.
    for (const QPoint p : {QPoint(0, 0), QPoint(39, 0), QPoint(17, 33), QPoint(39, 49)}) {
        EXPECT_EQ(qRgb(p.x(), 4 * p.y(), 200), fixedCanvas.pixel(p + QPoint(10, 10)));
    }
    Paintable tiled(source, Paintable::TILE, 1.0);
    const QImage tiledCanvas = paint(QSize(300, 300),
            [&](QPainter* pPainter) { tiled.draw(QRectF(0, 0, 250, 120), pPainter); });
    // Tiles repeat every 100 x 50 pixels, so (207, 103) falls on source pixel (7, 3), whose green
    // value is 4 * 3 = 12.
    EXPECT_EQ(qRgb(7, 12, 200), tiledCanvas.pixel(207, 103));

    // A part of the source, drawn at a point.
    const QImage partCanvas = paint(QSize(300, 300), [&](QPainter* pPainter) {
        fixed.draw(QRectF(0, 0, 20, 10), pPainter, QRectF(30, 5, 20, 10));
    });
    EXPECT_EQ(QRect(0, 0, 20, 10), paintedRect(partCanvas));
    // The part starts at source pixel (30, 5), so the first canvas pixel is (30, 4 * 5, 200).
    EXPECT_EQ(qRgb(30, 20, 200), partCanvas.pixel(0, 0));
    const QImage pointCanvas =
            paint(QSize(300, 300), [&](QPainter* pPainter) { fixed.draw(7, 9, pPainter); });
    EXPECT_EQ(QRect(7, 9, 100, 50), paintedRect(pointCanvas));
}

TEST_F(ImageStoreTest, DrawCenteredAroundTheOrigin) {
    const PixmapSource source(writeStaircase(QStringLiteral("stairs.png"), 60, 60));
    struct Case {
        Paintable::DrawMode mode;
        QRectF target;
        QRect painted;
    };
    // The painter's origin is moved to (50, 50) and the source is 60 x 60. FIXED centres the image
    // on the origin whatever the target's position, so it starts at 50 - 30 = 20; cut to 40 wide,
    // it starts at 50 - 20 = 30. Aspect scaling into 100 x 80 gives an 80 x 80 square starting at
    // 10. The last two targets are already centred on the origin and are filled exactly as given.
    for (const Case c : {Case{Paintable::FIXED, QRectF(0, 0, 100, 100), QRect(20, 20, 60, 60)},
                 Case{Paintable::FIXED, QRectF(0, 0, 40, 100), QRect(30, 20, 40, 60)},
                 Case{Paintable::STRETCH_ASPECT, QRectF(0, 0, 100, 80), QRect(10, 10, 80, 80)},
                 // Equal ratios and plain stretching keep the target.
                 Case{Paintable::STRETCH_ASPECT, QRectF(-30, -30, 60, 60),
                         QRect(20, 20, 60, 60)},
                 Case{Paintable::STRETCH, QRectF(-10, -20, 20, 40), QRect(40, 30, 20, 40)}}) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.target.width());
        Paintable paintable(source, c.mode, 1.0);
        const QImage canvas = paint(QSize(100, 100), [&](QPainter* pPainter) {
            pPainter->translate(50, 50);
            paintable.drawCentered(c.target, pPainter, paintable.rect());
        });
        EXPECT_EQ(c.painted, paintedRect(canvas));
    }
}

TEST_F(ImageStoreTest, SvgsStayVectorsOnlyWhereTheyAreScaledWithoutAScheme) {
    // The same drawing is given once as inline data and once as a file; both must behave alike in
    // every mode.
    PixmapSource inlineSource;
    inlineSource.setSVG(kRedSvg);
    const PixmapSource fileSource(writeSvg(QStringLiteral("red.svg")));
    for (const PixmapSource& source : {inlineSource, fileSource}) {
        // A vector drawing keeps its default size; a rendered one has the
        // size it was rendered at.
        Paintable stretched(source, Paintable::STRETCH, 2.0);
        EXPECT_EQ(QSize(10, 20), stretched.size());
        Paintable tiled(source, Paintable::TILE, 2.0);
        // Tiled and fixed drawings are rendered at the scale factor: 10 x 20 becomes 20 x 40 at
        // 2.0 and 15 x 30 at 1.5. The stretched one above ignores its factor of 2.0.
        EXPECT_EQ(QSize(20, 40), tiled.size());
        Paintable fixed(source, Paintable::FIXED, 1.5);
        EXPECT_EQ(QSize(15, 30), fixed.size());

        const QImage canvas = paint(QSize(100, 100),
                [&](QPainter* pPainter) { stretched.draw(QRectF(10, 10, 50, 80), pPainter); });
        EXPECT_EQ(QRect(10, 10, 50, 80), paintedRect(canvas));
        EXPECT_EQ(qRgb(255, 0, 0), canvas.pixel(35, 50));
        MessageCapture capture;
        const QImage tiledCanvas = paint(QSize(100, 100),
                [&](QPainter* pPainter) { tiled.draw(QRectF(0, 0, 50, 50), pPainter); });
        EXPECT_EQ(QRect(0, 0, 50, 50), paintedRect(tiledCanvas));
        // The tiled SVG was already turned into pixels when it was loaded, so drawing it must not
        // log a message about tiling a vector image.
        EXPECT_FALSE(capture.contains(QStringLiteral("Tiled SVG")));
    }

    // A scheme works on pixels, so even stretched SVGs are rendered.
    setLoaders(invertingLoader());
    Paintable recoloured(inlineSource, Paintable::STRETCH, 2.0);
    // The same mode and factor gave 10 x 20 under the plain loader. The inverted red comes out as
    // cyan below.
    EXPECT_EQ(QSize(20, 40), recoloured.size());
    const QImage canvas = paint(QSize(100, 100),
            [&](QPainter* pPainter) { recoloured.draw(QRectF(0, 0, 20, 40), pPainter); });
    EXPECT_EQ(qRgb(0, 255, 255), canvas.pixel(10, 20));
}

// Separates "no source" from "source that could not be read": only an empty PixmapSource makes
// isNull() true. A missing or malformed SVG has an invalid size, meaning a negative dimension, yet
// height() still reports 0.
TEST_F(ImageStoreTest, UnreadableSourcesDrawNothing) {
    Paintable missingBitmap(PixmapSource(path("none.png")), Paintable::STRETCH, 1.0);
    EXPECT_FALSE(missingBitmap.isNull());
    EXPECT_EQ(0, missingBitmap.width());
    Paintable missingSvg(PixmapSource(path("none.svg")), Paintable::STRETCH, 1.0);
    EXPECT_FALSE(missingSvg.isNull());
    EXPECT_FALSE(missingSvg.size().isValid());
    EXPECT_EQ(0, missingSvg.height());
    PixmapSource brokenSvg;
    brokenSvg.setSVG("<svg");
    Paintable broken(brokenSvg, Paintable::TILE, 1.0);
    EXPECT_FALSE(broken.size().isValid());
    Paintable empty(PixmapSource(), Paintable::FIXED, 1.0);
    EXPECT_TRUE(empty.isNull());
    // The source rectangle is passed explicitly and is not empty, so it is the missing image data
    // that keeps the canvas clear.
    for (Paintable* pPaintable : {&missingBitmap, &missingSvg, &broken, &empty}) {
        const QImage canvas = paint(QSize(50, 50),
                [&](QPainter* pPainter) { pPaintable->draw(QRectF(0, 0, 50, 50), pPainter, QRectF(0, 0, 5, 5)); });
        EXPECT_TRUE(paintedRect(canvas).isNull());
    }
}

TEST_F(ImageStoreTest, PaintablesAreSharedWhileHeldAndMadeAgainAfterwards) {
    const QString file = writeFilled(QStringLiteral("knob.png"), 8, 8, Qt::red);
    const PixmapSource source(file);
    EXPECT_TRUE(WPixmapStore::getPaintable(PixmapSource(), Paintable::FIXED, 1.0).isNull());

    PaintablePointer pFirst = WPixmapStore::getPaintable(source, Paintable::FIXED, 1.0);
    ASSERT_TRUE(pFirst);
    // Source, draw mode and scale factor together select the shared object; changing the mode or
    // the factor alone gives another one.
    EXPECT_EQ(pFirst, WPixmapStore::getPaintable(source, Paintable::FIXED, 1.0));
    const PaintablePointer pOtherMode = WPixmapStore::getPaintable(source, Paintable::TILE, 1.0);
    const PaintablePointer pOtherScale = WPixmapStore::getPaintable(source, Paintable::FIXED, 2.0);
    EXPECT_NE(pFirst, pOtherMode);
    EXPECT_NE(pFirst, pOtherScale);
    EXPECT_EQ(QSize(16, 16), pOtherScale->size());

    // The store holds it weakly: released, it goes, and the next request
    // reads the file again.
    const QWeakPointer<Paintable> pWatch = pFirst;
    pFirst.reset();
    // Only this test held the object, so it must be gone now. The other two paintables made from
    // the file do not keep it alive.
    EXPECT_TRUE(pWatch.isNull());
    writeFilled(QStringLiteral("knob.png"), 4, 4, Qt::green);
    const PaintablePointer pAgain = WPixmapStore::getPaintable(source, Paintable::FIXED, 1.0);
    // The file was overwritten with a 4 x 4 image in between; a size of 8 x 8 would mean that old
    // pixels were reused.
    EXPECT_EQ(QSize(4, 4), pAgain->size());

    // A new loader makes new paintables; held ones keep their pixels.
    setLoaders(invertingLoader());
    const PaintablePointer pInverted = WPixmapStore::getPaintable(source, Paintable::FIXED, 1.0);
    // pAgain is still held and the request is the same, so different pointers show that setting a
    // loader makes the store forget its entries.
    EXPECT_NE(pAgain, pInverted);
    // Both are painted side by side: the old one covers columns 0 to 3, the new one columns 4 to
    // 7. The samples at x = 1 and x = 5 therefore show green and its inverse.
    const QImage canvas = paint(QSize(8, 4), [&](QPainter* pPainter) {
        pAgain->draw(0, 0, pPainter);
        pInverted->draw(4, 0, pPainter);
    });
    EXPECT_EQ(qRgb(0, 255, 0), canvas.pixel(1, 1));
    EXPECT_EQ(qRgb(255, 0, 255), canvas.pixel(5, 1));
}

// Requests at changing scale factors each find the paintable of their own
// factor; factors that print alike in six digits share one.
TEST_F(ImageStoreTest, PaintablesAreKeptApartByScaleFactor) {
    const PixmapSource source(writeFilled(QStringLiteral("dot.png"), 4, 4, Qt::red));
    const double factors[] = {1.0, 2.0, 1.5, 1.5000001, 1.0, 2.0, -0.0, 0.0};
    // Holding every result keeps the objects alive. Otherwise a released paintable's address could
    // be reused, and comparing pointers would prove nothing.
    std::vector<PaintablePointer> held;
    for (const double factor : factors) {
        held.push_back(WPixmapStore::getPaintable(source, Paintable::FIXED, factor));
        ASSERT_TRUE(held.back());
    }
    EXPECT_NE(held[0], held[1]);
    EXPECT_NE(held[0], held[2]);
    // 1.5 and 1.5000001 both print as "1.5" in six digits, so they share an entry.
    EXPECT_EQ(held[2], held[3]);
    EXPECT_EQ(held[0], held[4]);
    EXPECT_EQ(held[1], held[5]);
    // -0 and 0 are one key exactly when they print alike.
    EXPECT_EQ(QString::number(-0.0, 'g', 6) == QString::number(0.0, 'g', 6),
            held[6] == held[7]);
    EXPECT_EQ(QSize(8, 8), held[5]->size());
}

TEST_F(ImageStoreTest, ImagesAreSharedWhileHeld) {
    const QString file = writeFilled(QStringLiteral("disc.png"), 6, 6, Qt::red);
    const PixmapSource source(file);
    EXPECT_FALSE(WImageStore::getImage(PixmapSource(), 1.0));

    std::shared_ptr<QImage> pFirst = WImageStore::getImage(source, 1.0);
    ASSERT_TRUE(pFirst);
    // Asking by path and asking by source reach the same shared image.
    EXPECT_EQ(pFirst, WImageStore::getImageByPath(file, 1.0));
    const std::shared_ptr<QImage> pDouble = WImageStore::getImage(source, 2.0);
    ASSERT_TRUE(pDouble);
    EXPECT_EQ(QSize(12, 12), pDouble->size());

    // A new loader leaves held images as they are.
    setLoaders(invertingLoader());
    // Unlike the paintables, a held image is still handed out after the loader changes, with its
    // old colours. The new loader takes effect only once the last holder has let go.
    EXPECT_EQ(pFirst, WImageStore::getImage(source, 1.0));
    EXPECT_EQ(qRgb(255, 0, 0), pFirst->pixel(0, 0));

    // Released, it is read again through the new loader.
    const std::weak_ptr<QImage> pWatch = pFirst;
    pFirst.reset();
    EXPECT_TRUE(pWatch.expired());
    const std::shared_ptr<QImage> pAgain = WImageStore::getImage(source, 1.0);
    ASSERT_TRUE(pAgain);
    EXPECT_EQ(qRgb(0, 255, 255), pAgain->pixel(0, 0));
}

TEST_F(ImageStoreTest, UnreadableImagesAreWarnedAndNotCached) {
    MessageCapture capture;
    const PixmapSource missing(path("none.png"));
    EXPECT_FALSE(WImageStore::getImage(missing, 1.0));
    EXPECT_EQ(1, capture.count(QStringLiteral("WImageStore couldn't load:")));
    EXPECT_TRUE(capture.messages().last().endsWith(QStringLiteral("false")));

    // Creates the file under the name that just failed. The same source must now load, so a
    // failure is not remembered.
    writeFilled(QStringLiteral("none.png"), 3, 3, Qt::blue);
    const std::shared_ptr<QImage> pNow = WImageStore::getImage(missing, 1.0);
    ASSERT_TRUE(pNow);
    EXPECT_EQ(QSize(3, 3), pNow->size());

    PixmapSource brokenSvg;
    brokenSvg.setSVG("<svg");
    // Malformed SVG data and a missing SVG file both give a null pointer, not an empty image.
    EXPECT_FALSE(WImageStore::getImage(brokenSvg, 1.0));
    EXPECT_FALSE(WImageStore::getImage(PixmapSource(path("none.svg")), 1.0));
}

TEST_F(ImageStoreTest, SvgImagesAreRenderedAtScaleWithoutScheme) {
    // The inverting loader is active, yet the SVG image stays red. This differs from bitmaps in
    // the image store and from stretched SVG paintables, which are inverted.
    setLoaders(invertingLoader());
    PixmapSource source;
    source.setSVG(kRedSvg);
    // The uncached image belongs to the caller, so a unique pointer takes it over.
    const std::unique_ptr<QImage> pImage(WImageStore::getImageNoCache(source, 1.5));
    ASSERT_TRUE(pImage);
    EXPECT_EQ(QSize(15, 30), pImage->size());
    EXPECT_EQ(QImage::Format_ARGB32, pImage->format());
    EXPECT_EQ(qRgb(255, 0, 0), pImage->pixel(7, 15));
    const std::shared_ptr<QImage> pCached =
            WImageStore::getImage(PixmapSource(writeSvg(QStringLiteral("red.svg"))), 2.0);
    ASSERT_TRUE(pCached);
    EXPECT_EQ(QSize(20, 40), pCached->size());
}

TEST_F(ImageStoreTest, SkinColoursFollowTheLoader) {
    // Under the plain loader a colour passes through unchanged. Inverted, (12, 34, 56) becomes
    // (255 - 12, 255 - 34, 255 - 56) = (243, 221, 199).
    EXPECT_EQ(QColor(12, 34, 56).rgba(), WSkinColor::getCorrectColor(QColor(12, 34, 56)).rgba());
    setLoaders(invertingLoader());
    EXPECT_EQ(QColor(243, 221, 199).rgba(),
            WSkinColor::getCorrectColor(QColor(12, 34, 56)).rgba());
}

} // namespace
