#include "engine/enginebeats.h"

#include <QThread>

EngineBeats::EngineBeats()
        : m_pEngineSnapshot(nullptr),
          m_epoch(0),
          m_readers{{0}, {0}} {
}

EngineBeats::~EngineBeats() = default;

void EngineBeats::set(const BeatsPointer& pBeats) {
    // Copied under the writers' lock, so that of two writers after two
    // changes the later one publishes the beats with both.
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::unique_ptr<const BeatsSnapshot> pSnapshot =
            pBeats ? BeatsSnapshot::make(*pBeats) : nullptr;
    pSnapshot.swap(m_pSnapshot);
    m_pEngineSnapshot.store(m_pSnapshot.get());
    // Readers from now on count in the other slot and see the new snapshot.
    const unsigned oldSlot = m_epoch.fetch_add(1) & 1;
    while (m_readers[oldSlot].load() != 0) {
        QThread::yieldCurrentThread();
    }
    // The replaced snapshot goes here, after the readers left it.
}
