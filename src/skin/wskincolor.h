#pragma once

#include <QColor>
#include <QSharedPointer>

#include "skin/imgsource.h"

// Corrects the colours that a skin names through its colour scheme. GUI
// thread.
class WSkinColor {
  public:
    // Unchanged with a plain loader; else every colour filter of the scheme
    // in order.
    static QColor getCorrectColor(QColor color);
    static void setLoader(QSharedPointer<ImgSource> pLoader);

  private:
    static QSharedPointer<ImgSource> s_loader;
};
