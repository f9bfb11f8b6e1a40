#pragma once

class QWidget;

// Font handling shared by the skin's widgets. GUI thread.
class FontUtils {
  public:
    // On a font change: multiplies a pixel-sized font of the widget by the
    // scale factor, in place, since the font setter would send another font
    // change. A font sized in points stays as it is.
    static void scalePixelSize(const QWidget& widget, double scaleFactor);
};
