#pragma once

#include <QWidget>

#include "widget/wbasewidget.h"

class ControlProxy;

// The base of the plain skin widgets: a read-only property "value" (the
// display connection's parameter), font scaling by the skin's scale factor
// and touch events translated into mouse events. A touch sequence begun
// while "[Controls]" "touch_shift" is non-zero acts as the right button.
class WWidget : public QWidget, public WBaseWidget {
    Q_OBJECT
    Q_PROPERTY(double value READ getControlParameterDisplay)
  public:
    explicit WWidget(QWidget* pParent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~WWidget() override;

    bool touchShift() const;

    // The skin's scale factor, by which pixel-sized fonts grow or shrink.
    void setScaleFactor(double scaleFactor) {
        m_scaleFactor = scaleFactor;
    }

  protected:
    bool event(QEvent* pEvent) override;

    // Ends a touch sequence's choice of mouse button.
    void resetActiveTouchButton() {
        m_activeTouchButton = Qt::NoButton;
    }

    // Set from the skin context during a subclass's set-up.
    double m_scaleFactor;

  private:
    Qt::MouseButtons m_activeTouchButton;
    ControlProxy* m_pTouchShift;
};
