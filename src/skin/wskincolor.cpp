/*
 * Passes skin colours to a replaceable loader, which starts out as an ImgLoader.
 */
#include "skin/wskincolor.h"

#include "skin/imgloader.h"

QSharedPointer<ImgSource> WSkinColor::s_loader(new ImgLoader());

QColor WSkinColor::getCorrectColor(QColor color) {
    return s_loader->getCorrectColor(color);
}

void WSkinColor::setLoader(QSharedPointer<ImgSource> pLoader) {
    s_loader = pLoader;
}
