#pragma once

#include "widget/woverview.h"

// The overview drawn as one line per sample whose hue is the low band
// colour's and whose saturation and value fall with the share of high and
// low energy.
class WOverviewHSV : public WOverview {
  public:
    WOverviewHSV(const char* pGroup, UserSettingsPointer pConfig, QWidget* pParent = nullptr);

  private:
    bool drawNextPixmapPart() override;
};
