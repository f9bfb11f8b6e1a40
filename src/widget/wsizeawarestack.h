#pragma once

#include <QWidget>

#include "widget/wbasewidget.h"

class QResizeEvent;
class SizeAwareLayout;

// Shows the child whose minimum and maximum sizes fit the stack's size,
// chosen again on every resize: a large and a compact form of one panel.
class WSizeAwareStack : public QWidget, public WBaseWidget {
    Q_OBJECT
  public:
    explicit WSizeAwareStack(QWidget* pParent = nullptr);

    void addWidget(QWidget* pWidget);

  protected:
    bool event(QEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

  private:
    SizeAwareLayout* m_pLayout;
};
