#pragma once

#include <QBrush>
#include <QLineF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QVector>
#include <memory>

class QPainter;
class WaveformRendererAbstract;

// A paint engine that draws nothing and records what it was asked to
// draw: each line, rectangle, polygon and path call with the pen and brush
// in force, and the lines and points it was given. It claims every
// feature, so QPainter hands calls through unchanged.
class CountingPaintEngine : public QPaintEngine {
  public:
    enum class Kind { Lines, Rects, Polygon, Path, Ellipse, Points, Pixmap, Image, Text };

    struct Call {
        Kind kind;
        int count; // lines, rectangles or points of the call
        QPen pen;
        QBrush brush;
        QVector<QLineF> lines;
        QVector<QPointF> points;
    };

    CountingPaintEngine();

    bool begin(QPaintDevice* pDevice) override;
    bool end() override;
    void updateState(const QPaintEngineState& state) override;
    Type type() const override;

    void drawLines(const QLine* lines, int lineCount) override;
    void drawLines(const QLineF* lines, int lineCount) override;
    void drawRects(const QRect* rects, int rectCount) override;
    void drawRects(const QRectF* rects, int rectCount) override;
    void drawPolygon(const QPoint* points, int pointCount, PolygonDrawMode mode) override;
    void drawPolygon(const QPointF* points, int pointCount, PolygonDrawMode mode) override;
    void drawPath(const QPainterPath& path) override;
    void drawEllipse(const QRectF& rect) override;
    void drawPoints(const QPointF* points, int pointCount) override;
    void drawPixmap(const QRectF& rect, const QPixmap& pixmap, const QRectF& source) override;
    void drawImage(const QRectF& rect,
            const QImage& image,
            const QRectF& source,
            Qt::ImageConversionFlags flags) override;
    void drawTextItem(const QPointF& point, const QTextItem& textItem) override;

    const QVector<Call>& calls() const {
        return m_calls;
    }
    int count(Kind kind) const;
    // Line calls drawn with a pen of this colour.
    QVector<Call> lineCallsIn(const QColor& color) const;
    void clear() {
        m_calls.clear();
    }

  private:
    Call& record(Kind kind, int count);

    QPen m_pen;
    QBrush m_brush;
    QVector<Call> m_calls;
};

// A paint device of a given size whose engine counts instead of drawing.
class CountingPaintDevice : public QPaintDevice {
  public:
    CountingPaintDevice(int width, int height);
    ~CountingPaintDevice() override;

    QPaintEngine* paintEngine() const override;
    CountingPaintEngine& engine() const {
        return *m_pEngine;
    }

  protected:
    int metric(PaintDeviceMetric metric) const override;

  private:
    const int m_width;
    const int m_height;
    std::unique_ptr<CountingPaintEngine> m_pEngine;
};

// What one draw of the layer asks a paint engine of this size to draw.
QVector<CountingPaintEngine::Call> recordDraw(
        WaveformRendererAbstract* pLayer, int width, int height);
// The lines of all the calls.
int lineCount(const QVector<CountingPaintEngine::Call>& calls);
// The recorded line calls again as plain QPainter::drawLines, with their
// pens: what a layer's frame costs at the least.
void drawLinesAgain(QPainter* painter, const QVector<CountingPaintEngine::Call>& calls);
