#pragma once

#include "skin/imgsource.h"

// Reads image files, preferring their "@2x" and "@3x" variants on screens
// whose scale factor asks for them; the image is scaled while it is read.
class ImgLoader : public ImgSource {
  public:
    ImgLoader() = default;

    QImage* getImage(const QString& fileName, double scaleFactor) override;

    // "<dir>/<base up to the first dot><suffix>.<rest>"; the dir is "." for
    // a name without one, and a search path prefix ("skin:") for a name
    // that has one and no slash.
    static QString variantFileName(const QString& fileName, const QString& suffix);
};
