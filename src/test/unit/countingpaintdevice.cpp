/*
 * Turns what a QPainter is asked to paint into a list of records that tests can count and compare.
 * QPainter reports pen and brush changes through updateState, which keeps the latest ones, and
 * each draw method then goes through record, which copies them into a new entry. Line and polygon
 * entries also keep their coordinates; the other kinds keep just a number. recordDraw runs a layer
 * once against such a device and hands back the list, which lineCount sums up and drawLinesAgain
 * replays on a real painter.
 */
#include "test/unit/countingpaintdevice.h"

#include <QPainter>
#include <QPainterPath>

#include "waveform/renderers/waveformrendererabstract.h"

CountingPaintEngine::CountingPaintEngine()
        : QPaintEngine(QPaintEngine::AllFeatures) {
}

// True lets QPainter go on. The list is not emptied here, so several painters on one device add to
// the same records until clear() is called.
bool CountingPaintEngine::begin(QPaintDevice* pDevice) {
    Q_UNUSED(pDevice);
    return true;
}

bool CountingPaintEngine::end() {
    return true;
}

// The state holds valid news only for the parts flagged dirty, so an unflagged pen or brush keeps
// its earlier value.
void CountingPaintEngine::updateState(const QPaintEngineState& state) {
    if (state.state() & DirtyPen) {
        m_pen = state.pen();
    }
    if (state.state() & DirtyBrush) {
        m_brush = state.brush();
    }
}

QPaintEngine::Type CountingPaintEngine::type() const {
    return QPaintEngine::User;
}

// The reference points into m_calls and holds only until the next append, so callers fill in lines
// or points before recording anything else.
CountingPaintEngine::Call& CountingPaintEngine::record(Kind kind, int count) {
    m_calls.append(Call{kind, count, m_pen, m_brush, {}, {}});
    return m_calls.last();
}

// Integer lines are stored as QLineF, so readers of a record deal with one type whichever overload
// was called.
void CountingPaintEngine::drawLines(const QLine* lines, int lineCount) {
    Call& call = record(Kind::Lines, lineCount);
    for (int i = 0; i < lineCount; ++i) {
        call.lines.append(QLineF(lines[i]));
    }
}

void CountingPaintEngine::drawLines(const QLineF* lines, int lineCount) {
    Call& call = record(Kind::Lines, lineCount);
    for (int i = 0; i < lineCount; ++i) {
        call.lines.append(lines[i]);
    }
}

void CountingPaintEngine::drawRects(const QRect* rects, int rectCount) {
    Q_UNUSED(rects);
    record(Kind::Rects, rectCount);
}

void CountingPaintEngine::drawRects(const QRectF* rects, int rectCount) {
    Q_UNUSED(rects);
    record(Kind::Rects, rectCount);
}

// The mode is dropped: an open polyline and a filled polygon leave the same kind of record.
void CountingPaintEngine::drawPolygon(
        const QPoint* points, int pointCount, PolygonDrawMode mode) {
    Q_UNUSED(mode);
    Call& call = record(Kind::Polygon, pointCount);
    for (int i = 0; i < pointCount; ++i) {
        call.points.append(QPointF(points[i]));
    }
}

void CountingPaintEngine::drawPolygon(
        const QPointF* points, int pointCount, PolygonDrawMode mode) {
    Q_UNUSED(mode);
    Call& call = record(Kind::Polygon, pointCount);
    for (int i = 0; i < pointCount; ++i) {
        call.points.append(points[i]);
    }
}

// The count is that of path elements: a moveTo followed by two lineTo calls gives 3.
void CountingPaintEngine::drawPath(const QPainterPath& path) {
    record(Kind::Path, path.elementCount());
}

void CountingPaintEngine::drawEllipse(const QRectF& rect) {
    Q_UNUSED(rect);
    record(Kind::Ellipse, 1);
}

void CountingPaintEngine::drawPoints(const QPointF* points, int pointCount) {
    Q_UNUSED(points);
    record(Kind::Points, pointCount);
}

void CountingPaintEngine::drawPixmap(
        const QRectF& rect, const QPixmap& pixmap, const QRectF& source) {
    Q_UNUSED(rect);
    Q_UNUSED(pixmap);
    Q_UNUSED(source);
    record(Kind::Pixmap, 1);
}

void CountingPaintEngine::drawImage(const QRectF& rect,
        const QImage& image,
        const QRectF& source,
        Qt::ImageConversionFlags flags) {
    Q_UNUSED(rect);
    Q_UNUSED(image);
    Q_UNUSED(source);
    Q_UNUSED(flags);
    record(Kind::Image, 1);
}

void CountingPaintEngine::drawTextItem(const QPointF& point, const QTextItem& textItem) {
    Q_UNUSED(point);
    Q_UNUSED(textItem);
    record(Kind::Text, 1);
}

// Counts calls, not shapes: one drawLines call with 50 lines adds 1. lineCount gives the number of
// lines.
int CountingPaintEngine::count(Kind kind) const {
    int calls = 0;
    for (const Call& call : m_calls) {
        if (call.kind == kind) {
            ++calls;
        }
    }
    return calls;
}

QVector<CountingPaintEngine::Call> CountingPaintEngine::lineCallsIn(const QColor& color) const {
    QVector<Call> calls;
    for (const Call& call : m_calls) {
        if (call.kind == Kind::Lines && call.pen.color() == color) {
            calls.append(call);
        }
    }
    return calls;
}

CountingPaintDevice::CountingPaintDevice(int width, int height)
        : m_width(width),
          m_height(height),
          m_pEngine(std::make_unique<CountingPaintEngine>()) {
}

CountingPaintDevice::~CountingPaintDevice() = default;

QPaintEngine* CountingPaintDevice::paintEngine() const {
    return m_pEngine.get();
}

int CountingPaintDevice::metric(PaintDeviceMetric metric) const {
    switch (metric) {
    case PdmWidth:
        return m_width;
    case PdmHeight:
        return m_height;
    case PdmWidthMM:
        // 96 dots per inch and 25.4 mm per inch, in whole numbers. Multiplying first keeps the
        // precision: 100 pixels give 25400 / 960 = 26 mm.
        return m_width * 254 / 960;
    case PdmHeightMM:
        return m_height * 254 / 960;
    case PdmNumColors:
        return 0;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // Qt expects the ratio times its fixed scale here; with a ratio of 1 that is the scale
        // itself.
        return static_cast<int>(devicePixelRatioFScale());
    }
    return 0;
}

QVector<CountingPaintEngine::Call> recordDraw(
        WaveformRendererAbstract* pLayer, int width, int height) {
    CountingPaintDevice device(width, height);
    {
        // The block ends the painter before the calls are read and before the device goes. The
        // layer gets a null second argument and must cope with it.
        QPainter painter(&device);
        pLayer->draw(&painter, nullptr);
    }
    return device.engine().calls();
}

// Only line calls fill their lines, so polygons, paths and other kinds add 0.
int lineCount(const QVector<CountingPaintEngine::Call>& calls) {
    int lines = 0;
    for (const auto& call : calls) {
        lines += call.lines.size();
    }
    return lines;
}

// The painter is left with the pen of the last call.
void drawLinesAgain(QPainter* painter, const QVector<CountingPaintEngine::Call>& calls) {
    for (const auto& call : calls) {
        painter->setPen(call.pen);
        painter->drawLines(call.lines);
    }
}
