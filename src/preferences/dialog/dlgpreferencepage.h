#pragma once

#include <QWidget>

// One page of the preferences dialog. The dialog drives every page through
// these six slots: fill the controls from the settings when the dialog is
// shown, write them back on Apply or OK, undo on Cancel, load defaults on
// Reset, and react to the dialog being shown or hidden. All are empty
// here; a page overrides those it needs. GUI thread.
class DlgPreferencePage : public QWidget {
    Q_OBJECT
  public:
    explicit DlgPreferencePage(QWidget* pParent);
    ~DlgPreferencePage() override;

  public slots:
    virtual void slotUpdate() {
    }
    virtual void slotApply() {
    }
    virtual void slotCancel() {
    }
    virtual void slotResetToDefaults() {
    }
    virtual void slotShow() {
    }
    virtual void slotHide() {
    }
};
