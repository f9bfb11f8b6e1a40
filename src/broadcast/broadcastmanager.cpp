/*
 * Connects three sources of change, the switch, the profile list and the state of each connection,
 * to the workers of the network stream. Switching on starts the enabled connections through
 * slotProfilesChanged(); switching off needs no stop call, as each connection thread watches the
 * switch and its profile itself. State changes come back through the profiles' signal, and
 * slotConnectionStatusChanged() recounts all profiles each time instead of tracking single
 * changes. The worker list of the stream is the only record of which connections exist.
 */
#include "broadcast/broadcastmanager.h"

#include <QMessageBox>

#include "broadcast/shoutconnection.h"
#include "control/controlobject.h"
#include "engine/sidechain/enginenetworkstream.h"
#include "preferences/broadcastsettings.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("BroadcastManager");

const QString kBroadcastGroup = QStringLiteral("[Shoutcast]");

} // namespace

BroadcastManager::BroadcastManager(BroadcastSettings* pBroadcastSettings,
        UserSettingsPointer pConfig,
        QSharedPointer<EngineNetworkStream> pNetworkStream,
        QObject* parent)
        : QObject(parent),
          m_pBroadcastSettings(pBroadcastSettings),
          m_pConfig(pConfig),
          m_pNetworkStream(pNetworkStream),
          m_pBroadcastEnabled(std::make_unique<ControlObject>(
                  ConfigKey(kBroadcastGroup, QStringLiteral("enabled")))),
          m_pStatusCO(std::make_unique<ControlObject>(
                  ConfigKey(kBroadcastGroup, QStringLiteral("status")))) {
    // Lets Qt carry the pointer type by this name through queued signal connections.
    qRegisterMetaType<BroadcastProfilePtr>("BroadcastProfilePtr");
    m_pStatusCO->setReadOnly();
    m_pStatusCO->setAndConfirm(STATUSCO_UNCONNECTED);

    connect(m_pBroadcastEnabled.get(), &ControlObject::valueChanged,
            this, &BroadcastManager::slotControlEnabled);
    connect(m_pBroadcastSettings, &BroadcastSettings::profileAdded,
            this, &BroadcastManager::slotProfileAdded);
    connect(m_pBroadcastSettings, &BroadcastSettings::profileRemoved,
            this, &BroadcastManager::slotProfileRemoved);
    connect(m_pBroadcastSettings, &BroadcastSettings::profilesChanged,
            this, &BroadcastManager::slotProfilesChanged);

    // Profiles that exist already get their connection here, later ones through
    // slotProfileAdded(). None is started yet; that waits for slotProfilesChanged().
    for (const BroadcastProfilePtr& profile : m_pBroadcastSettings->profiles()) {
        addConnection(profile);
    }
}

BroadcastManager::~BroadcastManager() {
    // With the switch off, leaving() turns true in every connection, so threads start to wind down
    // before they are removed one by one.
    m_pBroadcastEnabled->set(0);
    // Each connection's thread is joined when its last reference goes.
    for (const NetworkOutputStreamWorkerPtr& worker : m_pNetworkStream->getWorkers()) {
        auto connection = std::dynamic_pointer_cast<ShoutConnection>(worker);
        if (connection) {
            // No status change may reach this object once its destruction has begun.
            connection->getProfile()->disconnect(this);
            m_pNetworkStream->removeWorker(connection);
            connection->requestStop();
        }
    }
}

// Calls the slot directly as well, so the switch takes effect whether or not set() reports the
// change back to this object.
void BroadcastManager::setEnabled(bool enabled) {
    m_pBroadcastEnabled->set(enabled ? 1.0 : 0.0);
    slotControlEnabled(enabled ? 1.0 : 0.0);
}

void BroadcastManager::slotControlEnabled(double v) {
    if (v > 1.0) {
        m_pBroadcastEnabled->set(0.0);
        emit broadcastEnabled(false);
    } else if (v > 0.0) {
        // Switching on makes sense only with an enabled profile. Without one the switch falls back
        // to 0 before the message box opens, so it does not show "on" while the box waits for the
        // user.
        bool atLeastOneEnabled = false;
        for (const BroadcastProfilePtr& profile : m_pBroadcastSettings->profiles()) {
            if (profile->getEnabled()) {
                atLeastOneEnabled = true;
                break;
            }
        }
        if (atLeastOneEnabled) {
            slotProfilesChanged();
            emit broadcastEnabled(true);
        } else {
            m_pBroadcastEnabled->set(0.0);
            emit broadcastEnabled(false);
            QMessageBox::warning(nullptr, tr("Action failed"),
                    tr("Please enable at least one connection to use Live Broadcasting."));
        }
    } else {
        m_pStatusCO->setAndConfirm(STATUSCO_UNCONNECTED);
        for (const BroadcastProfilePtr& profile : m_pBroadcastSettings->profiles()) {
            // Clears old failures, so that a profile does not go on showing an error after
            // broadcasting was switched off.
            if (profile->getConnectionStatus() == BroadcastProfile::STATUS_FAILURE) {
                profile->relayConnectionStatus(BroadcastProfile::STATUS_UNCONNECTED);
            }
        }
        emit broadcastEnabled(false);
    }
}

void BroadcastManager::slotProfileAdded(BroadcastProfilePtr profile) {
    addConnection(profile);
}

void BroadcastManager::slotProfileRemoved(BroadcastProfilePtr profile) {
    removeConnection(profile);
}

// Can be called at any time and repeatedly: startIfEnabled() does nothing for a connection that is
// running or not wanted. Connections of disabled profiles are not stopped here, their threads
// leave by themselves.
void BroadcastManager::slotProfilesChanged() {
    for (const NetworkOutputStreamWorkerPtr& worker : m_pNetworkStream->getWorkers()) {
        auto connection = std::dynamic_pointer_cast<ShoutConnection>(worker);
        if (!connection) {
            continue;
        }
        BroadcastProfilePtr profile = connection->getProfile();
        // A disabled profile is not retried, so its failure would otherwise stay on display.
        if (profile->getConnectionStatus() == BroadcastProfile::STATUS_FAILURE &&
                !profile->getEnabled()) {
            profile->relayConnectionStatus(BroadcastProfile::STATUS_UNCONNECTED);
        }
        connection->startIfEnabled();
    }
}

bool BroadcastManager::addConnection(BroadcastProfilePtr profile) {
    // One connection per profile: a null profile or one that already has a connection changes
    // nothing and gives false.
    if (!profile || connectionForProfile(profile)) {
        return false;
    }
    auto connection = std::make_shared<ShoutConnection>(profile, m_pConfig);
    m_pNetworkStream->addWorker(connection);
    connect(profile.get(), &BroadcastProfile::connectionStatusChanged,
            this, &BroadcastManager::slotConnectionStatusChanged);
    kLogger.debug() << "addConnection: created connection for profile"
                    << profile->getProfileName();
    return true;
}

bool BroadcastManager::removeConnection(BroadcastProfilePtr profile) {
    if (!profile) {
        return false;
    }
    std::shared_ptr<ShoutConnection> connection = connectionForProfile(profile);
    if (!connection) {
        return false;
    }
    // Disconnected before the profile is disabled, so that disabling it does not trigger a recount
    // on behalf of a connection that is going away. Disabling then makes leaving() true in its
    // thread.
    disconnect(profile.get(), &BroadcastProfile::connectionStatusChanged,
            this, &BroadcastManager::slotConnectionStatusChanged);
    profile->setEnabled(false);
    m_pNetworkStream->removeWorker(connection);
    // Ends a retry or pending wait at once; the last reference joins the
    // thread.
    connection->requestStop();
    kLogger.debug() << "removeConnection: removed connection for profile"
                    << profile->getProfileName();
    return true;
}

// Searches the stream's workers by profile pointer and gives null when there is no match. Workers
// of other kinds fail the cast and are skipped.
std::shared_ptr<ShoutConnection> BroadcastManager::connectionForProfile(
        BroadcastProfilePtr profile) {
    for (const NetworkOutputStreamWorkerPtr& worker : m_pNetworkStream->getWorkers()) {
        auto connection = std::dynamic_pointer_cast<ShoutConnection>(worker);
        if (connection && connection->getProfile() == profile) {
            return connection;
        }
    }
    return std::shared_ptr<ShoutConnection>();
}

// The new state itself is ignored, since the overall status depends on all enabled profiles
// together.
void BroadcastManager::slotConnectionStatusChanged(int newState) {
    Q_UNUSED(newState);
    const QList<BroadcastProfilePtr> profiles = m_pBroadcastSettings->profiles();
    int enabledCount = 0;
    int connectedCount = 0;
    int connectingCount = 0;
    int failedCount = 0;
    for (const BroadcastProfilePtr& profile : profiles) {
        if (!profile->getEnabled()) {
            continue;
        }
        ++enabledCount;
        switch (profile->getConnectionStatus()) {
        case BroadcastProfile::STATUS_CONNECTED:
            ++connectedCount;
            break;
        case BroadcastProfile::STATUS_CONNECTING:
            ++connectingCount;
            break;
        case BroadcastProfile::STATUS_FAILURE:
            ++failedCount;
            break;
        default:
            break;
        }
    }
    // When the last enabled profile is disabled, broadcasting as a whole is switched off.
    if (enabledCount == 0) {
        m_pBroadcastEnabled->set(0.0);
        slotControlEnabled(0.0);
        return;
    }
    int status = STATUSCO_UNCONNECTED;
    // The order ranks the states, failures first. With three enabled profiles, one failed, one
    // connecting and one connected give WARNING; two connected and one connecting give CONNECTING;
    // three failed give FAILURE.
    if (failedCount == enabledCount) {
        status = STATUSCO_FAILURE;
    } else if (failedCount > 0) {
        status = STATUSCO_WARNING;
    } else if (connectingCount > 0) {
        status = STATUSCO_CONNECTING;
    } else if (connectedCount > 0) {
        status = STATUSCO_CONNECTED;
    }
    m_pStatusCO->setAndConfirm(status);
}
