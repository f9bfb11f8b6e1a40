#include "control/controlchangemark.h"

#include <QtDebug>
#include <mutex>
#include <vector>

namespace {

// 2^26 slots in all, far more than cells can live at once.
constexpr quint32 kMaxGroups = 1 << 14;

struct Group {
    std::atomic<quint64> count{0};
    std::atomic<quint64> blocks[ControlChangeMark::kGroupBlocks];
    Group() {
        for (auto& block : blocks) {
            block.store(0, std::memory_order_relaxed);
        }
    }
};

// Made under s_slotsMutex and published before any slot of theirs is given
// out; never freed.
std::atomic<Group*> s_groups[kMaxGroups];
std::atomic<quint64> s_total{0};

// Guards the free slots (a std mutex, which thread checkers see).
std::mutex s_slotsMutex;
std::vector<quint32> s_freeSlots;
quint32 s_nextSlot = 0;

constexpr quint32 kGroupSlots = ControlChangeMark::kBlockSlots * ControlChangeMark::kGroupBlocks;

Group* groupOf(quint32 group) {
    return group < kMaxGroups ? s_groups[group].load(std::memory_order_acquire) : nullptr;
}

} // namespace

ControlChangeMark::ControlChangeMark() {
    std::lock_guard<std::mutex> locker(s_slotsMutex);
    if (!s_freeSlots.empty()) {
        m_slot = s_freeSlots.back();
        s_freeSlots.pop_back();
    } else {
        if (s_nextSlot / kGroupSlots >= kMaxGroups) {
            qFatal("ControlChangeMark: no slot left");
        }
        m_slot = s_nextSlot++;
    }
    const quint32 group = m_slot / kGroupSlots;
    Group* pGroup = s_groups[group].load(std::memory_order_acquire);
    if (!pGroup) {
        pGroup = new Group();
        s_groups[group].store(pGroup, std::memory_order_release);
    }
    // The total's page is written here, so that no change faults it in.
    s_total.fetch_add(0, std::memory_order_relaxed);
    m_pGroupCount = &pGroup->count;
    m_pBlockCount = &pGroup->blocks[(m_slot / kBlockSlots) % kGroupBlocks];
}

ControlChangeMark::~ControlChangeMark() {
    std::lock_guard<std::mutex> locker(s_slotsMutex);
    s_freeSlots.push_back(m_slot);
}

// static
std::atomic<quint64>& ControlChangeMark::totalCount() {
    return s_total;
}

// static
quint64 ControlChangeMark::blockCount(quint32 block) {
    const Group* pGroup = groupOf(block / kGroupBlocks);
    return pGroup ? pGroup->blocks[block % kGroupBlocks].load(std::memory_order_acquire) : 0;
}

// static
quint64 ControlChangeMark::groupCount(quint32 group) {
    const Group* pGroup = groupOf(group);
    return pGroup ? pGroup->count.load(std::memory_order_acquire) : 0;
}
