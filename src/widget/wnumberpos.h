#pragma once

#include "widget/wnumber.h"

class ControlProxy;
class QMouseEvent;

// Shows a deck's play position as elapsed time, remaining time or both; a
// left click advances the mode for every position label through
// "[Controls]" "ShowDurationRemaining". Without that control the mode is
// kept by this label alone. GUI thread.
class WNumberPos : public WNumber {
    Q_OBJECT
  public:
    enum class DisplayMode {
        Elapsed = 0,
        Remaining = 1,
        ElapsedAndRemaining = 2,
    };

    explicit WNumberPos(const QString& group, QWidget* pParent = nullptr);

  public slots:
    // The argument is ignored; the last elapsed time is shown again.
    void setValue(double value) override;
    void slotSetTimeElapsed(double elapsedSeconds);
    void slotTimeRemainingUpdated(double remainingSeconds);
    void slotSetDisplayMode(double value);

  protected:
    void mousePressEvent(QMouseEvent* pEvent) override;

  private:
    DisplayMode m_displayMode;
    double m_dOldTimeElapsed;
    ControlProxy* m_pTimeElapsed;
    ControlProxy* m_pTimeRemaining;
    ControlProxy* m_pShowTrackTimeRemaining;
};
