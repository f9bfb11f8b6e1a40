/*
 * Keeps, per widget, the control behind each mouse button, and reports it when a press or release
 * reaches that widget while listening is on. Registration fills the table and the filter only
 * reads it, so events of unregistered widgets pass through untouched.
 */
#include "controllers/controllerlearningeventfilter.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include "control/controlobject.h"

namespace {

// The emit option bits of a skin connection (press 1, release 2).
constexpr int kEmitOnPress = 0x01;
constexpr int kEmitOnRelease = 0x02;

} // namespace

ControllerLearningEventFilter::ControllerLearningEventFilter(QObject* pParent)
        : QObject(pParent) {
    qRegisterMetaType<ControlObject*>("ControlObject*");
}

void ControllerLearningEventFilter::registerWidgetClick(
        QWidget* pWidget, int button, ControlObject* pControl, int emitOption) {
    if (!pWidget || !pControl) {
        return;
    }
    // Connects once per widget: an entry stays until its widget is destroyed, so later
    // registrations find the handler in place. The destroyed pointer serves only as a key.
    if (!m_widgetControlInfo.contains(pWidget)) {
        connect(pWidget, &QObject::destroyed, this, [this](QObject* pObject) {
            m_widgetControlInfo.remove(pObject);
        });
    }
    ClickInfo& info = m_widgetControlInfo[pWidget];
    Click* pClick = &info.plain;
    if (button == Qt::LeftButton) {
        pClick = &info.left;
    } else if (button == Qt::RightButton) {
        pClick = &info.right;
    }
    pClick->pControl = pControl;
    pClick->emitOption = emitOption;
}

bool ControllerLearningEventFilter::eventFilter(QObject* pObject, QEvent* pEvent) {
    const bool press = pEvent->type() == QEvent::MouseButtonPress;
    const bool release = pEvent->type() == QEvent::MouseButtonRelease;
    if (!m_listening || !(press || release)) {
        return false;
    }
    const auto found = m_widgetControlInfo.constFind(pObject);
    if (found == m_widgetControlInfo.constEnd()) {
        return false;
    }
    const auto* pMouseEvent = static_cast<QMouseEvent*>(pEvent);
    const Click* pClick = nullptr;
    if (pMouseEvent->button() == Qt::LeftButton) {
        // A left control that has been deleted reads as null here, so the plain one takes over
        // again.
        pClick = found->left.pControl ? &found->left : &found->plain;
    } else if (pMouseEvent->button() == Qt::RightButton) {
        pClick = &found->right;
    }
    if (!pClick || !pClick->pControl) {
        return false;
    }
    // One signal per click: on the press, or on the release for a control
    // that the widget writes on release only.
    const bool onPress = (pClick->emitOption & kEmitOnPress) ||
            !(pClick->emitOption & kEmitOnRelease);
    // With option 3 or 0 the press emits; with 2 the release does. The other half of the click is
    // still consumed below.
    if (onPress == press) {
        emit controlClicked(pClick->pControl.data());
    }
    return true;
}

void ControllerLearningEventFilter::startListening() {
    m_listening = true;
}

void ControllerLearningEventFilter::stopListening() {
    m_listening = false;
}
