#pragma once

#include <QObject>
#include <QSharedPointer>
#include <memory>

#include "preferences/broadcastprofile.h"
#include "preferences/usersettings.h"

class BroadcastSettings;
class ControlObject;
class EngineNetworkStream;
class ShoutConnection;

// Turns the broadcast switch "[Shoutcast]" "enabled" and the broadcast
// profiles into streaming connections, one per profile, held as workers
// of the network stream; folds their states into "[Shoutcast]" "status".
// GUI thread.
class BroadcastManager : public QObject {
    Q_OBJECT
  public:
    enum StatusCOStates {
        STATUSCO_UNCONNECTED = 0, // no enabled connection is up or coming up
        STATUSCO_CONNECTING = 1,  // some connection is connecting
        STATUSCO_CONNECTED = 2,   // connected
        STATUSCO_FAILURE = 3,     // every enabled connection failed
        STATUSCO_WARNING = 4,     // some, not all, failed
    };

    // Makes a connection for every profile of the settings.
    BroadcastManager(BroadcastSettings* pBroadcastSettings,
            UserSettingsPointer pConfig,
            QSharedPointer<EngineNetworkStream> pNetworkStream,
            QObject* parent = nullptr);
    ~BroadcastManager() override;

    bool addConnection(BroadcastProfilePtr profile);
    bool removeConnection(BroadcastProfilePtr profile);
    std::shared_ptr<ShoutConnection> connectionForProfile(BroadcastProfilePtr profile);

  signals:
    void broadcastEnabled(bool);

  public slots:
    void setEnabled(bool enabled);
    void slotControlEnabled(double v);
    void slotProfileAdded(BroadcastProfilePtr profile);
    void slotProfileRemoved(BroadcastProfilePtr profile);
    void slotProfilesChanged();
    void slotConnectionStatusChanged(int newState);

  private:
    BroadcastSettings* m_pBroadcastSettings;
    UserSettingsPointer m_pConfig;
    QSharedPointer<EngineNetworkStream> m_pNetworkStream;
    std::unique_ptr<ControlObject> m_pBroadcastEnabled;
    std::unique_ptr<ControlObject> m_pStatusCO;
};
