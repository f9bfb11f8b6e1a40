/*
 * Reduces the entries under each pixel column to band maxima and one magnitude per channel, then
 * turns them into a coloured line. draw() chooses between two routes for the whole frame: if
 * canWriteColumns() and beginColumns() both agree, writeColumn() fills an image that drawColumns()
 * paints once at the end; otherwise each line goes through the painter. The image buffer is reused
 * by later frames, but its content belongs to one frame only.
 */
#include "waveform/renderers/waveformrendererrgb.h"

#include <QColor>
#include <QLineF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "waveform/renderers/waveformsignalcolumnframe.h"
#include "waveform/renderers/waveformwidgetrenderer.h"

namespace {

// 255 × sqrt(3): the magnitude of three full bands.
const float kMaxMagnitude = std::sqrt(195075.0f);

// Maps (x, y) to (y, x), the only transform a vertical waveform may have for its columns to be
// written directly.
const QTransform kSwapAxes(0, 1, 1, 0, 0, 0);

} // namespace

WaveformRendererRGB::WaveformRendererRGB(WaveformWidgetRenderer* pWaveformWidgetRenderer)
        : WaveformRendererSignalBase(pWaveformWidgetRenderer) {
}

WaveformRendererRGB::~WaveformRendererRGB() = default;

void WaveformRendererRGB::onSetup(const QDomNode& node) {
    Q_UNUSED(node);
}

bool WaveformRendererRGB::canWriteColumns(QPainter* painter, qreal penWidth) const {
    const QPaintEngine* pEngine = painter->paintEngine();
    const QPaintDevice* pDevice = painter->device();
    // With another pixel ratio a logical pixel is not one device pixel, so the image would be
    // scaled.
    if (!pEngine || pEngine->type() != QPaintEngine::Raster || !pDevice ||
            pDevice->devicePixelRatioF() != 1.0) {
        return false;
    }
    // A pen up to one pixel wide draws one pixel per row of the line; an
    // opaque line over the painter's own blending is what the image's
    // opaque pixels give, and its transparent ones leave the rest alone.
    if (penWidth > 1.0 || painter->compositionMode() != QPainter::CompositionMode_SourceOver ||
            painter->opacity() != 1.0) {
        return false;
    }
    // The match must be exact: any further offset or scale sends the frame down the line-by-line
    // route, because drawColumns() paints at the origin without a transform.
    const QTransform transform = painter->combinedTransform();
    return m_orientation == Qt::Vertical ? transform == kSwapAxes : transform.isIdentity();
}

bool WaveformRendererRGB::beginColumns(int length, int breadth) {
    m_columnsTransposed = m_orientation == Qt::Vertical;
    const QSize size = m_columnsTransposed ? QSize(breadth, length) : QSize(length, breadth);
    if (m_columns.size() != size) {
        m_columns = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    // No breadth, or no memory for the image: the columns are lines.
    if (m_columns.isNull()) {
        return false;
    }
    // Needed on every frame: a new QImage has undefined content, a reused one still holds the
    // previous lines, and writeColumn() touches only the rows it covers.
    m_columns.fill(Qt::transparent);
    return true;
}

void WaveformRendererRGB::writeColumn(const QLine& line, QRgb color) {
    // The rows a thin line from y1 to y2 covers: from the upper end to the
    // row before the lower one, or the one row of a line of no length.
    const int top = std::min(line.y1(), line.y2());
    // A line from 30 to 10 covers rows 10 to 29, and a breadth of 20 cuts that to 10 to 19. Only
    // rows are clipped; x is used as it comes and must lie within the length given to
    // beginColumns().
    const int bottom = line.y1() == line.y2() ? top : std::max(line.y1(), line.y2()) - 1;
    const int x = line.x1();
    const int breadth = m_columnsTransposed ? m_columns.width() : m_columns.height();
    const int from = std::max(top, 0);
    const int to = std::min(bottom, breadth - 1);
    if (from > to) {
        return;
    }
    // In the transposed image a waveform column is one contiguous scan line, so a plain fill does.
    // Otherwise its pixels lie one stride apart.
    if (m_columnsTransposed) {
        QRgb* pLine = reinterpret_cast<QRgb*>(m_columns.scanLine(x));
        std::fill(pLine + from, pLine + to + 1, color);
        return;
    }
    const qsizetype stride = m_columns.bytesPerLine();
    uchar* pPixel = m_columns.bits() + from * stride + x * sizeof(QRgb);
    for (int y = from; y <= to; ++y, pPixel += stride) {
        std::memcpy(pPixel, &color, sizeof(QRgb));
    }
}

// Leaves the painter without its transform, so anything that depends on the frame's axes has to be
// drawn before this.
void WaveformRendererRGB::drawColumns(QPainter* painter) {
    // The image already lies as the device shows it.
    painter->resetTransform();
    painter->drawImage(0, 0, m_columns);
}

void WaveformRendererRGB::draw(QPainter* painter, QPaintEvent* event) {
    Q_UNUSED(event);
    const SignalColumnFrame frame(painter, *m_waveformRenderer, m_orientation, m_alignment);
    if (!frame.isValid()) {
        return;
    }
    const int length = frame.length();

    float allGain = 1.0f;
    float lowGain = 1.0f;
    float midGain = 1.0f;
    float highGain = 1.0f;
    getGains(&allGain, &lowGain, &midGain, &highGain);

    const double visualSamplesPerPixel = m_waveformRenderer->getVisualSamplePerPixel();
    QPen pen;
    pen.setCapStyle(Qt::FlatCap);
    pen.setWidthF(visualSamplesPerPixel > 0.0 ? std::max(1.0, 1.0 / visualSamplesPerPixel)
                                              : 1.0);

    const float halfBreadth = frame.halfBreadth();
    // Three full bands at gain 1 reach halfBreadth; a single full band reaches about 0.58 of it.
    const float heightFactor = halfBreadth * allGain / kMaxMagnitude;

    painter->setPen(
            QColor::fromRgbF(m_axesColor_r, m_axesColor_g, m_axesColor_b, m_axesColor_a));
    painter->drawLine(QLineF(0, static_cast<int>(halfBreadth),
            length, static_cast<int>(halfBreadth)));

    // The order matters: the image is allocated and cleared only if the painter qualifies. The
    // axis drawn above stays visible through the image's transparent pixels.
    const bool writeColumns =
            canWriteColumns(painter, pen.widthF()) && beginColumns(length, frame.breadth());

    QColor color;
    frame.forEachColumn([&](int x, int start, int stop) {
        // The band maxima span both channels because a line has one colour, while magnitudes stay
        // separate because its two halves differ in length.
        unsigned char maxLow = 0;
        unsigned char maxMid = 0;
        unsigned char maxHigh = 0;
        float maxMagnitudeSquared[2] = {0.0f, 0.0f};
        frame.forEachEntry(start, stop, [&](const WaveformData& entry, int channel) {
            maxLow = std::max(maxLow, entry.filtered.low);
            maxMid = std::max(maxMid, entry.filtered.mid);
            maxHigh = std::max(maxHigh, entry.filtered.high);
            const float low = entry.filtered.low * lowGain;
            const float mid = entry.filtered.mid * midGain;
            const float high = entry.filtered.high * highGain;
            // The bands are combined per entry, not from the column's maxima: entries with only
            // low 200 and only mid 200 give 200, not 283. Comparing squares leaves one root per
            // channel for the end.
            maxMagnitudeSquared[channel] = std::max(
                    maxMagnitudeSquared[channel], low * low + mid * mid + high * high);
        });

        const float lo = maxLow * lowGain;
        const float mi = maxMid * midGain;
        const float hi = maxHigh * highGain;
        const qreal red = m_rgbMidColor_r * mi + m_rgbLowColor_r * lo + m_rgbHighColor_r * hi;
        const qreal green = m_rgbMidColor_g * mi + m_rgbLowColor_g * lo + m_rgbHighColor_g * hi;
        const qreal blue = m_rgbMidColor_b * mi + m_rgbLowColor_b * lo + m_rgbHighColor_b * hi;
        const qreal maxComponent = std::max(red, std::max(green, blue));
        // Skips silent columns and those whose bands all have zero gain, which would otherwise
        // divide by zero below.
        if (!(maxComponent > 0.0)) {
            return;
        }
        // Scaling the largest component to 1 keeps the mix but takes loudness out of the colour:
        // 50, 100, 25 becomes 0.5, 1, 0.25.
        color.setRgbF(red / maxComponent, green / maxComponent, blue / maxComponent, 1.0);

        const float left = std::sqrt(maxMagnitudeSquared[0]) * heightFactor;
        const float right = std::sqrt(maxMagnitudeSquared[1]) * heightFactor;
        const QLine line = frame.columnLine(x, left, right);
        if (writeColumns) {
            // The colour is opaque, so its plain value equals the premultiplied one the image
            // stores.
            writeColumn(line, color.rgba());
            return;
        }
        pen.setColor(color);
        painter->setPen(pen);
        painter->drawLine(QLineF(line));
    });

    if (writeColumns) {
        drawColumns(painter);
    }
}
