#include "widget/wbeatlineedit.h"

#include <QEvent>

WBeatLineEdit::WBeatLineEdit(QWidget* pParent)
        : QLineEdit(pParent),
          m_scaleFactor(1.0) {
}

bool WBeatLineEdit::event(QEvent* pEvent) {
    if (pEvent->type() == QEvent::FontChange) {
        // Changed in place: the font setter would send another FontChange.
        QFont& currentFont = const_cast<QFont&>(font());
        const int pixelSize = currentFont.pixelSize();
        if (pixelSize > 0) {
            currentFont.setPixelSize(static_cast<int>(m_scaleFactor * pixelSize));
        }
    }
    return QLineEdit::event(pEvent);
}
