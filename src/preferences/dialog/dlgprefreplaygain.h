#pragma once

#include "preferences/dialog/dlgpreferencepage.h"
#include "preferences/usersettings.h"
#include "track/replaygainsettings.h"
#include "ui_dlgprefreplaygaindlg.h"

// The normalisation page: whether ReplayGain is applied, the target
// loudness, the boost of tracks without ReplayGain and which ReplayGain
// analyzer runs. Every change is stored and applied to the playback
// controls at once; the page's construction gives the controls the stored
// choices. GUI thread.
class DlgPrefReplayGain : public DlgPreferencePage, public Ui::DlgPrefReplayGainDlg {
    Q_OBJECT
  public:
    DlgPrefReplayGain(QWidget* pParent, UserSettingsPointer pConfig);
    ~DlgPrefReplayGain() override;

  signals:
    // Declared for the dialog's connections; this page does not emit it.
    void apply(const QString&);

  public slots:
    void slotUpdateReplayGainBoost();
    void slotUpdateDefaultBoost();
    void slotSetRGEnabled();
    void slotSetRGAnalyzerChanged();
    void slotSetReanalyze();
    void slotApply() override;
    void slotUpdate() override;
    void slotResetToDefaults() override;

  private:
    // Puts the choices in the widgets without their signals.
    void showChoices(bool enabled,
            int boost,
            int defaultBoost,
            bool analyzerEnabled,
            int version,
            bool reanalyze);
    void setLabelCurrentReplayGainBoost(int value);
    // Sets the decks' pre-gain controls to what the page shows.
    void applyToPregain();

    UserSettingsPointer m_pConfig;
    ReplayGainSettings m_rgSettings;
};
