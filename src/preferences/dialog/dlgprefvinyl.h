#pragma once

#include <QList>
#include <QString>
#include <array>

#include "preferences/dialog/dlgpreferencepage.h"
#include "preferences/usersettings.h"
#include "ui_dlgprefvinyldlg.h"

class ControlProxy;
class QComboBox;
class QLabel;
class QSpinBox;
class VinylControlManager;
class VinylControlSignalWidget;

// The vinyl control page: per deck (up to four) the timecode vinyl, the
// turntable speed and the lead-in, for all decks the input gain, and one
// signal-quality picture per deck while the page is shown. A deck's row
// appears once the deck exists. Nothing is stored before Apply. GUI thread.
class DlgPrefVinyl : public DlgPreferencePage, public Ui::DlgPrefVinylDlg {
    Q_OBJECT
  public:
    static constexpr int kMaxDecks = 4;

    // The manager must outlive the page; "[Master]" "num_decks" is
    // followed as decks are created.
    DlgPrefVinyl(QWidget* pParent, VinylControlManager* pVCMan, UserSettingsPointer pConfig);
    ~DlgPrefVinyl() override;

    // The lead-in in seconds of a vinyl type text; 0, with a warning, for
    // a text that is not a known type.
    static int getDefaultLeadIn(const QString& type);

    // deck: 0-based, 0 to 3.
    void setDeckWidgetsVisible(int deck, bool visible);

    const QList<VinylControlSignalWidget*>& signalWidgets() const {
        return m_signalWidgets;
    }

  public slots:
    void slotUpdate() override;
    void slotApply() override;
    void slotResetToDefaults() override;
    void slotHide() override;
    void slotShow() override;

    void VinylTypeSlotApply();
    void slotVinylGainApply();
    void slotUpdateVinylGain();

  private slots:
    void slotNumDecksChanged(double);
    void slotVinylType1Changed(QString);
    void slotVinylType2Changed(QString);
    void slotVinylType3Changed(QString);
    void slotVinylType4Changed(QString);

  private:
    struct DeckWidgets {
        QLabel* pLabel;
        QComboBox* pType;
        QComboBox* pSpeed;
        QLabel* pLeadInLabel;
        QSpinBox* pLeadIn;
        QLabel* pLeadInUnit;
    };

    void showVinylType(int deck, const QString& type);

    VinylControlManager* const m_pVCMan;
    const UserSettingsPointer m_pConfig;
    std::array<DeckWidgets, kMaxDecks> m_decks;
    QList<VinylControlSignalWidget*> m_signalWidgets; // children, in deck order
    QList<ControlProxy*> m_speedProxies;              // children, one per created deck
    ControlProxy* m_pNumDecks;                        // child
    bool m_bListening;
    // The stored linear gain and the slider position that shows it: a
    // gain between two dB steps stays as it is until the slider moves.
    double m_storedGain = 1.0;
    int m_storedGainDb = 0;
};
