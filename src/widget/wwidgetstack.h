#pragma once

#include <QMap>
#include <QSignalMapper>
#include <QStackedWidget>

#include "control/controlproxy.h"
#include "widget/wbasewidget.h"

class ControlObject;
class QShowEvent;
class WidgetStackControlListener;

// Shows one page at a time, chosen by a next, a previous and a current-page
// control and by each page's trigger control. Reacts to its controls only
// while visible; on being shown, the current-page control picks the page
// and every trigger is set to match. GUI thread.
class WWidgetStack : public QStackedWidget, public WBaseWidget {
    Q_OBJECT
  public:
    // Null controls give empty handles, which do nothing and read 0.
    WWidgetStack(QWidget* pParent,
            ControlObject* pNextControl,
            ControlObject* pPrevControl,
            ControlObject* pCurrentPageControl);

    // From here on page changes are written to the current-page control.
    void Init() override;

    // pTrigger may be null; onHideSelect is the page to show when this one
    // is hidden, -1 for the next page.
    void addWidgetWithControl(QWidget* pWidget, ControlObject* pTrigger, int onHideSelect);

    // Those of the current page; invalid without one.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool event(QEvent* pEvent) override;

  private slots:
    void onNextControlChanged(double v);
    void onPrevControlChanged(double v);
    void onCurrentPageControlChanged(double v);
    void onCurrentPageChanged(int index);
    void showIndex(int index);
    void hideIndex(int index);

  protected slots:
    void showEvent(QShowEvent* pEvent) override;

  private:
    QSignalMapper m_showMapper;
    QSignalMapper m_hideMapper;
    ControlProxy m_nextControl;
    ControlProxy m_prevControl;
    ControlProxy m_currentPageControl;
    QMap<int, int> m_hideMap;
    QMap<int, WidgetStackControlListener*> m_listeners;
};
