/*
 * Checks the colouring and loading of skin images, from the XML of a scheme to the final pixels.
 * ColorSchemeParser turns filter elements into a chain of ImgSource objects, which corrects single
 * colours or whole images in place. ImgLoader finds the file variant for a scale factor and brings
 * it to the wanted size. For a whole skin, setupLegacyColorSchemes() chooses a scheme by the
 * configured name and installs its loader in the pixmap, image and skin colour stores. These
 * stores are static and outlive a test, so the fixture for them has to reset them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <vector>

#include "preferences/usersettings.h"
#include "skin/legacy/colorschemeparser.h"
#include "skin/imgcolor.h"
#include "skin/imgloader.h"
#include "test/unit/messagecapture.h"
#include "skin/wimagestore.h"
#include "widget/wpixmapstore.h"
#include "skin/wskincolor.h"

namespace {

// The chain of the filter elements in the text (the children of a
// "Filters" element).
std::unique_ptr<ImgSource> chainOf(const QString& filters) {
    QDomDocument document;
    // The wrapper gives the text the single root that XML needs, so the filters may be several
    // elements or none. EXPECT is used because ASSERT returns without a value, which does not
    // compile in a function that returns one.
    EXPECT_TRUE(document.setContent(QStringLiteral("<Filters>%1</Filters>").arg(filters)))
            << filters.toStdString();
    return ColorSchemeParser::parseFilters(document.documentElement());
}

// Sets its flag when it goes.
class WatchedSource : public ImgSource {
  public:
    // The flag has to outlive this object, since the destructor writes through the pointer.
    explicit WatchedSource(bool* pDestroyed)
            : m_pDestroyed(pDestroyed) {
    }
    ~WatchedSource() override {
        *m_pDestroyed = true;
    }
    // Gives a new null image that the caller has to delete.
    QImage* getImage(const QString&, double) override {
        return new QImage();
    }

  private:
    bool* const m_pDestroyed;
};

// One correction: the filter elements as text, a colour that goes in and the colour expected out.
// The colours may be written as RGB or HSV, since they are compared by their packed values.
struct ColorCase {
    const char* filters;
    QColor in;
    QColor out;
};

void expectCorrections(const std::vector<ColorCase>& cases) {
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(c.filters);
        const std::unique_ptr<ImgSource> pChain = chainOf(QLatin1String(c.filters));
        // This tells that the chain holds a filter, not that a colour changes: "<add/>" passes
        // here and still leaves (1, 2, 3) as it is.
        EXPECT_TRUE(pChain->willCorrectColors());
        const QColor out = pChain->getCorrectColor(c.in);
        EXPECT_TRUE(out.isValid());
        // Comparing rgba() is needed because QColor's own comparison also looks at the colour
        // model, so an HSV and an RGB object for the same colour would differ.
        EXPECT_EQ(c.out.rgba(), out.rgba()) << out.name(QColor::HexArgb).toStdString();
    }
}

// The filter listed first works first. Black inverted to 255 and then raised by 10 stays at the
// limit of 255, but raised to 10 and then inverted it becomes 245. Sums stay within 0 to 255: 250
// + 40 gives 255, and 10 - 20 gives 0. Alpha passes through unchanged, as the 77 shows.
TEST(ImgFilterTest, ChainsCorrectColoursInListOrder) {
    // Hue goes round the circle instead of stopping at a limit, so 90 x -1 = -90 becomes 270. A
    // colour outside the bounds of hsvtweak is left alone: pure red has value 255, above a VMax of
    // 200. The scalewhite filter changes white and greys but not pure red, and it cuts fractions
    // off: 255 x 0.5 = 127.5 gives 127.
    expectCorrections({
            {"<add><Amount>40</Amount></add>", QColor(250, 10, 100), QColor(255, 50, 140)},
            {"<add><Amount>-20</Amount></add>", QColor(10, 30, 255), QColor(0, 10, 235)},
            {"<invert/><add><Amount>10</Amount></add>", QColor(0, 0, 0), QColor(255, 255, 255)},
            {"<add><Amount>10</Amount></add><invert/>", QColor(0, 0, 0), QColor(245, 245, 245)},
            // Element names match in any letter case.
            {"<Invert/>", QColor(10, 20, 30, 77), QColor(245, 235, 225, 77)},
            {"<HueInv/>", QColor(10, 20, 30, 77), QColor(245, 235, 225, 77)},
            // A missing amount adds nothing.
            {"<add/>", QColor(1, 2, 3), QColor(1, 2, 3)},
            // Greys have hue -1, below the default minimum.
            {"<hsvtweak><HConst>180</HConst></hsvtweak>", QColor(128, 128, 128),
                    QColor(128, 128, 128)},
            {"<hsvtweak><HConst>180</HConst></hsvtweak>", QColor(255, 0, 0),
                    QColor(0, 255, 255)},
            // Outside the value bounds: unchanged.
            {"<hsvtweak><HConst>180</HConst><VMax>200</VMax></hsvtweak>", QColor(255, 0, 0),
                    QColor(255, 0, 0)},
            {"<hsvtweak><SFact>0.5</SFact><VConst>-55</VConst></hsvtweak>",
                    QColor::fromHsv(120, 200, 255), QColor::fromHsv(120, 100, 200)},
            {"<hsvtweak><HFact>-1</HFact></hsvtweak>", QColor::fromHsv(90, 255, 255),
                    QColor::fromHsv(270, 255, 255)},
            // 2147483647 mod 360 is 127.
            {"<hsvtweak><HConst>2147483647</HConst></hsvtweak>", QColor::fromHsv(0, 255, 255),
                    QColor::fromHsv(127, 255, 255)},
            {"<scalewhite><Amount>0.5</Amount></scalewhite>", QColor(255, 255, 255),
                    QColor(127, 127, 127)},
            {"<scalewhite><Amount>0.5</Amount></scalewhite>", QColor(255, 0, 0),
                    QColor(255, 0, 0)},
            // Without an amount every colour of low saturation turns black.
            {"<scalewhite/>", QColor(200, 200, 200), QColor(0, 0, 0)},
    });
}

// Parameters far out of range still give valid colours, with each
// component at its limit, instead of overflowing.
TEST(ImgFilterTest, ExtremeParametersGiveColoursAtTheLimits) {
    // Saturation and value stop at 0 and 255, while hue wraps. The sum 90 + 2147483647 does not
    // fit a 32-bit int; if it wrapped round there, the hue would come out as 321 instead of 217.
    expectCorrections({
            {"<add><Amount>2147483647</Amount></add>", QColor(1, 2, 3), QColor(255, 255, 255)},
            // (90 + 2147483647) mod 360 is 217.
            {"<hsvtweak><HConst>2147483647</HConst></hsvtweak>", QColor::fromHsv(90, 255, 255),
                    QColor::fromHsv(217, 255, 255)},
            {"<hsvtweak><VFact>1e30</VFact></hsvtweak>", QColor::fromHsv(60, 255, 100),
                    QColor::fromHsv(60, 255, 255)},
            {"<hsvtweak><SFact>-1e30</SFact></hsvtweak>", QColor::fromHsv(60, 255, 100),
                    QColor::fromHsv(60, 0, 100)},
            {"<scalewhite><Amount>1e30</Amount></scalewhite>", QColor(100, 100, 100),
                    QColor(255, 255, 255)},
            {"<scalewhite><Amount>-2</Amount></scalewhite>", QColor(100, 100, 100),
                    QColor(0, 0, 0)},
    });
}

TEST(ImgFilterTest, UnknownFiltersAndCommentsAreSkippedWithAWarning) {
    // The capture has to exist before the chain is built, because the warnings come during
    // parsing.
    MessageCapture capture;
    const std::unique_ptr<ImgSource> pChain =
            chainOf(QStringLiteral("<!-- dark --><Blur/><invert/>"));
    // XML comments are child nodes named "#comment", so they reach the name lookup like elements
    // do. "Blur" is reported as "blur" because names are put in lower case before they are
    // matched.
    EXPECT_EQ(1, capture.count(QStringLiteral("Unknown image filter: \"#comment\"")));
    EXPECT_EQ(1, capture.count(QStringLiteral("Unknown image filter: \"blur\"")));
    // The invert after the two skipped nodes still works: 255 - 10 = 245.
    EXPECT_EQ(QColor(245, 245, 245).rgba(), pChain->getCorrectColor(QColor(10, 10, 10)).rgba());

    // An empty list still gives a usable source instead of null; it returns colours unchanged and
    // reports that it corrects nothing.
    const std::unique_ptr<ImgSource> pPlain = chainOf(QString());
    EXPECT_FALSE(pPlain->willCorrectColors());
    EXPECT_EQ(QColor(10, 10, 10).rgba(), pPlain->getCorrectColor(QColor(10, 10, 10)).rgba());
}

TEST(ImgFilterTest, FilterChainsOwnTheirSources) {
    bool destroyed = false;
    {
        // The inner source corrects before the outer one: 0 + 1 = 1, then 255 - 1 = 254.
        ImgInvert outer(std::make_unique<ImgAdd>(std::make_unique<WatchedSource>(&destroyed), 1));
        EXPECT_EQ(QColor(254, 254, 254).rgba(), outer.getCorrectColor(QColor(0, 0, 0)).rgba());
        // The flag has to be false here, so that the later true can come only from the end of the
        // block. There the outer filter deletes the inner one, which in turn deletes the watched
        // source.
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
}

TEST(ImgFilterTest, ImagePixelsOfTheRgbFormatsAreCorrected) {
    const std::unique_ptr<ImgSource> pChain = chainOf(QStringLiteral("<invert/>"));
    for (const QImage::Format format :
            {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied}) {
        SCOPED_TRACE(format);
        QImage image(3, 2, format);
        // Inverting turns 0x10, 0x20 and 0x30 into 0xef, 0xdf and 0xcf and keeps alpha. The pixels
        // are opaque, so premultiplied values equal plain ones and one expectation fits the three
        // formats.
        image.fill(0xff102030);
        image.setPixel(2, 1, 0xff000000);
        pChain->correctImageColors(&image);
        EXPECT_EQ(format, image.format());
        EXPECT_EQ(0xffefdfcfu, image.pixel(0, 0));
        EXPECT_EQ(0xffefdfcfu, image.pixel(1, 1));
        EXPECT_EQ(0xffffffffu, image.pixel(2, 1));
    }

    // Runs of one colour and colours coming back after others.
    QImage runs(6, 2, QImage::Format_RGB32);
    // The first colour comes twice in a row and again after black, which covers both reusing the
    // last result and finding an older one. The index (x + y) % 6 shifts the second row by one
    // pixel.
    const QRgb pattern[] = {0xff102030, 0xff102030, 0xff000000, 0xff102030, 0xffffffff,
            0xffffffff};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 6; ++x) {
            runs.setPixel(x, y, pattern[(x + y) % 6]);
        }
    }
    pChain->correctImageColors(&runs);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 6; ++x) {
            // The XOR flips the three colour bytes, which equals 255 minus each, and leaves the
            // alpha byte alone.
            EXPECT_EQ(pattern[(x + y) % 6] ^ 0x00ffffffu, runs.pixel(x, y)) << x << "," << y;
        }
    }

    // Premultiplied pixels are filtered as stored, not unpremultiplied first.
    QImage premultiplied(1, 1, QImage::Format_ARGB32_Premultiplied);
    premultiplied.fill(Qt::transparent);
    // Stored black with alpha 128 becomes 255 in each colour byte. Unpremultiplying first and
    // premultiplying again would give 128 instead.
    reinterpret_cast<QRgb*>(premultiplied.scanLine(0))[0] = qRgba(0, 0, 0, 128);
    pChain->correctImageColors(&premultiplied);
    EXPECT_EQ(qRgba(255, 255, 255, 128), reinterpret_cast<QRgb*>(premultiplied.scanLine(0))[0]);

    MessageCapture capture;
    QImage indexed(2, 2, QImage::Format_Indexed8);
    // The pixels of this format are indexes into a colour table, not colours, so the image stays
    // as it was and a warning is given. The 3 in the message is the number of Format_Indexed8.
    indexed.setColorTable({qRgb(1, 2, 3)});
    indexed.fill(0);
    pChain->correctImageColors(&indexed);
    EXPECT_EQ(qRgb(1, 2, 3), indexed.pixel(0, 0));
    EXPECT_EQ(1, capture.count(QStringLiteral(
                         "ImgColorProcessor aborting on unsupported color format: 3")));

    // A null image and a null pointer are both accepted without a message, so the count below is
    // still the one warning from the indexed image.
    QImage null;
    pChain->correctImageColors(&null);
    pChain->correctImageColors(nullptr);
    EXPECT_EQ(1, capture.messages().size());
}

// A processor remembers its corrections across images: every image it
// corrects later, with colours seen before, in other orders or meeting in
// one table slot, gets the same pixels as a correction of each pixel alone;
// another chain (another scheme) keeps corrections of its own.
TEST(ImgFilterTest, CorrectionsAreTheSameForEveryImageOfAChain) {
    const std::unique_ptr<ImgSource> pAdd10 =
            chainOf(QStringLiteral("<add><Amount>10</Amount></add>"));
    const std::unique_ptr<ImgSource> pAdd20 =
            chainOf(QStringLiteral("<add><Amount>20</Amount></add>"));
    // Many distinct colours, more than a table has slots, so that some meet.
    QImage first(128, 64, QImage::Format_ARGB32);
    QImage second(128, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            // Column and row are stored in red and green, so the 128 x 64 = 8192 pixels of an
            // image have distinct colours.
            first.setPixel(x, y, qRgba(x, y, (x * y) % 200, 255 - y));
            // In row 0 blue is 0, so this image repeats the colours of the first in reverse order.
            // Further down, red meets other blue values, which brings in new colours.
            second.setPixel(x, y, qRgba(127 - x, y, (x * y) % 200, 255 - y));
        }
    }
    // Works out the result pixel by pixel with plain sums and no memory of earlier colours, so it
    // can serve as the reference for the remembered corrections.
    const auto expected = [](const QImage& image, int amount) {
        QImage result = image;
        for (int y = 0; y < result.height(); ++y) {
            for (int x = 0; x < result.width(); ++x) {
                const QRgb pixel = result.pixel(x, y);
                result.setPixel(x, y,
                        qRgba(std::min(255, qRed(pixel) + amount),
                                std::min(255, qGreen(pixel) + amount),
                                std::min(255, qBlue(pixel) + amount),
                                qAlpha(pixel)));
            }
        }
        return result;
    };
    // The second round meets tables that the first has filled. Taking the two chains in turn on
    // the same image would show a table shared between them: a red of 5 has to give 15 in one and
    // 25 in the other.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (const QImage* pImage : {&first, &second}) {
            // The correction works in place, so it gets a copy. QImage shares its data until one
            // side writes, which keeps the source intact for the reference and the next chain.
            QImage by10 = *pImage;
            pAdd10->correctImageColors(&by10);
            EXPECT_EQ(expected(*pImage, 10), by10);
            QImage by20 = *pImage;
            pAdd20->correctImageColors(&by20);
            EXPECT_EQ(expected(*pImage, 20), by20);
        }
    }
}

// Image files of one colour per variant in a temporary folder.
class ImgLoaderTest : public testing::Test {
  protected:
    QString path(const QString& name) const {
        return m_dir.filePath(name);
    }
    // A failed ASSERT returns from this helper and marks the test as failed, but the calling test
    // runs on.
    void write(const QString& name, int width, int height, QColor color) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(path(name), "PNG"));
    }
    // A PNG whose header reads and whose pixels are missing.
    void writeTruncated(const QString& name, int width, int height) {
        QImage image(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Varied colours keep the compressed pixel data large, so that cutting the file in
                // half takes pixels away and leaves the header at the start whole.
                image.setPixel(x, y, qRgb(x * 7919 % 256, y * 104729 % 256, (x ^ y) % 256));
            }
        }
        ASSERT_TRUE(image.save(path(name), "PNG"));
        QFile file(path(name));
        // Opening with WriteOnly would empty the file, and the size halved below would then be 0.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(file.size() / 2));
    }

    // Each test gets a fixture of its own and so a new folder, which is removed with it.
    QTemporaryDir m_dir;
};

TEST_F(ImgLoaderTest, VariantNames) {
    struct Case {
        const char* name;
        const char* variant;
    };
    for (const Case c : {Case{"/skins/knob.png", "/skins/knob@2x.png"},
                 Case{"knob.png", "./knob@2x.png"},
                 Case{"/skins/knob.big.png", "/skins/knob@2x.big.png"},
                 Case{"skin:img/knob.png", "skin:img/knob@2x.png"},
                 Case{"skin:knob.png", "skin:knob@2x.png"}, Case{"/knob", "/knob@2x."}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QLatin1String(c.variant),
                ImgLoader::variantFileName(QLatin1String(c.name), QStringLiteral("@2x")));
    }
}

// The result has the base size times the scale factor, whichever file the pixels come from. The
// variant with the next whole factor at or above the scale is tried first, and then the base image
// comes before the other variant: at 2.0 with base and 3x present, the 10 x 6 base is doubled
// instead of the 30 x 18 file being reduced.
TEST_F(ImgLoaderTest, ScaleFactorChoosesTheVariant) {
    struct Case {
        bool base;
        bool double2x;
        bool triple3x;
        double scale;
        QSize size;
        QColor color;
    };
    const QColor red(Qt::red);
    const QColor green(Qt::green);
    const QColor blue(Qt::blue);
    // Without a base image the 2x file comes before the 3x one, and either is reduced by its own
    // factor: 20 / 2 = 10 and 30 / 3 = 10. Halves are rounded up in both directions: 12.5 gives
    // 13, and 6 x 1.25 = 7.5 gives 8.
    const Case cases[] = {
            {true, true, true, 1.0, QSize(10, 6), red},
            {true, true, true, 2.0, QSize(20, 12), green},
            {true, true, true, 3.0, QSize(30, 18), blue},
            // 20 x 0.75 and 12 x 0.75
            {true, true, true, 1.5, QSize(15, 9), green},
            // 30 x 2.5 / 3 = 25 and 18 x 2.5 / 3 = 15
            {true, true, true, 2.5, QSize(25, 15), blue},
            {true, false, false, 2.0, QSize(20, 12), red},
            {true, false, true, 2.0, QSize(20, 12), red},
            {false, true, false, 1.0, QSize(10, 6), green},
            {false, false, true, 1.0, QSize(10, 6), blue},
            {false, true, true, 1.0, QSize(10, 6), green},
            // 10 x 1.25 = 12.5 rounds to 13
            {true, false, false, 1.25, QSize(13, 8), red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << c.double2x << c.triple3x << " " << c.scale);
        // A variant left over from the case before would be found by the loader, so the folder is
        // emptied and made again under the same path.
        QDir(m_dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_dir.path()));
        if (c.base) {
            write(QStringLiteral("knob.png"), 10, 6, red);
        }
        if (c.double2x) {
            write(QStringLiteral("knob@2x.png"), 20, 12, green);
        }
        if (c.triple3x) {
            write(QStringLiteral("knob@3x.png"), 30, 18, blue);
        }
        ImgLoader loader;
        // The caller owns the returned image and has to delete it.
        const std::unique_ptr<QImage> pImage(loader.getImage(path("knob.png"), c.scale));
        ASSERT_TRUE(pImage);
        EXPECT_EQ(c.size, pImage->size());
        // The flat colour shows which file was read, which the size alone cannot tell.
        EXPECT_EQ(c.color.rgba(), pImage->pixel(c.size.width() / 2, c.size.height() / 2));
    }
}

TEST_F(ImgLoaderTest, MissingAndBrokenFilesGiveNullImages) {
    ImgLoader loader;
    // A failed load gives a null image behind a valid pointer, so callers have to test isNull()
    // and not the pointer.
    const std::unique_ptr<QImage> pMissing(loader.getImage(path("none.png"), 2.0));
    ASSERT_TRUE(pMissing);
    EXPECT_TRUE(pMissing->isNull());

    // The first readable header wins: its broken pixels are not replaced by
    // the next candidate.
    writeTruncated(QStringLiteral("knob.png"), 100, 60);
    write(QStringLiteral("knob@2x.png"), 200, 120, Qt::green);
    const std::unique_ptr<QImage> pBroken(loader.getImage(path("knob.png"), 1.0));
    ASSERT_TRUE(pBroken);
    EXPECT_TRUE(pBroken->isNull()) << pBroken->width() << "x" << pBroken->height() << " "
                                   << std::hex << pBroken->pixel(0, 0);
}

// A file is read by the format its suffix names, and by its contents when
// the suffix names another format or none.
TEST_F(ImgLoaderTest, FilesReadWhateverTheirSuffixSays) {
    struct Case {
        const char* name;
        const char* format;
    };
    for (const Case c : {Case{"knob.png", "PNG"},
                 Case{"knob.PNG", "PNG"},
                 Case{"knob.bmp", "PNG"},
                 Case{"knob.png", "BMP"},
                 Case{"knob.unknown", "PNG"},
                 Case{"knob", "BMP"}}) {
        SCOPED_TRACE(testing::Message() << c.name << " holding " << c.format);
        QImage image(10, 6, QImage::Format_ARGB32);
        image.fill(Qt::red);
        // The name knob.png comes up twice, and where the file system ignores letter case knob.PNG
        // is the same file, so an earlier file is removed first.
        QFile::remove(path(c.name));
        // Naming the format keeps save() from choosing it by the suffix, which is how contents and
        // suffix come to disagree.
        ASSERT_TRUE(image.save(path(c.name), c.format));
        ImgLoader loader;
        const std::unique_ptr<QImage> pImage(loader.getImage(path(c.name), 1.0));
        ASSERT_TRUE(pImage);
        EXPECT_EQ(QSize(10, 6), pImage->size());
        EXPECT_EQ(QColor(Qt::red).rgba(), pImage->pixel(5, 3));
    }
}

TEST_F(ImgLoaderTest, SkinPathsFindTheirVariants) {
    ASSERT_TRUE(QDir().mkpath(path("img")));
    // One name has a folder after the "skin:" prefix and the other follows it directly; their
    // variant names are built in different ways.
    for (const char* name : {"img/knob", "knob"}) {
        SCOPED_TRACE(name);
        write(QStringLiteral("%1.png").arg(QLatin1String(name)), 10, 6, Qt::red);
        write(QStringLiteral("%1@2x.png").arg(QLatin1String(name)), 20, 12, Qt::green);
        QDir::setSearchPaths(QStringLiteral("skin"), {m_dir.path()});
        ImgLoader loader;
        const std::unique_ptr<QImage> pImage(
                loader.getImage(QStringLiteral("skin:%1.png").arg(QLatin1String(name)), 2.0));
        // Search paths belong to the whole process. They are cleared before the ASSERT, which
        // could leave the test early and keep them set.
        QDir::setSearchPaths(QStringLiteral("skin"), {});
        ASSERT_TRUE(pImage);
        EXPECT_EQ(QSize(20, 12), pImage->size());
        // The base image doubled would have the same size, but it would be red.
        EXPECT_EQ(QColor(Qt::green).rgba(), pImage->pixel(0, 0));
    }
}

// Each test leaves the stores with plain loaders, as the program starts.
class ColorSchemeParserTest : public testing::Test {
  protected:
    // Members are built in the order of their declaration, so m_dir has to stay above m_pConfig,
    // whose file path comes from it.
    ColorSchemeParserTest()
            : m_pConfig(new UserSettings(m_dir.filePath(QStringLiteral("settings.cfg")))) {
    }
    // Without this reset a scheme installed by one test would go on correcting colours in the
    // tests that run after it. The three stores share the one loader.
    ~ColorSchemeParserTest() override {
        const QSharedPointer<ImgSource> pPlain(new ImgLoader());
        WPixmapStore::setLoader(pPlain);
        WImageStore::setLoader(pPlain);
        WSkinColor::setLoader(pPlain);
    }

    // Installs the schemes of the skin root in the text with the setting;
    // returns the style that it left.
    QString setup(const QString& skin, const QString& scheme) {
        // The setting has to be in place before the schemes are set up, as it decides which one is
        // taken.
        m_pConfig->set(ConfigKey(QStringLiteral("[Config]"), QStringLiteral("Scheme")),
                ConfigValue(scheme));
        QDomDocument document;
        EXPECT_TRUE(document.setContent(skin));
        // This marker tells a style that was not written from one that was set to an empty text.
        QString style = QStringLiteral("untouched");
        ColorSchemeParser::setupLegacyColorSchemes(document.documentElement(), m_pConfig, &style);
        return style;
    }

    QTemporaryDir m_dir;
    UserSettingsPointer m_pConfig;
};

TEST_F(ColorSchemeParserTest, TheConfiguredSchemeRecoloursEveryStore) {
    const QString skin = QStringLiteral(
            "<skin><Schemes>"
            "<Scheme><Name>Dark</Name><Filters><invert/></Filters>"
            "<Style>QGroupBox { color: red; }</Style></Scheme>"
            "<Scheme><Name>Warm</Name><Filters><add><Amount>10</Amount></add></Filters></Scheme>"
            "<Scheme><Name>Plain</Name></Scheme>"
            "</Schemes></skin>");
    struct Case {
        const char* setting;
        QColor black;
        bool corrects;
        const char* style;
    };
    // An empty setting takes the first scheme, Dark. Warm has filters but no style, so black
    // becomes 10 and the style is emptied. Plain has no filters, so its loader corrects nothing.
    // Names are matched with their letter case: "dark" finds no scheme and leaves the style alone.
    // In the style text, QGroupBox is replaced by WWidgetGroup.
    for (const Case& c : {Case{"", QColor(255, 255, 255), true, "WWidgetGroup { color: red; }"},
                 Case{"Warm", QColor(10, 10, 10), true, ""},
                 Case{"Plain", QColor(0, 0, 0), false, ""},
                 Case{"dark", QColor(0, 0, 0), false, "untouched"}}) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(QLatin1String(c.style), setup(skin, QLatin1String(c.setting)));
        EXPECT_EQ(c.black.rgba(), WSkinColor::getCorrectColor(Qt::black).rgba());
        EXPECT_EQ(c.corrects, WPixmapStore::willCorrectColors());
    }
}

TEST_F(ColorSchemeParserTest, SkinsWithoutSchemesGetPlainLoaders) {
    // Installs a scheme that inverts first, so that the checks in the loop show it being replaced
    // and not merely absent.
    setup(QStringLiteral("<skin><Schemes><Scheme><Name>Dark</Name><Filters><invert/>"
                         "</Filters></Scheme></Schemes></skin>"),
            QString());
    ASSERT_TRUE(WPixmapStore::willCorrectColors());
    struct Case {
        const char* skin;
        const char* style;
    };
    // An empty "Schemes" has a null first scheme, whose style is empty.
    for (const Case c : {Case{"<skin/>", "untouched"}, Case{"<skin><Schemes/></skin>", ""}}) {
        SCOPED_TRACE(c.skin);
        EXPECT_EQ(QLatin1String(c.style), setup(QLatin1String(c.skin), QString()));
        EXPECT_FALSE(WPixmapStore::willCorrectColors());
        EXPECT_EQ(QColor(Qt::black).rgba(), WSkinColor::getCorrectColor(Qt::black).rgba());
    }
}

} // namespace
