#include "mixer/playermanager.h"

#include "mixer/livecontrolproxy.h"

namespace {

// One process-wide proxy per count control, made on the first call and
// dropped again while the control does not exist, so that a later call
// looks again.
unsigned int readCountControl(std::unique_ptr<LiveControlProxy>* ppProxy,
        std::mutex* pMutex,
        const char* item) {
    std::lock_guard<std::mutex> locker(*pMutex);
    if (!*ppProxy) {
        *ppProxy = std::make_unique<LiveControlProxy>(ConfigKey("[Master]", item));
    }
    if (!(*ppProxy)->refresh()) {
        ppProxy->reset();
        return 0;
    }
    const double value = (*ppProxy)->get();
    return value > 0.0 ? static_cast<unsigned int>(value) : 0;
}

} // namespace

// static
unsigned int PlayerManager::numDecks() {
    static std::mutex s_mutex;
    static std::unique_ptr<LiveControlProxy> s_pProxy;
    return readCountControl(&s_pProxy, &s_mutex, "num_decks");
}

// static
unsigned int PlayerManager::numSamplers() {
    static std::mutex s_mutex;
    static std::unique_ptr<LiveControlProxy> s_pProxy;
    return readCountControl(&s_pProxy, &s_mutex, "num_samplers");
}

// static
unsigned int PlayerManager::numPreviewDecks() {
    static std::mutex s_mutex;
    static std::unique_ptr<LiveControlProxy> s_pProxy;
    return readCountControl(&s_pProxy, &s_mutex, "num_preview_decks");
}
