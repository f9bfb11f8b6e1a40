/*
 * Shares decoders, reload requests and signal reports between threads, each under its own mutex so
 * that one kind of traffic does not block another. A reload request sets a flag and wakes waiters,
 * and the first one to take it clears it. Reports pass through an atomic switch into a bounded
 * queue that the reader empties in one go. Switching decks picks the decoders under the lock but
 * calls their toggles after releasing it.
 */
#include "vinylcontrol/vinylcontrolprocessor.h"

#include <chrono>

#include "util/logger.h"
#include "vinylcontrol/vinylcontrol.h"

namespace {

const tarvo::Logger kLogger("VinylControlProcessor");

// About two seconds of the manager's 66 ms poll per deck.
constexpr int kMaxPendingReports = 128;

} // namespace

VinylControlProcessor::VinylControlProcessor(QObject* pParent)
        : QThread(pParent),
          m_bReloadConfig(false),
          m_bReportSignalQuality(false) {
}

// Defined here because destroying the decoder pointers needs the complete VinylControl type, which
// the header only forward-declares.
VinylControlProcessor::~VinylControlProcessor() = default;

void VinylControlProcessor::setDecoder(int deck, std::unique_ptr<VinylControl> pDecoder) {
    if (deck < 0) {
        kLogger.warning() << "No vinyl decoder place for deck" << deck;
        return;
    }
    std::lock_guard<std::mutex> locker(m_mutex);
    // Placing deck 3 in an empty list makes four places, with 0 to 2 null, so readers of the list
    // must check for null.
    if (static_cast<size_t>(deck) >= m_decoders.size()) {
        m_decoders.resize(deck + 1);
    }
    m_decoders[deck] = std::move(pDecoder);
}

// The list keeps ownership and the lock covers only the lookup. The pointer is valid until
// setDecoder() replaces that place.
VinylControl* VinylControlProcessor::getDecoder(int deck) const {
    std::lock_guard<std::mutex> locker(m_mutex);
    if (deck < 0 || static_cast<size_t>(deck) >= m_decoders.size()) {
        return nullptr;
    }
    return m_decoders[deck].get();
}

void VinylControlProcessor::requestReloadConfig() {
    {
        // Setting the flag under the mutex keeps a waiter from missing the wake-up between testing
        // the flag and going to sleep.
        std::lock_guard<std::mutex> locker(m_reloadMutex);
        m_bReloadConfig = true;
    }
    m_reloadCondition.notify_all();
}

bool VinylControlProcessor::takeReloadRequest(int timeoutMs) {
    std::unique_lock<std::mutex> locker(m_reloadMutex);
    // The predicate handles spurious wake-ups and returns at once for a request made earlier.
    // Several requests before one take count as one.
    m_reloadCondition.wait_for(locker, std::chrono::milliseconds(timeoutMs), [this] {
        return m_bReloadConfig;
    });
    const bool requested = m_bReloadConfig;
    m_bReloadConfig = false;
    return requested;
}

void VinylControlProcessor::reportSignalQuality(const VinylSignalQualityReport& report) {
    // Checked before locking, so decoders pay only an atomic read while nobody listens.
    if (!m_bReportSignalQuality.load()) {
        return;
    }
    std::lock_guard<std::mutex> locker(m_reportMutex);
    // When the queue is full the new report is dropped and the older ones stay.
    if (m_reports.size() < kMaxPendingReports) {
        m_reports.append(report);
    }
}

QList<VinylSignalQualityReport> VinylControlProcessor::takeSignalQualityReports() {
    std::lock_guard<std::mutex> locker(m_reportMutex);
    QList<VinylSignalQualityReport> reports;
    reports.swap(m_reports);
    return reports;
}

void VinylControlProcessor::toggleDeck(double value) {
    if (value == 0.0) {
        return;
    }
    VinylControl* pDisable = nullptr;
    VinylControl* pEnable = nullptr;
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        const int count = static_cast<int>(m_decoders.size());
        int enabled = -1;
        int enabledCount = 0;
        for (int i = 0; i < count; ++i) {
            // Runs with m_mutex held, which is not recursive, so isEnabled() must not call back
            // into setDecoder() or getDecoder().
            if (m_decoders[i] && m_decoders[i]->isEnabled()) {
                enabled = i;
                ++enabledCount;
            }
        }
        if (enabledCount > 1) {
            // Which one would be next is not clear: leave them.
            return;
        }
        if (enabledCount == 1) {
            if (count <= 1) {
                return;
            }
            // Walks round the list past empty places: with four places, deck 2 enabled and place 3
            // empty, it tries 3, then wraps to 0. Arriving back at the start means there is no
            // other decoder, and the current one stays on.
            int next = (enabled + 1) % count;
            while (next != enabled && !m_decoders[next]) {
                next = (next + 1) % count;
            }
            if (next == enabled) {
                return;
            }
            pDisable = m_decoders[enabled].get();
            pEnable = m_decoders[next].get();
        } else {
            // With nothing enabled, the first decoder in deck order is switched on.
            for (const auto& pDecoder : m_decoders) {
                if (pDecoder) {
                    pEnable = pDecoder.get();
                    break;
                }
            }
        }
    }
    // Decoders are only ever replaced on the GUI thread, which runs this.
    if (pDisable) {
        // Switched off before the other goes on, so the two are not enabled together.
        pDisable->toggleVinylControl(false);
    }
    if (pEnable) {
        pEnable->toggleVinylControl(true);
    }
}
