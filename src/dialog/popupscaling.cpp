#include "dialog/popupscaling.h"

#include <QRect>
#include <QWidget>
#include <cmath>

#include "widget/scaledfonts.h"

namespace {

int scaled(int length, double scaleFactor) {
    return static_cast<int>(std::lround(length * scaleFactor));
}

QRect scaled(const QRect& rect, double scaleFactor) {
    return QRect(scaled(rect.x(), scaleFactor),
            scaled(rect.y(), scaleFactor),
            scaled(rect.width(), scaleFactor),
            scaled(rect.height(), scaleFactor));
}

} // namespace

void scaleFixedPopup(QWidget* pPopup, double scaleFactor) {
    if (!pPopup || !(scaleFactor > 0.0) || scaleFactor == 1.0) {
        return;
    }
    const QSize size = pPopup->size();
    pPopup->setFixedSize(scaled(size.width(), scaleFactor), scaled(size.height(), scaleFactor));
    for (QWidget* pChild : pPopup->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        pChild->setGeometry(scaled(pChild->geometry(), scaleFactor));
    }
    ScaledFonts::apply(pPopup, scaleFactor);
}
