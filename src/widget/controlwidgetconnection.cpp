/*
 * Links a control to a skin widget through a ControlProxy and an optional transformer. A control
 * change arrives in slotControlValueChanged(), is turned into a parameter, transformed, and then
 * handed to the widget or written into one of its Qt properties. The parameter connection also
 * carries widget actions back, through the inverse transform, when its direction and emit bits
 * allow it. Both directions work on the control's parameter, while the widget also receives the
 * raw value.
 */
#include "widget/controlwidgetconnection.h"

#include <QVariant>
#include <QWidget>

#include "control/controlproxy.h"
#include "util/logger.h"
#include "widget/wbasewidget.h"

namespace {

const tarvo::Logger kLogger("ControlWidgetConnection");

// Six significant digits: 0.123456789 gives 0.123457, and 1234567 gives 1.23457e+06.
QString numberText(double value) {
    return QString::number(value, 'g', 6);
}

} // namespace

// Delivers no value yet, since the slot is still pure virtual while this constructor runs. The
// first delivery comes from Init() or from a derived constructor.
ControlWidgetConnection::ControlWidgetConnection(WBaseWidget* pBaseWidget,
        const ConfigKey& key,
        ValueTransformer* pTransformer)
        : m_pWidget(pBaseWidget),
          m_pControl(new ControlProxy(key, this)),
          m_pValueTransformer(pTransformer) {
    // By member: a connection by signature text looks the slot up by name.
    m_pControl->connectValueChanged(this, &ControlWidgetConnection::slotControlValueChanged);
}

ControlWidgetConnection::~ControlWidgetConnection() = default;

void ControlWidgetConnection::Init() {
    slotControlValueChanged(m_pControl->get());
}

const ConfigKey& ControlWidgetConnection::getKey() const {
    return m_pControl->getKey();
}

double ControlWidgetConnection::getControlParameter() const {
    double parameter = m_pControl->getParameter();
    if (m_pValueTransformer) {
        parameter = m_pValueTransformer->transform(parameter);
    }
    return parameter;
}

// Converts the value handed in rather than reading the control's current one, so the slot's result
// matches the change it was told about.
double ControlWidgetConnection::transformedParameterForValue(double value) const {
    double parameter = m_pControl->getParameterForValue(value);
    if (m_pValueTransformer) {
        parameter = m_pValueTransformer->transform(parameter);
    }
    return parameter;
}

// static
QString ControlParameterWidgetConnection::directionToString(int directionOption) {
    // The mask drops DIRECTION_IS_DEFAULT: 0x06 reads as TO_WIDGET, and 0x04 alone as NON.
    switch (directionOption & FROM_AND_TO_WIDGET) {
    case FROM_WIDGET:
        return QStringLiteral("FROM_WIDGET");
    case TO_WIDGET:
        return QStringLiteral("TO_WIDGET");
    case FROM_AND_TO_WIDGET:
        return QStringLiteral("FROM_AND_TO_WIDGET");
    default:
        return QStringLiteral("NON");
    }
}

// static
QString ControlParameterWidgetConnection::emitToString(int emitOption) {
    // Drops EMIT_IS_DEFAULT in the same way, so 0x05 reads as PRESS.
    switch (emitOption & PRESS_AND_RELEASE) {
    case PRESS:
        return QStringLiteral("PRESS");
    case RELEASE:
        return QStringLiteral("RELEASE");
    case PRESS_AND_RELEASE:
        return QStringLiteral("PRESS_AND_RELEASE");
    default:
        return QStringLiteral("NEVER");
    }
}

ControlParameterWidgetConnection::ControlParameterWidgetConnection(
        WBaseWidget* pBaseWidget,
        const ConfigKey& key,
        ValueTransformer* pTransformer,
        int directionOption,
        int emitOption)
        : ControlWidgetConnection(pBaseWidget, key, pTransformer),
          m_directionOption(directionOption),
          m_emitOption(emitOption) {
}

void ControlParameterWidgetConnection::slotControlValueChanged(double value) {
    if (!(m_directionOption & TO_WIDGET)) {
        return;
    }
    m_pWidget->onConnectedControlChanged(transformedParameterForValue(value), value);
}

// Ignores the emit option and the transformer; only the direction counts.
void ControlParameterWidgetConnection::resetControl() {
    if (m_directionOption & FROM_WIDGET) {
        m_pControl->reset();
    }
}

void ControlParameterWidgetConnection::setControlParameter(double parameter) {
    if (!(m_directionOption & FROM_WIDGET)) {
        return;
    }
    // Undoes the transform applied on the way to the widget, so the control gets a parameter on
    // its own scale.
    if (m_pValueTransformer) {
        parameter = m_pValueTransformer->transformInverse(parameter);
    }
    m_pControl->setParameter(parameter);
}

// Needs both PRESS here and FROM_WIDGET in setControlParameter(). With PRESS_AND_RELEASE, the
// press and the release each write.
void ControlParameterWidgetConnection::setControlParameterDown(double parameter) {
    if (m_emitOption & PRESS) {
        setControlParameter(parameter);
    }
}

void ControlParameterWidgetConnection::setControlParameterUp(double parameter) {
    if (m_emitOption & RELEASE) {
        setControlParameter(parameter);
    }
}

QString ControlParameterWidgetConnection::toDebugString() const {
    const ConfigKey& key = m_pControl->getKey();
    // One arg() call fills the places in a single pass, so a percent sign in a key is not taken
    // for a place marker.
    return QStringLiteral("%1,%2 Parameter: %3 Value: %4 Direction: %5 Emit: %6")
            .arg(key.group,
                    key.item,
                    numberText(m_pControl->getParameter()),
                    numberText(m_pControl->get()),
                    directionToString(m_directionOption),
                    emitToString(m_emitOption));
}

ControlWidgetPropertyConnection::ControlWidgetPropertyConnection(
        WBaseWidget* pBaseWidget,
        const ConfigKey& key,
        ValueTransformer* pTransformer,
        const QString& propertyName)
        : ControlWidgetConnection(pBaseWidget, key, pTransformer),
          m_propertyName(propertyName.toUtf8()) {
    // The property name is set by now and the class is final, so this call reaches the slot below.
    slotControlValueChanged(m_pControl->get());
}

void ControlWidgetPropertyConnection::slotControlValueChanged(double value) {
    QWidget* pWidget = m_pWidget->toQWidget();
    const QVariant current = pWidget->property(m_propertyName.constData());
    const double parameter = transformedParameterForValue(value);
    // The property's present type decides: a bool property gets true for 0.5 and false for 0, any
    // other gets the number itself.
    const QVariant newValue = current.type() == QVariant::Bool
            ? QVariant(parameter > 0.0)
            : QVariant(parameter);
    // Qt also returns false for a property the widget's class does not declare, though it stores
    // it as a dynamic one, so the warning covers that case too.
    if (!pWidget->setProperty(m_propertyName.constData(), newValue)) {
        kLogger.warning() << "Setting property" << m_propertyName
                          << "to widget failed. Value:" << newValue;
    }
}

// Shows the property as read back from the widget, not the value last sent.
QString ControlWidgetPropertyConnection::toDebugString() const {
    const ConfigKey& key = m_pControl->getKey();
    return QStringLiteral("%1,%2 Parameter: %3 Property: %4 Value: %5")
            .arg(key.group,
                    key.item,
                    numberText(m_pControl->getParameter()),
                    QString::fromUtf8(m_propertyName),
                    m_pWidget->toQWidget()->property(m_propertyName.constData()).toString());
}
