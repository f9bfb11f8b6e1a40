#pragma once

#include "widget/wnumber.h"

// Shows a gain factor in decibels; a gain of 0 is minus infinity. GUI
// thread.
class WNumberDb : public WNumber {
    Q_OBJECT
  public:
    explicit WNumberDb(QWidget* pParent = nullptr);

  public slots:
    void setValue(double value) override;
};
