#include "control/controlnotifier.h"

#include <QAbstractEventDispatcher>
#include <QThread>
#include <QThreadStorage>
#include <QTimerEvent>
#include <algorithm>

#include "control/control.h"
#include "control/controlchangemark.h"

namespace {

// Deleted when its thread ends; the main thread's with the application.
QThreadStorage<ControlNotifier*> s_notifiers;

constexpr size_t kMinSweepAt = 64;

// Asks a handle that moved here from another thread to watch in its new
// one. By name: the call carries nothing that the new thread reads.
void watchInItsThread(QObject* pHandle) {
    QMetaObject::invokeMethod(pHandle, "slotWatchRealtimeChanges", Qt::QueuedConnection);
}

} // namespace

ControlNotifier::ControlNotifier()
        : m_seenTotal(ControlChangeMark::totalCount().load(std::memory_order_acquire)) {
}

// The thread ends: handles that moved away are handed on.
ControlNotifier::~ControlNotifier() {
    QThread* pThread = thread();
    auto handOn = [pThread](const Handle& handle) {
        if (!handle.pHandle.isNull() && handle.pHandle->thread() != pThread) {
            watchInItsThread(handle.pHandle.data());
        }
    };
    for (const Block& block : m_blocks) {
        for (const Cell& cell : block.cells) {
            std::for_each(cell.handles.begin(), cell.handles.end(), handOn);
        }
    }
    std::for_each(m_fresh.begin(), m_fresh.end(), handOn);
    for (const Incoming& incoming : m_incoming) {
        handOn(incoming.handle);
    }
}

// static
ControlNotifier* ControlNotifier::forCurrentThread(bool create) {
    if (s_notifiers.hasLocalData()) {
        return s_notifiers.localData();
    }
    // Without an event loop nothing could ever be announced here.
    if (!create || !QAbstractEventDispatcher::instance()) {
        return nullptr;
    }
    auto* pNotifier = new ControlNotifier();
    s_notifiers.setLocalData(pNotifier);
    return pNotifier;
}

// static
void ControlNotifier::watch(QObject* pHandle,
        const QSharedPointer<ControlDoublePrivate>& pCell,
        Announce announce) {
    if (!pCell) {
        return;
    }
    if (ControlNotifier* pNotifier = forCurrentThread(true)) {
        pNotifier->add(Handle{pHandle, announce}, pCell);
    }
}

// static
void ControlNotifier::pollThisThread() {
    if (ControlNotifier* pNotifier = forCurrentThread(false)) {
        pNotifier->poll();
    }
}

// static
quint64 ControlNotifier::handlesVisitedByThisThread() {
    const ControlNotifier* pNotifier = forCurrentThread(false);
    return pNotifier ? pNotifier->m_visited : 0;
}

void ControlNotifier::add(const Handle& handle, const QSharedPointer<ControlDoublePrivate>& pCell) {
    if (!m_timer.isActive()) {
        m_timer.start(kIntervalMs, this);
    }
    // A poll walks the lists: what comes meanwhile joins them after it.
    if (m_polling) {
        m_incoming.push_back(Incoming{handle, pCell.toWeakRef()});
        return;
    }
    // Destroyed handles stay in the lists until their cell changes; tidy up
    // now and then, at a cost that the additions pay for.
    if (m_handles >= m_sweepAt) {
        sweep();
        m_sweepAt = std::max(kMinSweepAt, 2 * m_handles);
    }
    m_fresh.push_back(handle);

    const quint32 blockNumber = pCell->changeSlot() / ControlChangeMark::kBlockSlots;
    const quint32 groupNumber = blockNumber / ControlChangeMark::kGroupBlocks;
    if (m_blocks.size() <= blockNumber) {
        m_blocks.resize(blockNumber + 1);
    }
    if (m_groups.size() <= groupNumber) {
        m_groups.resize(groupNumber + 1);
    }
    // Counts read now: a later change moves them. An earlier one is
    // announced by the next poll, which lets the handle announce anyway.
    Group& group = m_groups[groupNumber];
    if (!group.listed) {
        group.listed = true;
        group.seenCount = ControlChangeMark::groupCount(groupNumber);
        m_groupsWatched.push_back(groupNumber);
    }
    Block& block = m_blocks[blockNumber];
    if (!block.listed) {
        block.listed = true;
        block.seenCount = ControlChangeMark::blockCount(blockNumber);
        group.blocks.push_back(blockNumber);
    }
    ControlDoublePrivate* pIdentity = pCell.data();
    auto cell = std::find_if(block.cells.begin(), block.cells.end(), [pIdentity](const Cell& c) {
        return c.pIdentity == pIdentity && !c.pCell.isNull();
    });
    if (cell == block.cells.end()) {
        block.cells.push_back(Cell{pCell.toWeakRef(), pIdentity, pCell->realtimeSequence(), {}});
        cell = block.cells.end() - 1;
    }
    cell->handles.push_back(handle);
    ++m_handles;
}

bool ControlNotifier::visit(const Handle& handle) {
    QObject* pHandle = handle.pHandle.data();
    if (!pHandle) {
        return false;
    }
    if (pHandle->thread() != thread()) {
        watchInItsThread(pHandle);
        return false;
    }
    ++m_visited;
    handle.announce(pHandle);
    return true;
}

void ControlNotifier::poll() {
    // A slot that runs a nested event loop must not start a second poll.
    if (m_polling) {
        return;
    }
    m_polling = true;
    // Nothing joins the lists during the poll; a handle visited may
    // destroy others, which their pointers tell.
    std::vector<Handle> fresh;
    fresh.swap(m_fresh);
    for (const Handle& handle : fresh) {
        visit(handle);
    }
    // Each count is read before what lies below it: a change it missed
    // moves it again for the next poll.
    const quint64 total = ControlChangeMark::totalCount().load(std::memory_order_acquire);
    if (total != m_seenTotal) {
        m_seenTotal = total;
        for (const quint32 groupNumber : m_groupsWatched) {
            Group& group = m_groups[groupNumber];
            const quint64 groupCount = ControlChangeMark::groupCount(groupNumber);
            if (groupCount == group.seenCount) {
                continue;
            }
            group.seenCount = groupCount;
            for (const quint32 blockNumber : group.blocks) {
                Block& block = m_blocks[blockNumber];
                const quint64 blockCount = ControlChangeMark::blockCount(blockNumber);
                if (blockCount != block.seenCount) {
                    block.seenCount = blockCount;
                    pollBlock(&block);
                }
            }
        }
    }
    m_polling = false;

    std::vector<Incoming> incoming;
    incoming.swap(m_incoming);
    for (const Incoming& entry : incoming) {
        const QSharedPointer<ControlDoublePrivate> pCell = entry.pCell.toStrongRef();
        if (pCell && !entry.handle.pHandle.isNull()) {
            add(entry.handle, pCell);
        }
    }
    // A few handles are swept at each poll, so that the timer stops soon
    // after the last one went.
    if (m_handles <= kMinSweepAt) {
        sweep();
    }
    if (m_handles == 0 && m_fresh.empty()) {
        m_timer.stop();
    }
}

void ControlNotifier::pollBlock(Block* pBlock) {
    for (Cell& cell : pBlock->cells) {
        const QSharedPointer<ControlDoublePrivate> pCell = cell.pCell.toStrongRef();
        if (!pCell) {
            continue;
        }
        const quint64 sequence = pCell->realtimeSequence();
        if (sequence == cell.seenSequence) {
            continue;
        }
        cell.seenSequence = sequence;
        for (Handle& handle : cell.handles) {
            if (!visit(handle)) {
                handle.pHandle.clear();
            }
        }
    }
    // What went is dropped after the walk.
    for (Cell& cell : pBlock->cells) {
        const size_t before = cell.handles.size();
        if (cell.pCell.isNull()) {
            cell.handles.clear();
        }
        cell.handles.erase(std::remove_if(cell.handles.begin(),
                                   cell.handles.end(),
                                   [](const Handle& handle) { return handle.pHandle.isNull(); }),
                cell.handles.end());
        m_handles -= before - cell.handles.size();
    }
    pBlock->cells.erase(std::remove_if(pBlock->cells.begin(),
                                pBlock->cells.end(),
                                [](const Cell& cell) {
                                    return cell.handles.empty() || cell.pCell.isNull();
                                }),
            pBlock->cells.end());
}

void ControlNotifier::sweep() {
    QThread* pThread = thread();
    m_handles = 0;
    for (Block& block : m_blocks) {
        for (Cell& cell : block.cells) {
            if (cell.pCell.isNull()) {
                cell.handles.clear();
                continue;
            }
            cell.handles.erase(std::remove_if(cell.handles.begin(),
                                       cell.handles.end(),
                                       [pThread](const Handle& handle) {
                                           if (handle.pHandle.isNull()) {
                                               return true;
                                           }
                                           if (handle.pHandle->thread() != pThread) {
                                               watchInItsThread(handle.pHandle.data());
                                               return true;
                                           }
                                           return false;
                                       }),
                    cell.handles.end());
            m_handles += cell.handles.size();
        }
        block.cells.erase(std::remove_if(block.cells.begin(),
                                  block.cells.end(),
                                  [](const Cell& cell) { return cell.handles.empty(); }),
                block.cells.end());
    }
}

void ControlNotifier::timerEvent(QTimerEvent* pEvent) {
    if (pEvent->timerId() != m_timer.timerId()) {
        QObject::timerEvent(pEvent);
        return;
    }
    poll();
}
