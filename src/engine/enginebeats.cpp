#include "engine/enginebeats.h"

#include <QMutexLocker>
#include <QThread>

EngineBeats::EngineBeats()
        : m_pEngineBeats(nullptr),
          m_epoch(0),
          m_readers{{0}, {0}} {
}

EngineBeats::~EngineBeats() = default;

void EngineBeats::set(BeatsPointer pBeats) {
    // The replaced beats are released after the readers left them.
    BeatsPointer pOldBeats;
    QMutexLocker locker(&m_mutex);
    pOldBeats = m_pBeats;
    m_pBeats = pBeats;
    m_pEngineBeats.store(m_pBeats.data());
    // Readers from now on count in the other slot and see the new beats.
    const unsigned oldSlot = m_epoch.fetch_add(1) & 1;
    while (m_readers[oldSlot].load() != 0) {
        QThread::yieldCurrentThread();
    }
}
