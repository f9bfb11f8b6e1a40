#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "test/unit/screenshot.h"
#include "test/unit/waveformlayerfixture.h"
#include "waveform/renderers/waveformrendererpreroll.h"

namespace {

class WaveformRendererPrerollTest : public WaveformLayerFixture {
  protected:
    WaveformRendererPrerollTest() {
        m_renderer.addRenderer<WaveformRendererPreroll>();
    }

    // Runs of painted pixels along the middle of the breadth, as their
    // first and last position, apart from the play marker.
    static std::vector<std::pair<int, int>> paintedRuns(const QImage& image) {
        std::vector<std::pair<int, int>> runs;
        const int row = image.height() / 2;
        for (int x = 0; x < image.width(); ++x) {
            if (std::abs(x - image.width() / 2) <= 1 || isCanvas(image.pixelColor(x, row))) {
                continue;
            }
            if (!runs.empty() && runs.back().second == x - 1) {
                runs.back().second = x;
            } else {
                runs.emplace_back(x, x);
            }
        }
        return runs;
    }
};

TEST_F(WaveformRendererPrerollTest, ArrowsBeforeTheTrackStart) {
    struct Case {
        double playPosition;
        // The pixel of the track start; arrows point at it from every 41
        // pixels before it.
        int trackStart;
        bool arrows;
    };
    for (const Case& c : {Case{0.0, kWidth / 2, true},
                 // Far before the start: the arrows keep their phase.
                 Case{-0.1, kWidth / 2 + 441, true},
                 Case{0.1, kWidth / 2 - 441, false},
                 // The view after the end shows no arrows.
                 Case{1.0, kWidth / 2, false}}) {
        SCOPED_TRACE(c.playPosition);
        ASSERT_TRUE(start(QStringLiteral("<SignalColor>#ffffff</SignalColor>"),
                kWidth,
                kHeight,
                c.playPosition));
        const QImage image = render();
        if (c.playPosition == 0.0) {
            saveScreenshot(image, QStringLiteral("WaveformRendererPreroll_Start"));
        }
        // Along the middle, each arrow shows the few pixels before its tip
        // and, one pixel on, the base of the arrow after it.
        std::vector<int> tips;
        for (int tip = c.trackStart; c.arrows && tip >= 0; tip -= 41) {
            if (tip < kWidth) {
                tips.push_back(tip);
            }
        }
        const auto runs = paintedRuns(image);
        ASSERT_EQ(tips.size(), runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            // Left to right; the play marker hides the right end of a tip
            // under it.
            const int tip = tips[tips.size() - 1 - i];
            const int visibleTip = std::abs(tip - kWidth / 2) <= 2 ? kWidth / 2 - 2 : tip;
            EXPECT_LE(runs[i].first, visibleTip) << tip;
            EXPECT_GE(runs[i].second, visibleTip) << tip;
            EXPECT_LE(runs[i].second - runs[i].first, 8) << tip;
        }
    }
}

TEST_F(WaveformRendererPrerollTest, ArrowsShrinkWhenZoomedOut) {
    ASSERT_TRUE(start(QStringLiteral("<SignalColor>#ffffff</SignalColor>"), kWidth, kHeight, 0.0));
    m_renderer.setZoom(4);
    const QImage image = render();
    // 40 visual samples are 10 pixels now, one arrow every 11 pixels.
    const int row = kHeight / 2;
    int runs = 0;
    for (int x = 1; x < kWidth / 2 - 2; ++x) {
        if (!isCanvas(image.pixelColor(x, row)) && isCanvas(image.pixelColor(x - 1, row))) {
            ++runs;
        }
    }
    EXPECT_NEAR(kWidth / 2 / 11, runs, 1);
    for (int x = kWidth / 2 + 2; x < kWidth; ++x) {
        EXPECT_TRUE(isCanvas(image.pixelColor(x, row))) << x;
    }
}

} // namespace
