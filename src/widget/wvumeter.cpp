/*
 * Turns control values into a level and a decaying peak and paints both as slices of one picture.
 * setup() loads the pictures and the peak settings. onConnectedControlChanged() then stores the
 * level, raises or clears the peak and passes the time since the previous change to updateState(),
 * which ages the peak. maybeUpdate() compares level and peak with the values kept by the last
 * paintEvent() and repaints on a difference.
 */
#include "widget/wvumeter.h"

#include <QDebug>
#include <QDomNode>
#include <QPainter>
#include <QStyleOption>
#include <QStylePainter>
#include <algorithm>

#include "skin/skincontext.h"
#include "util/scopedtimer.h"
#include "widget/wpixmapstore.h"

namespace {

// The skin's number, 0 when missing or no number, replaced by the fallback
// outside [low, high].
int selectPeakValue(const QDomNode& node,
        const SkinContext& context,
        const char* name,
        int low,
        int high,
        int fallback) {
    const int value = context.selectInt(node, QString::fromLatin1(name));
    return value < low || value > high ? fallback : value;
}

} // namespace

WVuMeter::WVuMeter(QWidget* pParent)
        : WWidget(pParent),
          m_dParameter(0),
          m_dPeakParameter(0),
          m_dLastParameter(0),
          m_dLastPeakParameter(0),
          m_iPixmapLength(0),
          m_bHorizontal(false),
          m_iPeakHoldSize(0),
          m_iPeakFallStep(0),
          m_iPeakHoldTime(0),
          m_iPeakFallTime(0),
          m_dPeakHoldCountdownMs(0) {
    // Gives the first restartTimer() a point to measure from.
    m_timer.start();
}

void WVuMeter::setup(const QDomNode& node, const SkinContext& context) {
    const bool horizontal = context.selectBool(node, QStringLiteral("Horizontal"), false);

    const QDomElement backElement = context.selectElement(node, QStringLiteral("PathBack"));
    if (!backElement.isNull()) {
        setPixmapBackground(context.getPixmapSource(backElement),
                context.selectScaleMode(backElement, Paintable::FIXED),
                context.getScaleFactor());
    }

    const QDomElement vuElement = context.selectElement(node, QStringLiteral("PathVu"));
    setPixmaps(context.getPixmapSource(vuElement),
            horizontal,
            context.selectScaleMode(vuElement, Paintable::FIXED),
            context.getScaleFactor());

    // A missing size stays 0, which is in range and means no peak segment; -1 or 101 would become
    // 5. The other three ranges start at 1, so a missing entry there takes its fallback and the
    // fall time is no zero divisor.
    m_iPeakHoldSize = selectPeakValue(node, context, "PeakHoldSize", 0, 100, 5);
    m_iPeakFallStep = selectPeakValue(node, context, "PeakFallStep", 1, 1000, 1);
    m_iPeakHoldTime = selectPeakValue(node, context, "PeakHoldTime", 1, 3000, 400);
    m_iPeakFallTime = selectPeakValue(node, context, "PeakFallTime", 1, 1000, 20);
}

void WVuMeter::setPixmapBackground(
        const PixmapSource& source, Paintable::DrawMode mode, double scaleFactor) {
    m_pPixmapBack = WPixmapStore::getPaintable(source, mode, scaleFactor);
    // A file that cannot be read gives a paintable of no size.
    if (m_pPixmapBack.isNull() || m_pPixmapBack->isNull() || m_pPixmapBack->size().isEmpty()) {
        qDebug() << metaObject()->className()
                 << "Error loading background pixmap:" << source.getPath();
        // paintEvent() tests this pointer, so a failed load leaves the meter without a background
        // and its size untouched.
        m_pPixmapBack.clear();
    } else if (mode == Paintable::FIXED) {
        // Only a FIXED background dictates the widget's size; in other modes the size is left
        // alone.
        setFixedSize(m_pPixmapBack->size());
    }
}

void WVuMeter::setPixmaps(const PixmapSource& source,
        bool bHorizontal,
        Paintable::DrawMode mode,
        double scaleFactor) {
    m_pPixmapVu = WPixmapStore::getPaintable(source, mode, scaleFactor);
    if (m_pPixmapVu.isNull() || m_pPixmapVu->isNull() || m_pPixmapVu->size().isEmpty()) {
        // With the pointer cleared paintEvent() draws neither level nor peak. Direction and length
        // keep their earlier values.
        m_pPixmapVu.clear();
        qDebug() << "WVuMeter: Error loading vu pixmap" << source.getPath();
        return;
    }
    m_bHorizontal = bHorizontal;
    // The length along the meter's axis, which updateState() needs to turn a fall in pixels into a
    // fraction of the range.
    m_iPixmapLength = m_bHorizontal ? m_pPixmapVu->width() : m_pPixmapVu->height();
}

void WVuMeter::onConnectedControlChanged(double dParameter, double dValue) {
    Q_UNUSED(dValue);
    m_dParameter = std::clamp(dParameter, 0.0, 1.0);
    if (dParameter > 0.0) {
        if (dParameter > m_dPeakParameter) {
            m_dPeakParameter = dParameter;
            m_dPeakHoldCountdownMs = m_iPeakHoldTime;
        }
    } else {
        // A level of zero or less drops the peak at once, with no hold and no fall. The next
        // positive level exceeds 0 and so starts a new hold.
        m_dPeakParameter = 0.0;
    }
    updateState(restartTimer());
}

// Virtual, so a subclass can supply the elapsed time itself.
tarvo::Duration WVuMeter::restartTimer() {
    return m_timer.restart();
}

void WVuMeter::updateState(tarvo::Duration elapsed) {
    // Nanoseconds to milliseconds, keeping the fraction so that short intervals still count.
    const double ms = elapsed.toIntegerNanos() * 1e-6;
    m_dPeakHoldCountdownMs -= ms;
    if (m_dPeakHoldCountdownMs > 0.0) {
        return;
    }
    m_dPeakHoldCountdownMs = 0.0;
    // The fall is measured in picture pixels: without a picture there is
    // no step to fall by.
    if (m_iPixmapLength <= 0 || m_iPeakFallTime <= 0) {
        return;
    }
    // The peak falls m_iPeakFallStep pixels per m_iPeakFallTime milliseconds, divided by the
    // picture length to give a fraction. With step 1, time 20 and a picture of 100 pixels, 40 ms
    // take off 40 / 2000 = 0.02, which is two pixels. The cast keeps the product of time and
    // length out of int range limits.
    m_dPeakParameter = std::clamp(m_dPeakParameter -
                    m_iPeakFallStep * ms / (m_iPeakFallTime * static_cast<double>(m_iPixmapLength)),
            0.0,
            1.0);
}

void WVuMeter::maybeUpdate() {
    if (m_dParameter != m_dLastParameter || m_dPeakParameter != m_dLastPeakParameter) {
        // repaint() paints before it returns, and paintEvent() stores the new values. While the
        // widget is hidden Qt skips the paint, so the difference remains for a later call.
        repaint();
    }
}

void WVuMeter::paintEvent(QPaintEvent* pEvent) {
    Q_UNUSED(pEvent);
    ScopedTimer t("WVuMeter::paintEvent");

    QStyleOption option;
    option.initFrom(this);
    QStylePainter painter(this);
    // Lets the style, including a style sheet, draw the widget's own background beneath the
    // pictures.
    painter.drawPrimitive(QStyle::PE_Widget, option);

    if (m_pPixmapBack && !m_pPixmapBack->isNull()) {
        m_pPixmapBack->draw(rect(), &painter);
    }

    if (m_pPixmapVu && !m_pPixmapVu->isNull()) {
        const double widgetWidth = width();
        const double widgetHeight = height();
        const double pixmapWidth = m_pPixmapVu->width();
        const double pixmapHeight = m_pPixmapVu->height();
        const double peakSize = m_iPeakHoldSize;
        const bool drawPeak = m_iPeakHoldSize > 0 && m_dPeakParameter > 0.0;

        // Target and source are cut at the same fraction, so the picture is uncovered rather than
        // squeezed. At level 0.5 a widget 200 wide with a picture 100 wide shows source 0 to 50 on
        // target 0 to 100.
        if (m_bHorizontal) {
            const double a = std::clamp(widgetWidth * m_dParameter, 0.0, widgetWidth);
            const double b = std::clamp(pixmapWidth * m_dParameter, 0.0, pixmapWidth);
            m_pPixmapVu->draw(QRectF(0, 0, a, widgetHeight),
                    &painter,
                    QRectF(0, 0, b, pixmapHeight));
            if (drawPeak) {
                const double c = std::clamp(widgetWidth * m_dPeakParameter, 0.0, widgetWidth);
                const double d = std::clamp(pixmapWidth * m_dPeakParameter, 0.0, pixmapWidth);
                // The segment's size is in picture pixels and scales with the widget: 200 * 5 /
                // 100 = 10. At peak 0.8 it covers target 150 to 160 from source 75 to 80, ending
                // at the peak. The divisor is not 0, since setPixmaps() drops empty pictures.
                const double targetSize = widgetWidth * peakSize / pixmapWidth;
                m_pPixmapVu->draw(QRectF(c - targetSize, 0, targetSize, widgetHeight),
                        &painter,
                        QRectF(d - peakSize, 0, peakSize, pixmapHeight));
            }
        } else {
            // The vertical meter grows from the bottom, while y counts from the top. At level 0.25
            // a widget 200 high with a picture 100 high draws source 75 to 100 on target 150 to
            // 200.
            const double a = std::clamp(widgetHeight * m_dParameter, 0.0, widgetHeight);
            const double b = std::clamp(pixmapHeight * m_dParameter, 0.0, pixmapHeight);
            m_pPixmapVu->draw(QRectF(0, widgetHeight - a, widgetWidth, a),
                    &painter,
                    QRectF(0, pixmapHeight - b, pixmapWidth, b));
            if (drawPeak) {
                const double c = std::clamp(widgetHeight * m_dPeakParameter, 0.0, widgetHeight);
                const double d = std::clamp(pixmapHeight * m_dPeakParameter, 0.0, pixmapHeight);
                // The segment's top edge lies at the peak and the rest hangs below it: at peak 0.8
                // and size 5, source 20 to 25 goes to target 40 to 50.
                m_pPixmapVu->draw(
                        QRectF(0, widgetHeight - c, widgetWidth, widgetHeight * peakSize / pixmapHeight),
                        &painter,
                        QRectF(0, pixmapHeight - d, pixmapWidth, peakSize));
            }
        }
    }

    // Stored on every paint, also those Qt asks for itself, so maybeUpdate() does not repeat what
    // is already on screen.
    m_dLastParameter = m_dParameter;
    m_dLastPeakParameter = m_dPeakParameter;
}
