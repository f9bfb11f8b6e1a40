/*
 * Fans a widget's input out to its control connections and reads values back from them. A write
 * goes to each connection of the chosen list in turn, while a read asks only the first one, so the
 * order in which connections were added decides which value is read. Left calls fall back to the
 * plain list, right calls do not. The display connection is a second pointer to a connection held
 * in one of the lists, and only the lists delete.
 */
#include "widget/wbasewidget.h"

#include <QWidget>

#include "util/cmdlineargs.h"
#include "util/plaintooltip.h"
#include "widget/controlwidgetconnection.h"

namespace {

QString sizePolicyName(QSizePolicy::Policy policy) {
    switch (policy) {
    case QSizePolicy::Fixed:
        return QStringLiteral("Fixed");
    case QSizePolicy::Minimum:
        return QStringLiteral("Minimum");
    case QSizePolicy::MinimumExpanding:
        return QStringLiteral("MinimumExpanding");
    case QSizePolicy::Maximum:
        return QStringLiteral("Maximum");
    case QSizePolicy::Preferred:
        return QStringLiteral("Preferred");
    case QSizePolicy::Expanding:
        return QStringLiteral("Expanding");
    case QSizePolicy::Ignored:
        return QStringLiteral("Ignored");
    }
    // A value that matches no enumerator is shown as its number: 2, for example, gives "2".
    return QString::number(static_cast<int>(policy));
}

// Takes each pointer out of the list before deleting it, so the list holds no dangling pointer
// while a connection's destructor runs. Connections go in reverse of the order they were added.
template<typename T>
void deleteFromLast(QList<T*>* pList) {
    while (!pList->isEmpty()) {
        delete pList->takeLast();
    }
}

using Connections = QList<ControlParameterWidgetConnection*>;

// The first list unless it is empty.
const Connections& leftOrPlain(const Connections& left, const Connections& plain) {
    // The result refers to one of the arguments, so the lists passed must outlive its use; the
    // callers here pass members. When both are empty the result is the empty plain list, and a
    // reader must check for that before calling first().
    return left.isEmpty() ? plain : left;
}

} // namespace

WBaseWidget::WBaseWidget(QWidget* pWidget)
        : m_pDisplayConnection(nullptr),
          m_pWidget(pWidget) {
}

// C++ destroys bases in reverse order, so with the Qt widget class inherited first, m_pWidget
// still points to a live QWidget while the connections are deleted here.
WBaseWidget::~WBaseWidget() {
    // Cleared first because it points to a connection that one of the lists below deletes.
    m_pDisplayConnection = nullptr;
    deleteFromLast(&m_leftConnections);
    deleteFromLast(&m_rightConnections);
    deleteFromLast(&m_connections);
    deleteFromLast(&m_propertyConnections);
}

void WBaseWidget::Init() {
    if (m_pDisplayConnection) {
        m_pDisplayConnection->Init();
    }
}

void WBaseWidget::addConnection(ControlParameterWidgetConnection* pConnection) {
    m_connections.append(pConnection);
}

void WBaseWidget::addLeftConnection(ControlParameterWidgetConnection* pConnection) {
    m_leftConnections.append(pConnection);
}

void WBaseWidget::addRightConnection(ControlParameterWidgetConnection* pConnection) {
    m_rightConnections.append(pConnection);
}

void WBaseWidget::addPropertyConnection(ControlWidgetPropertyConnection* pConnection) {
    m_propertyConnections.append(pConnection);
}

// Only stores the pointer. A later call replaces the earlier connection without deleting it, as
// its list still owns it.
void WBaseWidget::setDisplayConnection(ControlParameterWidgetConnection* pConnection) {
    m_pDisplayConnection = pConnection;
}

// Only the first connection answers, although setControlParameter() writes to all of them. Calling
// first() on an empty list is not allowed, hence the 0.0.
double WBaseWidget::getControlParameter() const {
    return m_connections.isEmpty() ? 0.0 : m_connections.first()->getControlParameter();
}

double WBaseWidget::getControlParameterLeft() const {
    const Connections& connections = leftOrPlain(m_leftConnections, m_connections);
    return connections.isEmpty() ? 0.0 : connections.first()->getControlParameter();
}

// No fallback to the plain list: with one plain connection at 0.7 and no left or right one, this
// returns 0.0 while getControlParameterLeft() returns 0.7.
double WBaseWidget::getControlParameterRight() const {
    return m_rightConnections.isEmpty() ? 0.0 : m_rightConnections.first()->getControlParameter();
}

double WBaseWidget::getControlParameterDisplay() const {
    return m_pDisplayConnection ? m_pDisplayConnection->getControlParameter() : 0.0;
}

void WBaseWidget::resetControlParameter() {
    for (ControlParameterWidgetConnection* pConnection : qAsConst(m_connections)) {
        pConnection->resetControl();
    }
}

// qAsConst() keeps the range-for from detaching the implicitly shared list, which could copy it.
// Without connections the loop does nothing.
void WBaseWidget::setControlParameter(double parameter) {
    for (ControlParameterWidgetConnection* pConnection : qAsConst(m_connections)) {
        pConnection->setControlParameter(parameter);
    }
}

void WBaseWidget::setControlParameterDown(double parameter) {
    for (ControlParameterWidgetConnection* pConnection : qAsConst(m_connections)) {
        pConnection->setControlParameterDown(parameter);
    }
}

void WBaseWidget::setControlParameterUp(double parameter) {
    for (ControlParameterWidgetConnection* pConnection : qAsConst(m_connections)) {
        pConnection->setControlParameterUp(parameter);
    }
}

// One list is used, never both: as soon as a left connection exists, the plain ones no longer get
// left presses. Down and up choose the list separately, so a left connection added between the two
// would send the release to other connections than the press.
void WBaseWidget::setControlParameterLeftDown(double parameter) {
    for (ControlParameterWidgetConnection* pConnection :
            leftOrPlain(m_leftConnections, m_connections)) {
        pConnection->setControlParameterDown(parameter);
    }
}

void WBaseWidget::setControlParameterLeftUp(double parameter) {
    for (ControlParameterWidgetConnection* pConnection :
            leftOrPlain(m_leftConnections, m_connections)) {
        pConnection->setControlParameterUp(parameter);
    }
}

// With an empty right list the call has no effect, so a widget that has plain connections alone
// does not react to it.
void WBaseWidget::setControlParameterRightDown(double parameter) {
    for (ControlParameterWidgetConnection* pConnection : qAsConst(m_rightConnections)) {
        pConnection->setControlParameterDown(parameter);
    }
}

void WBaseWidget::setControlParameterRightUp(double parameter) {
    for (ControlParameterWidgetConnection* pConnection : qAsConst(m_rightConnections)) {
        pConnection->setControlParameterUp(parameter);
    }
}

// Keeps the unconverted text too, since updateTooltip() needs it to rebuild the developer tooltip.
void WBaseWidget::setBaseTooltip(const QString& tooltip) {
    m_baseTooltip = tooltip;
    // A skin's words, effect names, tags: shown as they are.
    m_pWidget->setToolTip(tarvo::plainToolTip(tooltip));
}

void WBaseWidget::updateTooltip() {
    if (!CommandLineArgs::instance().getDeveloper()) {
        return;
    }
    // Built anew from m_baseTooltip and not from the widget's current tooltip, which already holds
    // debug lines after the first call and would grow with each event.
    QStringList debug;
    fillDebugTooltip(&debug);
    if (!m_baseTooltip.isEmpty()) {
        debug.append(QStringLiteral("Tooltip: \"%1\"").arg(m_baseTooltip));
    }
    // The skin's words among them; any markup of the base shows as text.
    m_pWidget->setToolTip(tarvo::plainToolTip(debug.join(QStringLiteral("\n"))));
}

// Appends to pDebug without clearing it. Being virtual, it lets updateTooltip() collect the lines
// of derived classes as well.
void WBaseWidget::fillDebugTooltip(QStringList* pDebug) {
    const QSizePolicy policy = m_pWidget->sizePolicy();
    *pDebug << QStringLiteral("ClassName: %1").arg(m_pWidget->metaObject()->className())
            << QStringLiteral("ObjectName: %1").arg(m_pWidget->objectName())
            << QStringLiteral("Position: %1").arg(debugText(m_pWidget->pos()))
            << QStringLiteral("SizePolicy: %1,%2")
                       .arg(sizePolicyName(policy.horizontalPolicy()),
                               sizePolicyName(policy.verticalPolicy()))
            << QStringLiteral("Size: %1").arg(debugText(m_pWidget->size()))
            << QStringLiteral("SizeHint: %1").arg(debugText(m_pWidget->sizeHint()))
            << QStringLiteral("MinimumSizeHint: %1")
                       .arg(debugText(m_pWidget->minimumSizeHint()));
    for (const ControlParameterWidgetConnection* pConnection : qAsConst(m_leftConnections)) {
        *pDebug << QStringLiteral("LeftConnection: %1").arg(pConnection->toDebugString());
    }
    for (const ControlParameterWidgetConnection* pConnection : qAsConst(m_rightConnections)) {
        *pDebug << QStringLiteral("RightConnection: %1").arg(pConnection->toDebugString());
    }
    for (const ControlParameterWidgetConnection* pConnection : qAsConst(m_connections)) {
        *pDebug << QStringLiteral("Connection: %1").arg(pConnection->toDebugString());
    }
    // This connection is also in one of the lists, so it appears a second time here, marked by its
    // role.
    if (m_pDisplayConnection) {
        *pDebug << QStringLiteral("DisplayConnection: %1")
                           .arg(m_pDisplayConnection->toDebugString());
    }
}
