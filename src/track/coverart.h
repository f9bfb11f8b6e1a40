#pragma once

#include <QImage>

#include "track/coverinfo.h"

// A cover description with the image it points to, once loaded.
class CoverArt : public CoverInfo {
  public:
    CoverArt() = default;
    CoverArt(const CoverInfo& info, const QImage& image, int resizedToWidth)
            : CoverInfo(info),
              image(image),
              resizedToWidth(resizedToWidth) {
    }
    CoverArt(const CoverArt&) = default;
    CoverArt& operator=(const CoverArt&) = default;
    ~CoverArt() override = default;

    // Null when nothing was loaded.
    QImage image;
    // The width the image was scaled to; 0 when it keeps its decoded size.
    int resizedToWidth = 0;
};
