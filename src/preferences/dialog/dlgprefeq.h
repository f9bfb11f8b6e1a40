#pragma once

#include <QList>
#include <QString>
#include <QWeakPointer>
#include <memory>

#include "effects/defs.h"
#include "preferences/dialog/dlgpreferencepage.h"
#include "preferences/usersettings.h"
#include "ui_dlgprefeqdlg.h"

class ControlObject;
class ControlProxy;
class EffectsManager;
class PerGroupRack;
class QComboBox;
class QLabel;
class QSlider;

// The equaliser page: per deck the effect that serves as its equaliser and
// its quick effect, the crossover frequencies of the equalisers, a bypass
// of all deck equalisers, and one equaliser on the main output with a
// slider per parameter. Choices live in "[Mixer Profile]". GUI thread.
class DlgPrefEQ : public DlgPreferencePage, public Ui::DlgPrefEQDlg {
    Q_OBJECT
  public:
    DlgPrefEQ(QWidget* pParent, EffectsManager* pEffectsManager, UserSettingsPointer pConfig);
    ~DlgPrefEQ() override;

    // The crossover frequency of a slider position x in [0, 1].
    static double frequencyForPosition(double x);
    // "%1 Hz" below 1 kHz, else "%1 kHz".
    static QString frequencyLabel(double frequency);

  signals:
    void apply(const QString&);
    void effectOnChainSlot(unsigned int, unsigned int, QString);

  public slots:
    void slotEqEffectChangedOnDeck(int effectIndex);
    void slotQuickEffectChangedOnDeck(int effectIndex);
    void slotNumDecksChanged(double numDecks);
    void slotSingleEqChecked(int checked);
    void slotPopulateDeckEffectSelectors();
    void slotUpdateHiEQ();
    void slotUpdateLoEQ();
    void slotApply() override;
    void slotUpdate() override;
    void slotResetToDefaults() override;
    void slotUpdateEqAutoReset(int value);
    void slotUpdateGainAutoReset(int value);
    void slotBypass(int state);
    void slotUpdateMasterEQParameter(int value);
    void slotMasterEQToDefault();
    void setMasterEQParameter(int i, double value);
    void slotMasterEqEffectChanged(int effectIndex);

  public:
    // Nothing waits for Apply but the deck choices: shows the settings again.
    void slotCancel() override;

  private:
    void applySelections();
    // One deck's choice of its box (with one effect for all decks, the
    // first deck's) loaded into the deck's slot of the rack and stored
    // under the prefix; false when that effect is loaded already.
    bool applyDeckSelection(QComboBox* pBox, int deck, PerGroupRack* pRack,
            const QString& settingPrefix, bool single, QString* pFirstEffectId,
            int* pFirstEffectIndex, QString* pEffectId);
    void setUpMasterEQ();
    // Keeps the frequencies within the limits and apart.
    void validateEQShaderFrequencies();
    void showFrequencies();
    int sliderPosition(const QSlider* pSlider, double frequency) const;
    QString getEQEffectGroupForGroup(const QString& deckGroup) const;
    void storeFrequencies();

    UserSettingsPointer m_pConfig;
    EffectsManager* const m_pEffectsManager;
    EqualizerRackPointer m_pEQEffectRack;
    QuickEffectRackPointer m_pQuickEffectRack;
    EffectRackPointer m_pOutputEffectRack;
    ControlProxy* m_pNumDecks; // child

    QList<QComboBox*> m_deckEqEffectSelectors;
    QList<QComboBox*> m_deckQuickEffectSelectors;
    QList<QLabel*> m_deckRowLabels;
    QList<ControlObject*> m_filterWaveformEnableCOs; // owned
    QList<bool> m_filterWaveformEffectLoaded;
    QLabel* m_firstSelectorLabel = nullptr;

    double m_highEqFreq;
    double m_lowEqFreq;

    QWeakPointer<Effect> m_pEffectMasterEQ;
    QList<QSlider*> m_masterEQSliders;
    QList<QLabel*> m_masterEQValues;
    QList<QLabel*> m_masterEQLabels;

    bool m_inSlotPopulateDeckEffectSelectors = false;
    bool m_bEqAutoReset = false;
    bool m_bGainAutoReset = false;
};
