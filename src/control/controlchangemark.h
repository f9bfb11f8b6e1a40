#pragma once

#include <QtGlobal>
#include <atomic>

// Where the real-time thread leaves word of a cell it changed, for the
// notifiers of every thread to find it without visiting the other cells.
// Each cell holds a numbered slot; 64 slots form a block and 64 blocks a
// group. A change counts up its block, its group and the whole in that
// order; a notifier remembers the counts it saw and looks further down only
// where one moved. Counts, not flags: each thread's notifier reads them for
// itself, and none clears them for the others.
class ControlChangeMark {
  public:
    static constexpr quint32 kBlockSlots = 64;
    static constexpr quint32 kGroupBlocks = 64;

    // Takes a free slot; any thread but the real-time one (it may lock and
    // allocate). The storage of a group, once made, lives for the process.
    ControlChangeMark();
    // Gives the slot back.
    ~ControlChangeMark();
    ControlChangeMark(const ControlChangeMark&) = delete;
    ControlChangeMark& operator=(const ControlChangeMark&) = delete;

    quint32 slot() const {
        return m_slot;
    }

    // Any thread, the real-time one included: no lock, no allocation, and
    // only memory that was written when the slot was taken.
    void raise() const {
        m_pBlockCount->fetch_add(1, std::memory_order_acq_rel);
        m_pGroupCount->fetch_add(1, std::memory_order_acq_rel);
        totalCount().fetch_add(1, std::memory_order_acq_rel);
    }

    // The counts, for the notifiers. A block or group that holds no taken
    // slot yet reads 0.
    static std::atomic<quint64>& totalCount();
    static quint64 blockCount(quint32 block);
    static quint64 groupCount(quint32 group);

  private:
    quint32 m_slot;
    std::atomic<quint64>* m_pBlockCount;
    std::atomic<quint64>* m_pGroupCount;
};
