#pragma once

#include "widget/woverview.h"

// The overview drawn as one line per channel in a mix of the skin's three
// RGB band colours, weighted by the bands.
class WOverviewRGB : public WOverview {
  public:
    WOverviewRGB(const char* pGroup, UserSettingsPointer pConfig, QWidget* pParent = nullptr);

  private:
    bool drawNextPixmapPart() override;
};
