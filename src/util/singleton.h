#pragma once

#include <atomic>
#include <mutex>
#include <utility>

#include "util/logger.h"

// A process-wide instance of T, created and destroyed explicitly by its
// owner. instance() is safe from any thread; before createInstance() and
// after destroy() it warns and returns null.
template<class T>
class Singleton {
  public:
    // Concurrent calls construct one instance; all of them return it.
    template<typename... Args>
    static T* createInstance(Args&&... args) {
        std::lock_guard<std::mutex> lock(s_createMutex);
        T* pInstance = s_pInstance.load(std::memory_order_acquire);
        if (!pInstance) {
            pInstance = new T(std::forward<Args>(args)...);
            s_pInstance.store(pInstance, std::memory_order_release);
        }
        return pInstance;
    }

    static T* instance() {
        T* pInstance = s_pInstance.load(std::memory_order_acquire);
        if (!pInstance) {
            static const tarvo::Logger kLogger("Singleton");
            kLogger.warning() << "Singleton class has not been created yet, returning NULL";
        }
        return pInstance;
    }

    // The same without the warning, for callers that go on without it.
    static T* instanceIfCreated() {
        return s_pInstance.load(std::memory_order_acquire);
    }

    static void destroy() {
        T* pInstance = nullptr;
        {
            std::lock_guard<std::mutex> lock(s_createMutex);
            pInstance = s_pInstance.exchange(nullptr, std::memory_order_acq_rel);
        }
        delete pInstance;
    }

  protected:
    Singleton() = default;
    virtual ~Singleton() = default;

  private:
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    static inline std::atomic<T*> s_pInstance{nullptr};
    // Serialises creation and destruction.
    static inline std::mutex s_createMutex;
};
