/*
 * Checks where the mark range layer shades the span between two controls, horizontally and
 * vertically. Each case names its range in pixels, sampleAt turns these into sample positions for
 * the controls, and render draws the frame. expectShades then walks the time axis and compares
 * every pixel's shade, as shadeOf classifies it, with the expected range. The skin settings go in
 * through start, while positions can change between frames without it.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <memory>

#include "control/controlobject.h"
#include "test/unit/screenshot.h"
#include "test/unit/waveformlayerfixture.h"
#include "waveform/renderers/waveformrendermarkrange.h"

namespace {

const QString kColors = QStringLiteral(
        "<SignalColor>#ffffff</SignalColor><SignalLowColor>#ff0000</SignalLowColor>"
        "<SignalMidColor>#00ff00</SignalMidColor><SignalHighColor>#0000ff</SignalHighColor>"
        "<BgColor>#000000</BgColor><AxesColor>#808080</AxesColor>");

// The deck's loop, shaded green while looping and blue while not.
const QString kLoopRange = QStringLiteral(
        "<MarkRange><StartControl>loop_start_position</StartControl>"
        "<EndControl>loop_end_position</EndControl>"
        "<EnabledControl>loop_enabled</EnabledControl>"
        "<Color>#00ff00</Color><DisabledColor>#0000ff</DisabledColor></MarkRange>");

// None is the bare canvas; the other two tell apart the range's normal colour and its disabled
// colour.
enum class Shade { None, Active, Disabled };

class WaveformRenderMarkRangeTest : public WaveformLayerFixture {
  protected:
    WaveformRenderMarkRangeTest()
            : m_pLayer(m_renderer.addRenderer<WaveformRenderMarkRange>()) {
    }

    // Recognises a shade by how far a channel moves from the canvas. At 30 % opacity, full green
    // over a canvas green of 20 gives about 90, well past the 40 required, while a canvas blue of
    // 20 drops to 14 and stays under its limit.
    static Shade shadeOf(const QColor& pixel) {
        if (isCanvas(pixel)) {
            return Shade::None;
        }
        // 30 % of the range colour over the canvas.
        if (pixel.green() > kCanvas.green() + 40 && pixel.blue() < kCanvas.blue() + 20) {
            return Shade::Active;
        }
        if (pixel.blue() > kCanvas.blue() + 40 && pixel.green() < kCanvas.green() + 20) {
            return Shade::Disabled;
        }
        // Any other colour fails the test without ending it, and then counts as None.
        ADD_FAILURE() << "unexpected colour " << pixel.name().toStdString();
        return Shade::None;
    }

    // The shade of each pixel along the time axis, through the middle of
    // the breadth, apart from the play marker.
    static void expectShades(const QImage& image,
            Qt::Orientation orientation,
            int from,
            int to,
            Shade inside) {
        const int length = orientation == Qt::Horizontal ? image.width() : image.height();
        const int middle = (orientation == Qt::Horizontal ? image.height() : image.width()) / 2;
        for (int i = 0; i < length; ++i) {
            // Skips the play marker, which covers the middle pixel and its neighbours.
            if (std::abs(i - length / 2) <= 1) {
                continue;
            }
            const QColor pixel = orientation == Qt::Horizontal ? image.pixelColor(i, middle)
                                                               : image.pixelColor(middle, i);
            // The ends are truncated from positions a rounding error away
            // from whole pixels: either shade is right there.
            if (std::abs(i - from) <= 1 || std::abs(i - to) <= 1) {
                continue;
            }
            // The range is half open, so equal ends, or an end before the start, expect no shade
            // anywhere.
            const Shade expected = i >= from && i < to ? inside : Shade::None;
            // Stops at the first wrong pixel, so a shifted range does not report hundreds of them.
            // ASSERT leaves only this function; the caller goes on with its next case.
            ASSERT_EQ(static_cast<int>(expected), static_cast<int>(shadeOf(pixel))) << "at " << i;
        }
    }

    static void setLoop(double start, double end, bool enabled) {
        // The in point first: an out point before it is refused.
        ControlObject::set(ConfigKey(kGroup, "loop_end_position"), -1.0);
        // With the end cleared, the new start has no old end to pass. Going from the range -30 to
        // 40 to the range 350 to 450 would otherwise put the start beyond the end for a moment.
        ControlObject::set(ConfigKey(kGroup, "loop_start_position"), start);
        ControlObject::set(ConfigKey(kGroup, "loop_end_position"), end);
        // Switched on only once both ends are in place.
        ControlObject::set(ConfigKey(kGroup, "loop_enabled"), enabled ? 1.0 : 0.0);
    }

    // Used to inspect the sizes of the range images.
    WaveformRenderMarkRange* m_pLayer;
};

TEST_F(WaveformRenderMarkRangeTest, LoopRangeOverTheView) {
    struct Case {
        const char* name;
        int from; // pixels along the time axis
        int to;
        bool enabled;
        int shownFrom;
        int shownTo;
    };
    // The vertical run swaps width and height, so the time axis keeps its length and one table of
    // cases serves both.
    for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        const bool vertical = orientation == Qt::Vertical;
        ASSERT_TRUE(start(kColors + kLoopRange +
                        (vertical ? QStringLiteral("<Orientation>vertical</Orientation>")
                                  : QString()),
                vertical ? kHeight : kWidth,
                vertical ? kWidth : kHeight));
        // The view is 400 pixels long, and shownFrom and shownTo are the range clipped to it: -30
        // to 40 shows as 0 to 40. A range wholly outside is given as 0 to 0, which expects
        // nothing.
        for (const Case& c : {Case{"inside, looping", 50, 120, true, 50, 120},
                     Case{"inside, not looping", 50, 120, false, 50, 120},
                     Case{"from before the view", -30, 40, true, 0, 40},
                     Case{"beyond the view", 350, 450, false, 350, 400},
                     Case{"over the whole view", -10, 410, true, 0, 400},
                     Case{"after the view", 420, 500, true, 0, 0},
                     Case{"before the view", -100, -20, true, 0, 0}}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(vertical ? "vertical" : "horizontal");
            setLoop(sampleAt(c.from), sampleAt(c.to), c.enabled);
            const QImage image = render();
            // Matches the first case alone, so each orientation saves a single picture.
            if (c.from == 50 && c.enabled) {
                saveScreenshot(image,
                        QStringLiteral("WaveformRenderMarkRange_Loop_%1")
                                .arg(vertical ? "vertical" : "horizontal"));
            }
            expectShades(image,
                    orientation,
                    c.shownFrom,
                    c.shownTo,
                    c.enabled ? Shade::Active : Shade::Disabled);
        }
    }
}

TEST_F(WaveformRenderMarkRangeTest, RangesThatAreNotDrawn) {
    // Created before start reads the skin, so the layer can find them. "no_such_control" is
    // deliberately never created.
    ControlObject start1(ConfigKey(kGroup, "test_range_start"));
    ControlObject end1(ConfigKey(kGroup, "test_range_end"));
    struct Case {
        const char* name;
        QString controls;
        double from;
        double to;
        int shownTo;
    };
    const QString both = QStringLiteral(
            "<StartControl>test_range_start</StartControl><EndControl>test_range_end</EndControl>");
    // A shownTo of 0 means nothing is drawn: the check below then runs from 20 to 0, which is
    // empty.
    for (const Case& c : {Case{"drawn", both, 20, 60, 60},
                 Case{"start equals end", both, 60, 60, 0},
                 Case{"start unset", both, -1, 60, 0},
                 Case{"end unset", both, 20, -1, 0},
                 Case{"end before start", both, 60, 20, 0},
                 Case{"no end control",
                         QStringLiteral("<StartControl>test_range_start</StartControl>"),
                         20,
                         60,
                         0},
                 Case{"end control missing",
                         QStringLiteral("<StartControl>test_range_start</StartControl>"
                                        "<EndControl>no_such_control</EndControl>"),
                         20,
                         60,
                         0}}) {
        SCOPED_TRACE(c.name);
        // The controls' names come from the skin, so each case needs a new start.
        ASSERT_TRUE(start(kColors + QStringLiteral("<MarkRange>") + c.controls +
                QStringLiteral("<Color>#00ff00</Color></MarkRange>")));
        // Negative table values stand for an unset position. They go in as a plain -1, because
        // sampleAt would turn them into an ordinary position just left of the view.
        start1.set(c.from < 0 ? -1.0 : sampleAt(c.from));
        end1.set(c.to < 0 ? -1.0 : sampleAt(c.to));
        // Without an enabled control a range is always active.
        expectShades(render(), Qt::Horizontal, 20, c.shownTo, Shade::Active);
    }
}

TEST_F(WaveformRenderMarkRangeTest, ResizeMakesTheImagesAgain) {
    ASSERT_TRUE(start(kColors + kLoopRange));
    setLoop(sampleAt(50), sampleAt(120), true);
    expectShades(render(), Qt::Horizontal, 50, 120, Shade::Active);
    ASSERT_EQ(1u, m_pLayer->getMarkRanges().size());
    // The image covers the whole view, although the range takes only 70 pixels of it.
    EXPECT_EQ(QSize(kWidth, kHeight), m_pLayer->getMarkRanges()[0].activeImage().size());

    // Wider: the range reaches further than the old images did.
    m_renderer.resize(2 * kWidth, kHeight, 1.0f);
    // Converted again because the view's middle has moved from pixel 200 to 400. The new end at
    // 700 lies beyond the 400 pixels of the old image, so shading up to there needs a new one.
    setLoop(sampleAt(50), sampleAt(700), true);
    expectShades(render(), Qt::Horizontal, 50, 700, Shade::Active);
    EXPECT_EQ(QSize(2 * kWidth, kHeight), m_pLayer->getMarkRanges()[0].activeImage().size());
}

} // namespace
