#pragma once

#include <QPointer>

#include "widget/wwidgetgroup.h"

class QLayout;
class QShowEvent;

// Shows a widget that the skin defines once (a singleton): whenever a
// container naming it is shown, the widget moves into that container's
// layout. GUI thread.
class WSingletonContainer : public WWidgetGroup {
    Q_OBJECT
  public:
    explicit WSingletonContainer(QWidget* pParent = nullptr);

    // Replaces the group's set-up: a vertical layout and the singleton
    // named by the node's ObjectName, which must already be defined.
    void setup(const QDomNode& node, const SkinContext& context) override;

  protected slots:
    void showEvent(QShowEvent* pEvent) override;

  private:
    // Null until set-up found it, and again once it is deleted.
    QPointer<QWidget> m_pWidget;
    QLayout* m_pLayout;
};
