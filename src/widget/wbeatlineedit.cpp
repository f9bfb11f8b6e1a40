/*
 * Rescales the font on each font change before QLineEdit handles the event; the factor is 1.0
 * until setScaleFactor() changes it.
 */
#include "widget/wbeatlineedit.h"

#include <QEvent>

#include "widget/fontutils.h"

WBeatLineEdit::WBeatLineEdit(QWidget* pParent)
        : QLineEdit(pParent),
          m_scaleFactor(1.0) {
}

bool WBeatLineEdit::event(QEvent* pEvent) {
    if (pEvent->type() == QEvent::FontChange) {
        FontUtils::scalePixelSize(*this, m_scaleFactor);
    }
    return QLineEdit::event(pEvent);
}
