#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// A fixed ring of requests that any number of threads push and take
// without locks or allocation, in push order. Each cell carries a sequence
// number: equal to a position when a pusher may fill it, one more once it
// is filled, and a lap further once it was taken.
template<typename T, std::size_t kCapacity>
class SyncRequestQueue final {
    static_assert(kCapacity >= 2 && (kCapacity & (kCapacity - 1)) == 0,
            "the capacity is a power of two");
    static_assert(std::is_trivially_copyable<T>::value, "requests are copied");

  public:
    SyncRequestQueue() {
        for (std::size_t i = 0; i < kCapacity; ++i) {
            m_cells[i].sequence.store(i, std::memory_order_relaxed);
        }
    }
    SyncRequestQueue(const SyncRequestQueue&) = delete;
    SyncRequestQueue& operator=(const SyncRequestQueue&) = delete;

    // False when the queue is full.
    bool push(const T& value) {
        std::size_t position = m_pushPosition.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = m_cells[position & kMask];
            const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
            const auto difference =
                    static_cast<std::intptr_t>(sequence) - static_cast<std::intptr_t>(position);
            if (difference == 0) {
                if (m_pushPosition.compare_exchange_weak(
                            position, position + 1, std::memory_order_relaxed)) {
                    cell.value = value;
                    cell.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            } else if (difference < 0) {
                return false;
            } else {
                position = m_pushPosition.load(std::memory_order_relaxed);
            }
        }
    }

    // False when no filled request is at the front (a push still filling
    // its cell counts as not there yet).
    bool take(T* pValue) {
        std::size_t position = m_takePosition.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = m_cells[position & kMask];
            const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
            const auto difference = static_cast<std::intptr_t>(sequence) -
                    static_cast<std::intptr_t>(position + 1);
            if (difference == 0) {
                if (m_takePosition.compare_exchange_weak(
                            position, position + 1, std::memory_order_relaxed)) {
                    *pValue = cell.value;
                    cell.sequence.store(position + kCapacity, std::memory_order_release);
                    return true;
                }
            } else if (difference < 0) {
                return false;
            } else {
                position = m_takePosition.load(std::memory_order_relaxed);
            }
        }
    }

    bool hasFilledFront() const {
        const std::size_t position = m_takePosition.load(std::memory_order_relaxed);
        return m_cells[position & kMask].sequence.load(std::memory_order_acquire) == position + 1;
    }

  private:
    static constexpr std::size_t kMask = kCapacity - 1;

    struct Cell {
        std::atomic<std::size_t> sequence{0};
        T value{};
    };

    std::array<Cell, kCapacity> m_cells;
    std::atomic<std::size_t> m_pushPosition{0};
    std::atomic<std::size_t> m_takePosition{0};
};
