/*
 * Ties a pipe's lifetime to the manager, which can still read its reports while the destructor
 * body runs.
 */
#include "util/statspipe.h"

#include <QMetaType>

#include "util/stat.h"
#include "util/statsmanager.h"

StatsPipe::StatsPipe(StatsManager* pManager)
        : FIFO<StatReport>(kCapacity),
          m_pManager(pManager) {
    // Queued signals can carry a Stat only once it is registered.
    qRegisterMetaType<Stat>("Stat");
}

StatsPipe::~StatsPipe() {
    StatsManager::onStatsPipeDestroyed(this);
}
