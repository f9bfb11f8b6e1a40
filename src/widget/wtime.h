#pragma once

#include "widget/wlabel.h"

class QTimer;

// A clock: the local time in the skin's format, refreshed by a timer for
// the widget's whole life. GUI thread.
class WTime : public WLabel {
    Q_OBJECT
  public:
    explicit WTime(QWidget* pParent = nullptr);

    void setup(const QDomNode& node, const SkinContext& context) override;

  public slots:
    void refreshTime();

  private:
    QTimer* m_pTimer;
    QString m_sTimeFormat;
    short m_iInterval;
};
