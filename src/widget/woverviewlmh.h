#pragma once

#include "widget/woverview.h"

// The overview drawn as the low, mid and high band: three overlaid lines in
// the skin's three band colours.
class WOverviewLMH : public WOverview {
  public:
    WOverviewLMH(const char* pGroup, UserSettingsPointer pConfig, QWidget* pParent = nullptr);

  private:
    bool drawNextPixmapPart() override;
};
