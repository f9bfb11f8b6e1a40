#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "test/unit/countingpaintdevice.h"
#include "test/unit/threadcputime.h"
#include "test/unit/waveformlayerfixture.h"
#include "waveform/renderers/waveformrendererfilteredsignal.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 160;
constexpr int kRuns = 15;

void discardMessage(QtMsgType, const QMessageLogContext&, const QString&) {
}

// Other work on the machine only ever adds time: the fastest run is the
// one that shows what the drawing itself costs.
qint64 fastest(const std::vector<qint64>& values) {
    return *std::min_element(values.begin(), values.end());
}

// The filtered layer's frame held to its budget: at most 1.5 times raw
// QPainter::drawLines of the same lines with the same pens, the two timed
// alternately in this thread's processor time and compared by their
// fastest runs.
class WaveformFilteredSpeedTest : public WaveformLayerFixture {};

TEST_F(WaveformFilteredSpeedTest, FrameWithinOneAndAHalfTimesRawLines) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "timings under a sanitizer say nothing about the program";
#endif
    loadGeneratedTrack(44100 * 60, [](int frame) { return musicLevels(frame); });
    auto* pLayer = m_renderer.addRenderer<WaveformRendererFilteredSignal>();
    build(bandColors(), kWidth, kHeight);
    prepare(0.5);

    const QtMessageHandler previousHandler = qInstallMessageHandler(discardMessage);
    const QVector<CountingPaintEngine::Call> calls = recordDraw(pLayer, kWidth, kHeight);
    EXPECT_LE(3 * kWidth, lineCount(calls));

    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    std::vector<qint64> layerNanos;
    std::vector<qint64> rawNanos;
    for (int run = 0; run < kRuns; ++run) {
        qint64 start = threadCpuNanos();
        {
            QPainter painter(&image);
            pLayer->draw(&painter, nullptr);
        }
        layerNanos.push_back(threadCpuNanos() - start);
        start = threadCpuNanos();
        {
            QPainter painter(&image);
            drawLinesAgain(&painter, calls);
        }
        rawNanos.push_back(threadCpuNanos() - start);
    }
    qInstallMessageHandler(previousHandler);

    const qint64 layer = fastest(layerNanos);
    const qint64 raw = fastest(rawNanos);
    RecordProperty("layer_us", static_cast<int>(layer / 1000));
    RecordProperty("raw_us", static_cast<int>(raw / 1000));
    EXPECT_LE(layer, raw * 3 / 2) << "layer " << layer / 1000 << " us, raw " << raw / 1000
                                  << " us";
}

} // namespace
