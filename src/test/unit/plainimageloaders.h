#pragma once

#include <QSharedPointer>

#include "skin/imgloader.h"
#include "skin/wimagestore.h"
#include "skin/wskincolor.h"
#include "widget/wpixmapstore.h"

// A parsed skin leaves its colour scheme's image filters in the process-wide
// stores, as the program wants; a test that parses skins puts the plain
// loaders back when it ends, so that later tests see unfiltered pictures.
class PlainImageLoaders {
  public:
    PlainImageLoaders() = default;
    ~PlainImageLoaders() {
        const QSharedPointer<ImgSource> pLoader(new ImgLoader());
        WPixmapStore::setLoader(pLoader);
        WImageStore::setLoader(pLoader);
        WSkinColor::setLoader(pLoader);
    }
    PlainImageLoaders(const PlainImageLoaders&) = delete;
    PlainImageLoaders& operator=(const PlainImageLoaders&) = delete;
};
