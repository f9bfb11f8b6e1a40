#pragma once

#include <QComboBox>

#include "widget/wbasewidget.h"

class QDomNode;
class SkinContext;

// A drop-down list of the states named by its skin element. Choosing an
// item writes the item's position to the connected controls; a control
// value selects the item whose state number it equals. GUI thread.
class WComboBox : public QComboBox, public WBaseWidget {
    Q_OBJECT
  public:
    explicit WComboBox(QWidget* pParent = nullptr);

    // Appends one item per <State> with a valid <Number>.
    void setup(const QDomNode& node, const SkinContext& context);

    void onConnectedControlChanged(double parameter, double value) override;

  private slots:
    void slotCurrentIndexChanged(int index);

  protected:
    bool event(QEvent* pEvent) override;
};
