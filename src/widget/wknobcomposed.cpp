/*
 * Draws a knob by rotating one pixmap over a background. setup() reads pixmaps, angle range and
 * pivot offsets from the skin; a control change then asks for a repaint only if the angle differs
 * enough from the one last drawn. paintEvent() alone stores that angle, so m_dCurrentAngle tells
 * what is on the screen and not what the control holds. Mouse events go to the drag handler.
 */
#include "widget/wknobcomposed.h"

#include <QStyleOption>
#include <QStylePainter>
#include <cmath>

#include "skin/skincontext.h"
#include "util/logger.h"
#include "widget/wpixmapstore.h"

namespace {

const tarvo::Logger kLogger("WKnobComposed");

// Changes below this many degrees are not worth a repaint.
constexpr double kRepaintAngleDegrees = 0.01;

} // namespace

// With the default range of -230 to 50 degrees, the starting angle of 140 lies outside what
// parameters from 0 to 1 can give, so the first change before any painting asks for a repaint.
WKnobComposed::WKnobComposed(QWidget* pParent)
        : WWidget(pParent),
          m_dCurrentAngle(140.0),
          m_dMinAngle(-230.0),
          m_dMaxAngle(50.0),
          m_dKnobCenterXOffset(0.0),
          m_dKnobCenterYOffset(0.0),
          m_renderTimer(tarvo::Duration::fromMillis(20), tarvo::Duration::fromSeconds(1)) {
    connect(&m_renderTimer, &WidgetRenderTimer::update, this, QOverload<>::of(&QWidget::update));
}

void WKnobComposed::setup(const QDomNode& node, const SkinContext& context) {
    // Dropped first, so that a node without these elements does not keep pixmaps from an earlier
    // setup.
    m_pPixmapBack.clear();
    m_pKnob.clear();
    const double scaleFactor = context.getScaleFactor();

    const QDomElement backPath = SkinContext::selectElement(node, QStringLiteral("BackPath"));
    if (!backPath.isNull()) {
        setPixmapBackground(context.getPixmapSource(backPath),
                context.selectScaleMode(backPath, Paintable::STRETCH),
                scaleFactor);
    }
    const QDomElement knob = SkinContext::selectElement(node, QStringLiteral("Knob"));
    if (!knob.isNull()) {
        setPixmapKnob(context.getPixmapSource(knob),
                context.selectScaleMode(knob, Paintable::STRETCH),
                scaleFactor);
    }

    context.hasNodeSelectDouble(node, QStringLiteral("MinAngle"), &m_dMinAngle);
    context.hasNodeSelectDouble(node, QStringLiteral("MaxAngle"), &m_dMaxAngle);
    context.hasNodeSelectDouble(node, QStringLiteral("KnobCenterXOffset"), &m_dKnobCenterXOffset);
    context.hasNodeSelectDouble(node, QStringLiteral("KnobCenterYOffset"), &m_dKnobCenterYOffset);
    // Offsets are lengths and grow with the skin, angles do not: an offset of 4 at a scale factor
    // of 1.5 becomes 6 pixels.
    m_dKnobCenterXOffset *= scaleFactor;
    m_dKnobCenterYOffset *= scaleFactor;
}

void WKnobComposed::setPixmapBackground(
        const PixmapSource& source, Paintable::DrawMode mode, double scaleFactor) {
    m_pPixmapBack = WPixmapStore::getPaintable(source, mode, scaleFactor);
    if (m_pPixmapBack.isNull() || m_pPixmapBack->isNull()) {
        kLogger.debug() << metaObject()->className()
                        << "Error loading background pixmap:" << source.getPath();
    }
}

void WKnobComposed::setPixmapKnob(
        const PixmapSource& source, Paintable::DrawMode mode, double scaleFactor) {
    m_pKnob = WPixmapStore::getPaintable(source, mode, scaleFactor);
    // The first test is on the pointer, the second on the pixmap behind it. A failure is only
    // logged; paintEvent() then leaves the knob out.
    if (m_pKnob.isNull() || m_pKnob->isNull()) {
        kLogger.debug() << metaObject()->className()
                        << "Error loading knob pixmap:" << source.getPath();
    }
}

double WKnobComposed::angleForParameter(double parameter) const {
    // With the default range, 0.25 gives -230 + 280 * 0.25 = -160 degrees. The parameter is not
    // clamped, and a maximum below the minimum turns the knob the other way.
    return m_dMinAngle + (m_dMaxAngle - m_dMinAngle) * parameter;
}

void WKnobComposed::onConnectedControlChanged(double parameter, double value) {
    Q_UNUSED(value);
    // Also after an angle that was no number.
    if (!(std::abs(angleForParameter(parameter) - m_dCurrentAngle) <= kRepaintAngleDegrees)) {
        update();
    }
}

void WKnobComposed::mousePressEvent(QMouseEvent* pEvent) {
    m_handler.mousePressEvent(this, pEvent);
}

void WKnobComposed::mouseReleaseEvent(QMouseEvent* pEvent) {
    m_handler.mouseReleaseEvent(this, pEvent);
}

void WKnobComposed::mouseMoveEvent(QMouseEvent* pEvent) {
    m_handler.mouseMoveEvent(this, pEvent);
}

void WKnobComposed::wheelEvent(QWheelEvent* pEvent) {
    m_handler.wheelEvent(this, pEvent);
}

void WKnobComposed::paintEvent(QPaintEvent* pEvent) {
    Q_UNUSED(pEvent);
    QStyleOption option;
    option.initFrom(this);
    QStylePainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Lets the style draw the widget's own background, which a style sheet needs in a widget with
    // its own paintEvent().
    painter.drawPrimitive(QStyle::PE_Widget, option);

    if (m_pPixmapBack) {
        m_pPixmapBack->draw(rect(), &painter, m_pPixmapBack->rect());
    }

    if (m_pKnob && !m_pKnob->isNull()) {
        const double cx = width() / 2.0 + m_dKnobCenterXOffset;
        const double cy = height() / 2.0 + m_dKnobCenterYOffset;
        const double angle = angleForParameter(getControlParameterDisplay());
        // Stored even when it is not finite, so that the next change compares against it and asks
        // for a repaint.
        m_dCurrentAngle = angle;
        // A parameter that is no number gives no rotation to draw with.
        if (!std::isfinite(angle)) {
            return;
        }
        // Moves the origin to the pivot before rotating, because rotate() turns about the origin.
        // The target rectangle is shifted back by the same amount: in a 40 by 40 widget with no
        // offsets it runs from -20 to 20 both ways.
        painter.translate(cx, cy);
        painter.rotate(angle);
        m_pKnob->drawCentered(QRectF(rect()).translated(-cx, -cy), &painter, m_pKnob->rect());
    }
}
