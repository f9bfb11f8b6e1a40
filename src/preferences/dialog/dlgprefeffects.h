#pragma once

#include <QModelIndex>

#include "preferences/dialog/dlgpreferencepage.h"
#include "ui_dlgprefeffectsdlg.h"

class EffectsManager;
class QStandardItemModel;

// The effects page: the list of available effects and the description of
// the one selected. Changes nothing. GUI thread.
class DlgPrefEffects : public DlgPreferencePage, public Ui::DlgPrefEffectsDlg {
    Q_OBJECT
  public:
    // The manager must outlive the page.
    DlgPrefEffects(QWidget* pParent, EffectsManager* pEffectsManager);
    ~DlgPrefEffects() override;

    // Lists the manager's effects again.
    void slotUpdate() override;

  public slots:
    void availableEffectsListItemSelected(QModelIndex selected);

  private:
    EffectsManager* m_pEffectsManager;
    QStandardItemModel* m_pAvailableEffectsModel;
};
