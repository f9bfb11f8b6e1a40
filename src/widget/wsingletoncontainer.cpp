/*
 * Set-up only looks the singleton up and keeps a guarded pointer; the move itself happens in
 * showEvent, so a widget named by several containers goes to the one being shown. After a failed
 * set-up the pointer stays null and showing the container moves nothing.
 */
#include "widget/wsingletoncontainer.h"

#include <QDomNode>
#include <QLayout>
#include <QVBoxLayout>

#include "skin/skincontext.h"

WSingletonContainer::WSingletonContainer(QWidget* pParent)
        : WWidgetGroup(pParent),
          m_pLayout(nullptr) {
}

void WSingletonContainer::setup(const QDomNode& node, const SkinContext& context) {
    setContentsMargins(0, 0, 0, 0);
    m_pLayout = new QVBoxLayout();
    m_pLayout->setSpacing(0);
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    setLayout(m_pLayout);

    const QDomElement objectName = SkinContext::selectElement(node, QStringLiteral("ObjectName"));
    if (objectName.isNull()) {
        context.logWarning(__FILE__, __LINE__, node)
                << "Need objectName attribute for Singleton tag";
        return;
    }
    const QString name = context.nodeToString(objectName);
    if (name.isEmpty()) {
        context.logWarning(__FILE__, __LINE__, node) << "Singleton tag's ObjectName is empty";
        return;
    }
    m_pWidget = context.getSingletonWidget(name);
    if (!m_pWidget) {
        context.logWarning(__FILE__, __LINE__, node)
                << "Asked for an unknown singleton widget:" << name;
    }
}

void WSingletonContainer::showEvent(QShowEvent* pEvent) {
    Q_UNUSED(pEvent);
    if (!m_pWidget || !m_pLayout) {
        return;
    }
    QWidget* pParent = m_pWidget->parentWidget();
    if (!pParent || pParent == this || !pParent->layout()) {
        return;
    }
    // Taking in a widget that holds this container would make it its own
    // ancestor.
    if (m_pWidget->isAncestorOf(this)) {
        return;
    }
    // removeWidget only ends the old layout's hold; addWidget then makes this container the
    // parent.
    pParent->layout()->removeWidget(m_pWidget);
    m_pLayout->addWidget(m_pWidget);
    // A change of parent hides a widget, so it has to be shown again.
    m_pWidget->show();
}
