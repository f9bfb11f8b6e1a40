/*
 * Paints a frame with six stacked layers and reads single pixels to see which layer ended up on
 * top. The play marker stands on the start of the track, so preroll, loop range, beat grid and hot
 * cue share one picture at known pixels. The colours let a channel tell the layers apart: green
 * for the range, red for the mark, both for a white beat.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "control/controlobject.h"
#include "test/unit/screenshot.h"
#include "test/unit/waveformlayerfixture.h"
#include "track/beatfactory.h"
#include "track/track.h"
#include "waveform/renderers/waveformrenderbackground.h"
#include "waveform/renderers/waveformrenderbeat.h"
#include "waveform/renderers/waveformrendererendoftrack.h"
#include "waveform/renderers/waveformrendererpreroll.h"
#include "waveform/renderers/waveformrendermark.h"
#include "waveform/renderers/waveformrendermarkrange.h"

namespace {

// The overlay layers in the order the widgets stack them, each painting
// over the ones before it.
class WaveformLayerStackTest : public WaveformLayerFixture {
  protected:
    // The expectations below rest on layers being painted in the order they are added here.
    WaveformLayerStackTest() {
        m_renderer.addRenderer<WaveformRenderBackground>();
        m_renderer.addRenderer<WaveformRendererEndOfTrack>();
        m_renderer.addRenderer<WaveformRendererPreroll>();
        m_renderer.addRenderer<WaveformRenderMarkRange>();
        m_renderer.addRenderer<WaveformRenderBeat>();
        m_renderer.addRenderer<WaveformRenderMark>();
    }
};

TEST_F(WaveformLayerStackTest, LaterLayersPaintOverEarlierOnes) {
    // Loaded before start(), which then keeps this track together with its sample rate.
    loadGeneratedTrack(kFrames, [](int) { return WaveformData(); });
    m_pTrack->setSampleRate(kSampleRate);
    // The track starts under the play marker: preroll on the left.
    ASSERT_TRUE(start(QStringLiteral(
                              "<SignalColor>#ffffff</SignalColor><BgColor>#000000</BgColor>"
                              "<BeatColor>#ffffff</BeatColor>"
                              "<MarkRange><StartControl>loop_start_position</StartControl>"
                              "<EndControl>loop_end_position</EndControl>"
                              "<Color>#00ff00</Color></MarkRange>"
                              "<DefaultMark><Color>#ff0000</Color><Text>%1</Text></DefaultMark>"),
            kWidth,
            kHeight,
            0.0));
    // 60 pixels a beat, one at 275; a loop from 250 to 330 and hot cue 1
    // at 300.
    m_pTrack->setBeats(BeatFactory::makeBeatGrid(*m_pTrack, 441.0, sampleAt(275)));
    // With play position 0 the marker at pixel 200 is sample 0, so pixel 250.25 is 50.25 * 200 =
    // 10050. The conversion needs the position and size that start() has set.
    ControlObject::set(ConfigKey(kGroup, "loop_start_position"), sampleAt(250.25));
    ControlObject::set(ConfigKey(kGroup, "loop_end_position"), sampleAt(330.25));
    ControlObject::set(ConfigKey(kGroup, "hotcue_1_position"), sampleAt(300.5));

    const QImage image = render();
    saveScreenshot(image, QStringLiteral("WaveformLayerStack"));
    const int row = 5;
    // Beats fall on 215, 275 and 335: pixel 230 is clear of them and left of the loop, while 260
    // lies inside the loop between two beats.
    const QColor background = image.pixelColor(230, row);
    const QColor range = image.pixelColor(260, row);
    const QColor beatOverRange = image.pixelColor(275, row);
    const QColor markOverRange = image.pixelColor(300, row);
    EXPECT_EQ(QColor(0, 0, 0), background);
    EXPECT_GT(range.green(), 50);
    EXPECT_EQ(0, range.red());
    // The range has no red of its own, so red here comes from the white beat line.
    EXPECT_GT(beatOverRange.red(), 50);
    EXPECT_GT(beatOverRange.green(), range.green());
    EXPECT_GT(markOverRange.red(), 150);
    // Less green than the bare range: the red mark covers the range instead of adding to it.
    EXPECT_LT(markOverRange.green(), range.green());
    // Arrows left of the marker only.
    int arrowPixels = 0;
    // Stops at pixel 197, short of the marker at 200. These pixels stand for positions before
    // sample 0.
    for (int x = 0; x < kWidth / 2 - 2; ++x) {
        arrowPixels += image.pixelColor(x, kHeight / 2) != QColor(0, 0, 0) ? 1 : 0;
    }
    EXPECT_GT(arrowPixels, 10);
}

} // namespace
