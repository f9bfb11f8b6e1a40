/*
 * Renders the background layer alone and compares whole images with what the skin asked for: a
 * plain colour, a pixmap taken as it is, a scaled pixmap, and a pixmap kept between frames. The
 * pixmaps are written to the test data directory and named in the skin node given to start().
 * expectPixels() does the comparing and leaves out the middle columns, where the renderer draws
 * its play marker.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "test/unit/screenshot.h"
#include "test/unit/waveformlayerfixture.h"
#include "waveform/renderers/waveformrenderbackground.h"

namespace {

class WaveformRenderBackgroundTest : public WaveformLayerFixture {
  protected:
    WaveformRenderBackgroundTest() {
        m_renderer.addRenderer<WaveformRenderBackground>();
    }

    // Left half red, right half blue.
    QString writeHalves(const QString& name, int width, int height, const QColor& right) {
        // An odd width gives the extra column to the right half: 5 pixels are split into 2 and 3.
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::red);
        QPainter painter(&image);
        painter.fillRect(width / 2, 0, width - width / 2, height, right);
        painter.end();
        // Writing the same name again overwrites the file, which the test of repeated reading
        // relies on.
        const QString path = testDataDir().filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Every pixel of the image but the play marker in the middle.
    template<typename Expected>
    static void expectPixels(const QImage& image, Expected expected) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Skips three columns, 199 to 201 in an image 400 wide. A cropped copy loses its
                // own middle columns as well.
                if (std::abs(x - image.width() / 2) <= 1) {
                    continue;
                }
                // Compared as text with alpha, so a failure prints readable colours. The assertion
                // leaves this helper at the first wrong pixel, without ending the calling test.
                ASSERT_EQ(expected(x, y).name(QColor::HexArgb).toStdString(),
                        image.pixelColor(x, y).name(QColor::HexArgb).toStdString())
                        << x << "," << y;
            }
        }
    }
};

TEST_F(WaveformRenderBackgroundTest, FilledWithTheBackgroundColour) {
    struct Case {
        const char* name;
        QString skin;
        QColor expected;
    };
    // No file is written at this path, so loading it has to fail and the BgColor is used instead.
    const QString missing = testDataDir().filePath(QStringLiteral("missing.png"));
    for (const Case& c : {Case{"BgColor", QStringLiteral("<BgColor>#336699</BgColor>"),
                                  QColor(0x33, 0x66, 0x99)},
                 // Transparent: the widget shows what was under it.
                 Case{"no BgColor", QString(), kCanvas},
                 Case{"BgPixmap that cannot be loaded",
                         QStringLiteral("<BgColor>#336699</BgColor><BgPixmap>%1</BgPixmap>")
                                 .arg(missing),
                         QColor(0x33, 0x66, 0x99)}}) {
        SCOPED_TRACE(c.name);
        // Also gives the renderer its track back, which the previous round took away.
        ASSERT_TRUE(start(c.skin));
        expectPixels(render(), [&c](int, int) { return c.expected; });
        // Without a track only the background is drawn, and it is the same.
        m_renderer.setTrack(TrackPointer());
        expectPixels(render(), [&c](int, int) { return c.expected; });
    }
}

TEST_F(WaveformRenderBackgroundTest, PixmapOfTheWidgetSizeIsTakenAsItIs) {
    // A one-pixel checker pattern shows any scaling at once.
    QImage checker(kWidth, kHeight, QImage::Format_RGB32);
    // Even sums of x and y are dark blue, odd ones yellow: (0, 0) is blue and (1, 0) yellow.
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            checker.setPixelColor(x, y, (x + y) % 2 ? QColor(255, 255, 0) : QColor(0, 0, 128));
        }
    }
    const QString path = testDataDir().filePath(QStringLiteral("checker.png"));
    ASSERT_TRUE(checker.save(path));
    ASSERT_TRUE(start(QStringLiteral("<BgColor>#336699</BgColor><BgPixmap>%1</BgPixmap>")
                              .arg(path)));
    // PNG is lossless, so the pixels can be compared exactly.
    expectPixels(render(), [&checker](int x, int y) { return checker.pixelColor(x, y); });
}

TEST_F(WaveformRenderBackgroundTest, PixmapIsScaledToTheWidget) {
    // From 40 by 6 to 400 by 60, a factor of 10 both ways, which puts the seam at pixel 200. The
    // crops below cover 0 to 179 and 220 to 399.
    const QString path = writeHalves(QStringLiteral("halves.png"), 40, 6, Qt::blue);
    ASSERT_TRUE(start(QStringLiteral("<BgPixmap>%1</BgPixmap>").arg(path)));
    const QImage image = render();
    saveScreenshot(image, QStringLiteral("WaveformRenderBackground_Scaled"));
    // Away from the seam, where smooth scaling blends the halves.
    expectPixels(image.copy(0, 0, kWidth / 2 - 20, kHeight),
            [](int, int) { return QColor(Qt::red); });
    expectPixels(image.copy(kWidth / 2 + 20, 0, kWidth / 2 - 20, kHeight),
            [](int, int) { return QColor(Qt::blue); });
}

TEST_F(WaveformRenderBackgroundTest, PixmapIsReadOnceWhileTheSizeStays) {
    const QString path = writeHalves(QStringLiteral("halves.png"), 40, 6, Qt::blue);
    ASSERT_TRUE(start(QStringLiteral("<BgPixmap>%1</BgPixmap>").arg(path)));
    EXPECT_EQ(QColor(Qt::blue), render().pixelColor(kWidth - 1, 0));

    // A changed file is not read again for the next frames...
    writeHalves(QStringLiteral("halves.png"), 40, 6, Qt::green);
    // Still blue although the file is green by now: the pixmap comes from the first frame.
    EXPECT_EQ(QColor(Qt::blue), render().pixelColor(kWidth - 1, 0));
    EXPECT_EQ(QColor(Qt::blue), render().pixelColor(kWidth - 1, 0));

    // ...but for a new size.
    m_renderer.resize(kWidth + 100, kHeight, 1.0f);
    // The skin is not set up again; the new size alone makes the layer read the file, now with a
    // green right half.
    const QImage resized = render();
    EXPECT_EQ(kWidth + 100, resized.width());
    EXPECT_EQ(QColor(Qt::green), resized.pixelColor(kWidth + 99, 0));
    EXPECT_EQ(QColor(Qt::red), resized.pixelColor(0, 0));
}

} // namespace
