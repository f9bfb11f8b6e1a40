#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "track/beats.h"
#include "track/beatssnapshot.h"

// A deck control's copy of the loaded track's beat positions for the engine
// thread: an immutable snapshot, read without a lock, made by the writer.
// The engine reads through a Reader, which neither takes a reference nor
// frees. A writer swaps the pointer, moves new readers to the other of two
// reader counts and waits until the count of the readers that may still see
// the old snapshot drops to 0 before freeing it, so a busy reader never
// starves it.
class EngineBeats {
  public:
    EngineBeats();
    ~EngineBeats();

    EngineBeats(const EngineBeats&) = delete;
    EngineBeats& operator=(const EngineBeats&) = delete;

    // Any thread but the engine's (it copies the beats and would wait for
    // itself): null clears. Called again whenever the beats change.
    void set(const BeatsPointer& pBeats);

    // A reader section; any thread, never blocks, allocates nothing.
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
            m_pSnapshot = m_beats.m_pEngineSnapshot.load();
        }
        ~Reader() {
            m_beats.m_readers[m_slot].fetch_sub(1);
        }
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        const BeatsSnapshot* operator->() const {
            return m_pSnapshot;
        }
        explicit operator bool() const {
            return m_pSnapshot != nullptr;
        }

      private:
        const EngineBeats& m_beats;
        unsigned m_slot;
        const BeatsSnapshot* m_pSnapshot;
    };

  private:
    // Writers only; a standard mutex, whose order the thread sanitizer sees.
    std::mutex m_mutex;
    // Owns the published snapshot, guarded by m_mutex.
    std::unique_ptr<const BeatsSnapshot> m_pSnapshot;
    std::atomic<const BeatsSnapshot*> m_pEngineSnapshot;
    // Flipped by each writer; its lowest bit picks the readers' count.
    std::atomic<unsigned> m_epoch;
    mutable std::atomic<int> m_readers[2];
};
