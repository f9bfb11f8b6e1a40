/*
 * Draws the waveform as three overlaid sets of lines, for the low, mid and high band. draw first
 * walks the pixel columns, takes each band's peak per channel and stores the resulting lines, then
 * paints band by band. The line vectors are members sized by onResize, so a frame normally
 * allocates nothing for them. SignalColumnFrame supplies the geometry and the mapping from columns
 * to waveform entries, and has to be valid before the rest runs.
 */
#include "waveform/renderers/waveformrendererfilteredsignal.h"

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <algorithm>

#include "control/controlproxy.h"
#include "waveform/renderers/waveformsignalcolumnframe.h"
#include "waveform/renderers/waveformwidgetrenderer.h"

namespace {

// A band is shown unless its kill switch reads anything but 0.
bool bandShown(const ControlProxy* pKill) {
    return !pKill || !pKill->valid() || pKill->get() == 0.0;
}

} // namespace

WaveformRendererFilteredSignal::WaveformRendererFilteredSignal(
        WaveformWidgetRenderer* pWaveformWidgetRenderer)
        : WaveformRendererSignalBase(pWaveformWidgetRenderer) {
}

WaveformRendererFilteredSignal::~WaveformRendererFilteredSignal() = default;

void WaveformRendererFilteredSignal::onSetup(const QDomNode& node) {
    Q_UNUSED(node);
}

void WaveformRendererFilteredSignal::onResize() {
    // A negative length converted to an unsigned size would become huge, so it is cut to 0 first.
    // The vectors get one slot per pixel because a column adds at most one line to a band.
    const std::size_t length =
            static_cast<std::size_t>(std::max(0, m_waveformRenderer->getLength()));
    m_lowLines.resize(length);
    m_midLines.resize(length);
    m_highLines.resize(length);
}

void WaveformRendererFilteredSignal::draw(QPainter* painter, QPaintEvent* event) {
    Q_UNUSED(event);
    const SignalColumnFrame frame(painter, *m_waveformRenderer, m_orientation, m_alignment);
    if (!frame.isValid()) {
        return;
    }
    const int length = frame.length();
    // The orientation may have changed since the last resize.
    if (m_lowLines.size() < static_cast<std::size_t>(length)) {
        onResize();
    }

    float allGain = 1.0f;
    float lowGain = 1.0f;
    float midGain = 1.0f;
    float highGain = 1.0f;
    getGains(&allGain, &lowGain, &midGain, &highGain);

    const int breadth = frame.breadth();
    const float halfBreadth = frame.halfBreadth();
    const bool centred = static_cast<int>(m_alignment) == static_cast<int>(Qt::AlignCenter);
    // Scales a stored value of 0 to 255 to pixels. Centred, the two channels share the breadth, so
    // with a half breadth of 100 and a gain of 1 the value 255 reaches 100 pixels and 51 reaches
    // 20. A band gain of 1.5 then makes those 20 pixels 30.
    const float heightFactor =
            (centred ? halfBreadth : static_cast<float>(breadth)) * allGain / 255.0f;

    if (centred) {
        painter->setPen(QColor::fromRgbF(
                m_axesColor_r, m_axesColor_g, m_axesColor_b, m_axesColor_a));
        painter->drawLine(QLineF(0, static_cast<int>(halfBreadth),
                length, static_cast<int>(halfBreadth)));
    }

    int lowCount = 0;
    int midCount = 0;
    int highCount = 0;
    // Writes by index into a vector that is already long enough. A column can be left out of a
    // band, so the lines are packed at the front, the three counts differ, and an index is not an
    // x position.
    const auto appendLine = [&](std::vector<QLineF>& lines,
                                    int* pCount,
                                    int x,
                                    unsigned char left,
                                    unsigned char right,
                                    float gain) {
        if (left == 0 || right == 0) {
            return;
        }
        lines[*pCount] = QLineF(frame.columnLine(
                x, left * heightFactor * gain, right * heightFactor * gain));
        ++*pCount;
    };

    frame.forEachColumn([&](int x, int start, int stop) {
        // One peak per channel, so the channel index has to be 0 or 1. They start at 0 for each
        // column, or a loud column would carry over into the next.
        unsigned char maxLow[2] = {0, 0};
        unsigned char maxMid[2] = {0, 0};
        unsigned char maxHigh[2] = {0, 0};
        frame.forEachEntry(start, stop, [&](const WaveformData& entry, int channel) {
            // The peak and not the average stands for the column: values of 12, 80 and 45 give 80,
            // so a short hit stays visible when many entries share a pixel.
            maxLow[channel] = std::max(maxLow[channel], entry.filtered.low);
            maxMid[channel] = std::max(maxMid[channel], entry.filtered.mid);
            maxHigh[channel] = std::max(maxHigh[channel], entry.filtered.high);
        });
        appendLine(m_lowLines, &lowCount, x, maxLow[0], maxLow[1], lowGain);
        appendLine(m_midLines, &midCount, x, maxMid[0], maxMid[1], midGain);
        appendLine(m_highLines, &highCount, x, maxHigh[0], maxHigh[1], highGain);
    });

    const double visualSamplesPerPixel = m_waveformRenderer->getVisualSamplePerPixel();
    // Zoomed in, one waveform entry covers several pixels, and the pen widens to match: 0.25
    // entries per pixel give a width of 4. From 1 entry per pixel on the width stays at 1.
    const double penWidth =
            visualSamplesPerPixel > 0.0 ? std::max(1.0, 1.0 / visualSamplesPerPixel) : 1.0;
    const auto drawBand = [&](const std::vector<QLineF>& lines,
                                  int count,
                                  qreal r,
                                  qreal g,
                                  qreal b,
                                  const ControlProxy* pKill) {
        // A killed band is left out at painting time, while its lines are still collected, so the
        // switch has no effect on the other bands.
        if (!bandShown(pKill)) {
            return;
        }
        painter->setPen(QPen(QBrush(QColor::fromRgbF(r, g, b), Qt::SolidPattern),
                penWidth,
                Qt::SolidLine,
                Qt::FlatCap,
                Qt::BevelJoin));
        // Slots past count can hold lines of an earlier frame, so the vector's size must not be
        // used here.
        painter->drawLines(lines.data(), count);
    };
    // The order matters: the colours are opaque, so mid covers low and high covers both where
    // their lines overlap.
    drawBand(m_lowLines, lowCount, m_lowColor_r, m_lowColor_g, m_lowColor_b,
            m_pLowKillControlObject);
    drawBand(m_midLines, midCount, m_midColor_r, m_midColor_g, m_midColor_b,
            m_pMidKillControlObject);
    drawBand(m_highLines, highCount, m_highColor_r, m_highColor_g, m_highColor_b,
            m_pHighKillControlObject);
}
