#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

#include "preferences/usersettings.h"

class ControlProxy;
class QTimerEvent;
class VinylControlProcessor;
class VinylSignalQualityListener;

// Keeps the vinyl-control side of the decks in step with the deck count:
// watches each deck's vinylcontrol_enabled, restores the per-deck vinyl
// mode and cueing from the settings, toggles vinyl control on request and
// polls the signal quality for the registered listeners every 66 ms.
// GUI thread. [Master] num_decks must exist when it is made (the player
// manager creates it).
class VinylControlManager : public QObject {
    Q_OBJECT
  public:
    // Decks above this have no vinyl control.
    static constexpr int kMaximumVinylControlInputs = 4;

    VinylControlManager(QObject* pParent, UserSettingsPointer pConfig);
    ~VinylControlManager() override;

    VinylControlProcessor* processor() const {
        return m_pProcessor;
    }

    void addSignalQualityListener(VinylSignalQualityListener* pListener);
    void removeSignalQualityListener(VinylSignalQualityListener* pListener);
    bool isSignalQualityTimerRunning() const {
        return m_iTimerId != -1;
    }

    // 0-based deck of "[Channel<n>]" (n from 1, no leading 0); -1 otherwise.
    static int deckIndexForGroup(const QString& group);

  public slots:
    void requestReloadConfig();
    void toggleVinylControl(int deck);

  signals:
    void vinylControlDeckEnabled(int deck, bool enabled);

  protected:
    void timerEvent(QTimerEvent* pEvent) override;

  private slots:
    void slotNumDecksChanged(double value);
    void slotVinylControlEnabledChanged(int deck);

  private:
    UserSettingsPointer m_pConfig;
    VinylControlProcessor* m_pProcessor; // child
    QSet<VinylSignalQualityListener*> m_listeners;
    int m_iTimerId;
    QList<ControlProxy*> m_enabledProxies; // children, in deck order
    int m_iNumConfiguredDecks;
    ControlProxy* m_pNumDecks; // child
};
