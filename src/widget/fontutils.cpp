/*
 * Rescales a widget's pixel-sized font in place.
 */
#include "widget/fontutils.h"

#include <QFont>
#include <QWidget>

void FontUtils::scalePixelSize(const QWidget& widget, double scaleFactor) {
    QFont& currentFont = const_cast<QFont&>(widget.font());
    const int pixelSize = currentFont.pixelSize();
    // pixelSize() is -1 for a font set in points.
    if (pixelSize > 0) {
        // The cast drops the fraction: 13 at 1.5 gives 19.
        currentFont.setPixelSize(static_cast<int>(scaleFactor * pixelSize));
    }
}
