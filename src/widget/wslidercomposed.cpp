/*
 * Keeps a drag handler in step with the widget's geometry and draws the track and handle pixmaps.
 * The private setters store orientation and lengths twice, in the widget for measuring and
 * painting and in the handler for its own work, so geometry must change through them alone. Mouse
 * and wheel events go straight to the handler. Painting asks it where the display parameter lies,
 * so the drawn handle follows that parameter and not a stored position.
 */
#include "widget/wslidercomposed.h"

#include <QStyleOption>
#include <QStylePainter>
#include <algorithm>
#include <cmath>

#include "skin/skincontext.h"
#include "util/logger.h"
#include "widget/controlwidgetconnection.h"
#include "widget/wpixmapstore.h"

namespace {

const tarvo::Logger kLogger("WSliderComposed");

// The fewest digits that read back as the same double: 0.1 prints as 0.1, not with a tail of
// rounding digits.
QString shortest(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

WSliderComposed::WSliderComposed(QWidget* pParent)
        : WWidget(pParent),
          m_dHandleLength(0.0),
          m_dSliderLength(0.0),
          m_bHorizontal(false),
          m_renderTimer(tarvo::Duration::fromMillis(20), tarvo::Duration::fromSeconds(1)) {
    connect(&m_renderTimer, &WidgetRenderTimer::update, this, QOverload<>::of(&QWidget::update));
}

void WSliderComposed::setHandleLength(double length) {
    m_dHandleLength = length;
    m_handler.setHandleLength(length);
}

void WSliderComposed::setSliderLength(double length) {
    m_dSliderLength = length;
    m_handler.setSliderLength(length);
}

void WSliderComposed::setHorizontal(bool horizontal) {
    m_bHorizontal = horizontal;
    m_handler.setHorizontal(horizontal);
}

int WSliderComposed::extent() const {
    return m_bHorizontal ? width() : height();
}

void WSliderComposed::setup(const QDomNode& node, const SkinContext& context) {
    // Dropped first, so that a repeated set-up whose node names no Slider keeps no old track
    // image.
    m_pSlider.clear();
    m_pHandle.clear();
    const double scaleFactor = context.getScaleFactor();

    const QDomElement slider = SkinContext::selectElement(node, QStringLiteral("Slider"));
    if (!slider.isNull()) {
        setSliderPixmap(context.getPixmapSource(slider),
                context.selectScaleMode(slider, Paintable::FIXED),
                scaleFactor);
    }

    setSliderLength(extent());

    // A missing Handle gives an empty source, which is logged.
    const QDomElement handle = SkinContext::selectElement(node, QStringLiteral("Handle"));
    setHandlePixmap(context.selectBool(node, QStringLiteral("Horizontal"), false),
            context.getPixmapSource(handle),
            context.selectScaleMode(handle, Paintable::FIXED),
            scaleFactor);

    QString eventWhileDrag;
    // Matches case-sensitively anywhere in the text and only switches off; without a match the
    // handler keeps its setting.
    if (context.hasNodeSelectString(node, QStringLiteral("EventWhileDrag"), &eventWhileDrag) &&
            eventWhileDrag.contains(QLatin1String("no"))) {
        m_handler.setEmitWhileDragging(false);
    }

    if (!connections().isEmpty()) {
        ControlParameterWidgetConnection* pConnection = connections().first();
        // Only an option marked as default is replaced; a connection without that flag keeps its
        // own.
        if (pConnection->emitOption() & ControlParameterWidgetConnection::EMIT_IS_DEFAULT) {
            pConnection->setEmitOption(ControlParameterWidgetConnection::PRESS_AND_RELEASE);
        }
    }
}

void WSliderComposed::setSliderPixmap(
        const PixmapSource& source, Paintable::DrawMode mode, double scaleFactor) {
    m_pSlider = WPixmapStore::getPaintable(source, mode, scaleFactor);
    if (!m_pSlider) {
        kLogger.debug() << "WSliderComposed: Error loading slider pixmap:" << source.getPath();
        return;
    }
    // An image that could not be read has no size to take.
    if (mode == Paintable::FIXED && m_pSlider->size().isValid()) {
        // A fixed size stops layouts from stretching the widget, so the track image is drawn at
        // its own size.
        setFixedSize(m_pSlider->size());
    }
}

void WSliderComposed::setHandlePixmap(bool horizontal,
        const PixmapSource& source,
        Paintable::DrawMode mode,
        double scaleFactor) {
    // Orientation first: calculateHandleLength picks its axis by it.
    setHorizontal(horizontal);
    m_pHandle = WPixmapStore::getPaintable(source, mode, scaleFactor);
    // Set even for a missing handle, which gives 0, so that no old length stays in the handler.
    setHandleLength(calculateHandleLength());
    if (!m_pHandle) {
        kLogger.debug() << "WSliderComposed: Error loading handle pixmap:" << source.getPath();
        return;
    }
    // Replays the current parameter, so that the handler takes it with the new handle length; the
    // second argument is ignored.
    onConnectedControlChanged(getControlParameter(), 0.0);
    update();
}

// FIXED, STRETCH and TILE use the image's own extent along the slider. STRETCH_ASPECT scales it as
// the image is fitted across: a 20 x 10 handle on a vertical slider 40 wide becomes 40 * 10 / 20 =
// 20 long. An image with no extent across returns its own length, which avoids a division by zero,
// and other modes give 0.
double WSliderComposed::calculateHandleLength() {
    if (!m_pHandle) {
        return 0.0;
    }
    const Paintable::DrawMode mode = m_pHandle->drawMode();
    const double imageWidth = m_pHandle->width();
    const double imageHeight = m_pHandle->height();
    const bool natural =
            mode == Paintable::FIXED || mode == Paintable::STRETCH || mode == Paintable::TILE;
    if (m_bHorizontal) {
        if (natural || imageHeight == 0.0) {
            return imageWidth;
        }
        if (mode == Paintable::STRETCH_ASPECT) {
            return height() * imageWidth / imageHeight;
        }
    } else {
        if (natural || imageWidth == 0.0) {
            return imageHeight;
        }
        if (mode == Paintable::STRETCH_ASPECT) {
            return width() * imageHeight / imageWidth;
        }
    }
    return 0.0;
}

void WSliderComposed::onConnectedControlChanged(double dParameter, double dValue) {
    Q_UNUSED(dValue);
    m_handler.takeParameter(this, dParameter);
}

void WSliderComposed::mousePressEvent(QMouseEvent* pEvent) {
    m_handler.mousePressEvent(this, pEvent);
}

void WSliderComposed::mouseReleaseEvent(QMouseEvent* pEvent) {
    m_handler.mouseReleaseEvent(this, pEvent);
}

void WSliderComposed::mouseMoveEvent(QMouseEvent* pEvent) {
    m_handler.mouseMoveEvent(this, pEvent);
}

void WSliderComposed::wheelEvent(QWheelEvent* pEvent) {
    m_handler.wheelEvent(this, pEvent);
}

void WSliderComposed::resizeEvent(QResizeEvent* pEvent) {
    Q_UNUSED(pEvent);
    // The handler needs both new lengths before it is asked for a position. Under STRETCH_ASPECT
    // the handle's length itself follows the widget's size.
    setHandleLength(calculateHandleLength());
    setSliderLength(extent());
    const double parameter = getControlParameter();
    m_handler.setPosition(m_handler.positionForParameter(parameter));
    m_handler.forgetLastValue();
    onConnectedControlChanged(parameter, 0.0);
}

void WSliderComposed::paintEvent(QPaintEvent* pEvent) {
    Q_UNUSED(pEvent);
    QStyleOption option;
    option.initFrom(this);
    QStylePainter painter(this);
    // A QWidget subclass with its own paintEvent gets its style sheet background only by drawing
    // PE_Widget itself.
    painter.drawPrimitive(QStyle::PE_Widget, option);

    if (m_pSlider && !m_pSlider->isNull()) {
        m_pSlider->draw(rect(), &painter);
    }

    if (m_pHandle && !m_pHandle->isNull()) {
        double d = std::round(m_handler.positionForParameter(getControlParameterDisplay()));
        // A parameter that is no number has no place; one far outside the
        // range draws off the widget anyway, so it is held just beyond it,
        // where the painter's integer rectangles cannot overflow.
        if (!std::isfinite(d)) {
            return;
        }
        // With an extent of 100 and a handle of 20 the limit is 121: at 121 the handle starts past
        // the far edge, at -121 it ends at -101. The larger of the two lengths covers a stored
        // length that differs from the present size.
        const double offWidget =
                std::max<double>(extent(), m_dSliderLength) + m_dHandleLength + 1.0;
        d = std::clamp(d, -offWidget, offWidget);
        if (m_bHorizontal) {
            m_pHandle->draw(QRectF(d, 0, m_dHandleLength, height()), &painter);
        } else {
            m_pHandle->draw(QRectF(0, d, width(), m_dHandleLength), &painter);
        }
    }
}

void WSliderComposed::fillDebugTooltip(QStringList* debug) {
    WBaseWidget::fillDebugTooltip(debug);
    *debug << QStringLiteral("Horizontal: %1").arg(debugText(m_bHorizontal))
           << QStringLiteral("SliderPosition: %1")
                      .arg(shortest(m_handler.positionForParameter(getControlParameterDisplay())))
           << QStringLiteral("SliderLength: %1").arg(extent())
           << QStringLiteral("HandleLength: %1").arg(shortest(m_dHandleLength));
}
