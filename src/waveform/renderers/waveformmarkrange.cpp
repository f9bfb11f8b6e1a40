/*
 * Reads a range's colours and controls from a skin node and tells from the controls where the
 * range lies and whether to show it. Control values are not cached, so start, end and active
 * follow the controls from call to call. The two fill images stay null until generateImage runs,
 * and they keep the size they were made with until it runs again.
 */
#include "waveform/renderers/waveformmarkrange.h"

#include <QDomNode>
#include <QPainter>

#include "skin/skincontext.h"
#include "util/logger.h"
#include "waveform/renderers/waveformsignalcolors.h"
#include "skin/wskincolor.h"

namespace {

const tarvo::Logger kLogger("WaveformMarkRange");

std::unique_ptr<ControlProxy> proxyFor(
        const QString& group, const QDomNode& node, const SkinContext& context, const char* key) {
    const QString item = context.selectString(node, QString::fromLatin1(key));
    if (item.isEmpty()) {
        // Gives null and not a proxy with an empty item, because the accessors below take null to
        // mean that the skin did not configure this control.
        return nullptr;
    }
    return std::make_unique<ControlProxy>(group, item);
}

double valueOrUnset(const std::unique_ptr<ControlProxy>& pControl) {
    // A named control that is not valid reads as -1 too, so callers need one check for both cases.
    return pControl && pControl->valid() ? pControl->get() : -1.0;
}

QImage filled(int width, int height, const QColor& color) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels and the translucent fill below blends with what is there,
    // so it has to be cleared first.
    image.fill(Qt::transparent);
    QColor fill = color;
    // Replaces the alpha of the skin colour, so an opaque colour is painted at 0.3 as well.
    fill.setAlphaF(0.3);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QBrush(fill));
    return image;
}

} // namespace

WaveformMarkRange::WaveformMarkRange(const QString& group,
        const QDomNode& node,
        const SkinContext& context,
        const WaveformSignalColors& colors) {
    m_activeColor.setNamedColor(context.selectString(node, QStringLiteral("Color")));
    m_disabledColor.setNamedColor(context.selectString(node, QStringLiteral("DisabledColor")));
    if (m_activeColor.isValid()) {
        m_activeColor = WSkinColor::getCorrectColor(m_activeColor);
    } else {
        m_activeColor = colors.getAxesColor();
        kLogger.debug() << "Didn't get mark Color, using parent's <AxesColor>:"
                        << m_activeColor;
    }
    if (!m_disabledColor.isValid()) {
        m_disabledColor = colors.getSignalColor();
        kLogger.debug() << "Didn't get mark DisabledColor, using parent's <SignalColor>:"
                        << m_disabledColor;
    }
    m_markStartPointControl = proxyFor(group, node, context, "StartControl");
    m_markEndPointControl = proxyFor(group, node, context, "EndControl");
    m_markEnabledControl = proxyFor(group, node, context, "EnabledControl");
}

WaveformMarkRange::~WaveformMarkRange() = default;

double WaveformMarkRange::start() const {
    return valueOrUnset(m_markStartPointControl);
}

double WaveformMarkRange::end() const {
    return valueOrUnset(m_markEndPointControl);
}

bool WaveformMarkRange::active() const {
    // A control that is named but not valid counts as enabled, like a missing one.
    if (!m_markEnabledControl || !m_markEnabledControl->valid()) {
        return true;
    }
    return m_markEnabledControl->get() > 0.0;
}

bool WaveformMarkRange::showRange() const {
    const double startValue = start();
    const double endValue = end();
    // A range from 5000 to 5000 has no length and is hidden; so is one from -1 to 5000, whose
    // start is unset.
    return startValue != endValue && startValue != -1.0 && endValue != -1.0;
}

void WaveformMarkRange::generateImage(int width, int height) {
    m_activeImage = filled(width, height, m_activeColor);
    m_disabledImage = filled(width, height, m_disabledColor);
}
