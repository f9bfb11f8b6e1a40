#pragma once

#include <QList>
#include <memory>

#include "preferences/dialog/dlgpreferencepage.h"
#include "preferences/usersettings.h"
#include "ui_dlgprefdeckdlg.h"

class ControlObject;
class ControlProxy;
class QAbstractButton;
class QButtonGroup;

// The deck page: cue mode, track time display, loading rules, auto reset,
// keylock modes, the rate slider's range and direction, the rate change
// steps and ramping. Choices wait for Apply, which writes them and pushes
// them into every deck and sampler, also those added later. GUI thread.
class DlgPrefDeck : public DlgPreferencePage, public Ui::DlgPrefDeckDlg {
    Q_OBJECT
  public:
    DlgPrefDeck(QWidget* pParent, UserSettingsPointer pConfig);
    ~DlgPrefDeck() override;

  public slots:
    void slotUpdate() override;
    void slotApply() override;
    void slotResetToDefaults() override;

    void slotRateRangeComboBox(int index);
    void slotRateInversionCheckbox(bool invert);
    void slotKeyLockModeSelected(QAbstractButton* pButton);
    void slotKeyUnlockModeSelected(QAbstractButton* pButton);
    void slotRateTempCoarseSpinbox(double value);
    void slotRateTempFineSpinbox(double value);
    void slotRatePermCoarseSpinbox(double value);
    void slotRatePermFineSpinbox(double value);
    void slotSetTrackTimeDisplay(QAbstractButton* pButton);
    void slotSetTrackTimeDisplay(double value);
    void slotDisallowTrackLoadToPlayingDeckCheckbox(bool checked);
    void slotCueModeCombobox(int index);
    void slotJumpToCueOnTrackLoadCheckbox(bool checked);
    void slotRateRampingModeLinearButton(bool checked);
    void slotRateRampSensitivitySlider(int value);
    void slotNumDecksChanged(double numDecks, bool initializing);
    void slotNumDecksChanged(double numDecks) {
        slotNumDecksChanged(numDecks, false);
    }
    void slotNumSamplersChanged(double numSamplers, bool initializing);
    void slotNumSamplersChanged(double numSamplers) {
        slotNumSamplersChanged(numSamplers, false);
    }
    void slotUpdateSpeedAutoReset(bool checked);
    void slotUpdatePitchAutoReset(bool checked);

  public:
    // Nothing was written: shows the settings again.
    void slotCancel() override;

    // Every player takes the direction; a flip negates each "rate" so
    // that the speed stays.
    void setRateDirectionForAllDecks(bool inverted);
    // Every player's "rateRange" becomes range / 100.
    void setRateRangeForAllDecks(int rangePercent);

  private:
    void addPlayer(const QString& group);
    // Shows the pending choices in the widgets.
    void showPending();
    // Pushes the pending choices into the players and the rate control.
    void applyToPlayers();

    UserSettingsPointer m_pConfig;
    std::unique_ptr<ControlObject> m_pTrackTimeDisplay; // null when it existed
    ControlProxy* m_pTrackTimeDisplayProxy;             // child
    ControlProxy* m_pNumDecks;                          // child
    ControlProxy* m_pNumSamplers;                       // child
    QButtonGroup* m_pTrackTimeGroup;                    // child
    QButtonGroup* m_pKeylockGroup;                      // child
    QButtonGroup* m_pKeyunlockGroup;                    // child

    // One entry per player, in the order they were announced; children.
    QList<ControlProxy*> m_rateControls;
    QList<ControlProxy*> m_rateRangeControls;
    QList<ControlProxy*> m_rateDirectionControls;
    QList<ControlProxy*> m_cueControls;
    QList<ControlProxy*> m_keylockModeControls;
    QList<ControlProxy*> m_keyunlockModeControls;
    int m_iNumConfiguredDecks = 0;
    int m_iNumConfiguredSamplers = 0;

    int m_trackTimeDisplayMode;
    int m_iCueMode;
    bool m_bDisallowTrackLoadToPlayingDeck;
    bool m_bJumpToCueOnTrackLoad;
    int m_iRateRangePercent;
    bool m_bRateInverted;
    bool m_speedAutoReset;
    bool m_pitchAutoReset;
    int m_keylockMode;
    int m_keyunlockMode;
    bool m_bRateRamping;
    int m_iRateRampSensitivity;
    double m_dRateTempCoarse;
    double m_dRateTempFine;
    double m_dRatePermCoarse;
    double m_dRatePermFine;
};
