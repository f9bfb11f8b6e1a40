#pragma once

#include <QMutex>
#include <atomic>

#include "track/beats.h"

// A deck control's copy of the loaded track's beats, shared with the engine
// thread without a lock on that side: the engine reads through a Reader,
// which neither takes a reference nor frees. A writer swaps the pointer,
// moves new readers to the other of two reader counts and waits until the
// count of the readers that may still see the old beats drops to 0 before
// releasing them, so a busy reader never starves it.
class EngineBeats {
  public:
    EngineBeats();
    ~EngineBeats();

    EngineBeats(const EngineBeats&) = delete;
    EngineBeats& operator=(const EngineBeats&) = delete;

    // Any thread but the engine's (it would wait for itself): null clears.
    void set(BeatsPointer pBeats);

    // A reader section; any thread, never blocks.
    class Reader {
      public:
        explicit Reader(const EngineBeats& beats)
                : m_beats(beats) {
            // Counted in the slot of an epoch that still holds after the
            // count: a writer flipping it in between would not have waited
            // for this reader, and the next writer would not either.
            for (;;) {
                const unsigned epoch = m_beats.m_epoch.load();
                m_slot = epoch & 1;
                m_beats.m_readers[m_slot].fetch_add(1);
                if (m_beats.m_epoch.load() == epoch) {
                    break;
                }
                m_beats.m_readers[m_slot].fetch_sub(1);
            }
            m_pBeats = m_beats.m_pEngineBeats.load();
        }
        ~Reader() {
            m_beats.m_readers[m_slot].fetch_sub(1);
        }
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        const Beats* operator->() const {
            return m_pBeats;
        }
        explicit operator bool() const {
            return m_pBeats != nullptr;
        }

      private:
        const EngineBeats& m_beats;
        unsigned m_slot;
        const Beats* m_pBeats;
    };

  private:
    QMutex m_mutex; // writers only
    BeatsPointer m_pBeats; // keeps the beats alive, guarded by m_mutex
    std::atomic<Beats*> m_pEngineBeats;
    // Flipped by each writer; its lowest bit picks the readers' count.
    std::atomic<unsigned> m_epoch;
    mutable std::atomic<int> m_readers[2];
};
