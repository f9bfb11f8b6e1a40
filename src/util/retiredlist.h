#pragma once

#include <atomic>

// Objects the engine thread has let go of and another thread frees: the
// engine pushes without a lock or an allocation, the other side takes the
// whole list at once. T links the list through its member
// `T* pNextRetired`.
template<typename T>
class RetiredList final {
  public:
    RetiredList() = default;
    RetiredList(const RetiredList&) = delete;
    RetiredList& operator=(const RetiredList&) = delete;
    ~RetiredList() {
        freeAll();
    }

    // Engine thread.
    void retire(T* pObject) {
        T* pHead = m_pHead.load(std::memory_order_relaxed);
        do {
            pObject->pNextRetired = pHead;
        } while (!m_pHead.compare_exchange_weak(
                pHead, pObject, std::memory_order_release, std::memory_order_relaxed));
    }

    // Any other thread.
    void freeAll() {
        T* pObject = m_pHead.exchange(nullptr, std::memory_order_acquire);
        while (pObject) {
            T* pNext = pObject->pNextRetired;
            delete pObject;
            pObject = pNext;
        }
    }

  private:
    std::atomic<T*> m_pHead{nullptr};
};
