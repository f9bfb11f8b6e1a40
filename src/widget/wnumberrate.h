#pragma once

#include "widget/wnumber.h"

class ControlProxy;

// Shows a deck's playback rate as its signed deviation in percent, from the
// deck's rate, range and direction. GUI thread.
class WNumberRate : public WNumber {
    Q_OBJECT
  public:
    explicit WNumberRate(const QString& group, QWidget* pParent = nullptr);

  public slots:
    // The argument is ignored; the deck's controls give the value.
    void setValue(double value) override;

  private:
    ControlProxy* m_pRate;
    ControlProxy* m_pRateRange;
    ControlProxy* m_pRateDir;
};
