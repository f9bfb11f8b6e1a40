#pragma once

#include <QObject>

#include "control/controlproxy.h"

class ControlObject;

// Watches the trigger control of one page of a WWidgetStack: the trigger
// raised asks for the page, lowered asks to hide it; keeps the trigger at
// 1 while the page is current and 0 otherwise. Writes with its own handle
// as sender, so they do not come back as requests. GUI thread.
class WidgetStackControlListener : public QObject {
    Q_OBJECT
  public:
    // A null trigger gives an empty handle.
    WidgetStackControlListener(QObject* pParent, ControlObject* pTrigger, int index);

    // Sets the trigger through this listener's handle.
    void setControl(double value);

  signals:
    void switchToWidget();
    void hideWidget();

  public slots:
    void onCurrentWidgetChanged(int index);
    void slotValueChanged(double v);

  private:
    ControlProxy m_trigger;
    const int m_index;
};
