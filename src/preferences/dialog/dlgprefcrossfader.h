#pragma once

#include "preferences/dialog/dlgpreferencepage.h"
#include "preferences/usersettings.h"
#include "ui_dlgprefcrossfaderdlg.h"

class QGraphicsScene;

// The crossfader page: the curve's mode (additive or constant power), its
// steepness and the reverse switch, stored in "[Mixer Profile]" as they
// change and drawn as the gains of both sides across the fader. Apply
// hands them to the mixer's controls. GUI thread.
class DlgPrefCrossfader : public DlgPreferencePage, public Ui::DlgPrefCrossfaderDlg {
    Q_OBJECT
  public:
    DlgPrefCrossfader(QWidget* pParent, UserSettingsPointer pConfig);
    ~DlgPrefCrossfader() override;

    // Curve mode values.
    static constexpr double kModeAdditive = 0.0;
    static constexpr double kModeConstantPower = 1.0;

    double mode() const {
        return m_xFaderMode;
    }
    double transform() const {
        return m_transform;
    }
    double calibration() const {
        return m_cal;
    }
    // Null before the first drawing.
    QGraphicsScene* scene() const {
        return m_pxfScene;
    }

  signals:
    // Declared for the dialog's connections; this page does not emit it.
    void apply(const QString&);

  public slots:
    void slotUpdateXFader();
    void slotApply() override;
    void slotUpdate() override;
    void slotResetToDefaults() override;

  protected:
    // Redraws the display when its view changes size.
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

  private:
    void drawXfaderDisplay();
    void setModeFromButtons();

    UserSettingsPointer m_pConfig;
    QGraphicsScene* m_pxfScene;
    double m_xFaderMode;
    double m_transform;
    double m_cal;
};
