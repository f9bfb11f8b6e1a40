#pragma once

#include <QSplitter>

#include "preferences/configkey.h"
#include "preferences/usersettings.h"
#include "widget/wbasewidget.h"

class QDomNode;
class SkinContext;

// A splitter whose pane sizes come from the setting named by the skin's
// SplitSizesConfigKey, else from the skin's SplitSizes, and are written
// back to that setting on every move of a handle. GUI thread.
class WSplitter : public QSplitter, public WBaseWidget {
    Q_OBJECT
  public:
    // pConfig may be null: nothing is then read or written.
    WSplitter(QWidget* pParent, UserSettingsPointer pConfig);

    // The panes must be added before: the lists are checked against their
    // number, and a list that does not fit is not applied.
    void setup(const QDomNode& node, const SkinContext& context);

  protected:
    bool event(QEvent* pEvent) override;

  private slots:
    void slotSplitterMoved();

  private:
    UserSettingsPointer m_pConfig;
    ConfigKey m_configKey;
};
