#pragma once

#include <QString>
#include <new>

#include "util/stat.h"
#include "util/timer.h"

// Times the scope it lives in and reports the span under its key, in
// developer mode only; otherwise it costs one check and does no string
// work. The Timer lives in the object's own storage: no heap allocation.
class ScopedTimer {
  public:
    static constexpr int kDefaultCompute =
            Stat::COUNT | Stat::AVERAGE | Stat::SAMPLE_VARIANCE | Stat::MIN | Stat::MAX;

    // "%1" placeholders of the key are replaced by the argument when it is
    // not empty (a null argument counts as empty). The second argument is
    // always the key's argument, never the compute flags: ("deck %1", 2)
    // reports under "deck 2".
    explicit ScopedTimer(
            const char* key, const char* arg = nullptr, int compute = kDefaultCompute);
    ScopedTimer(const char* key, const QString& arg, int compute = kDefaultCompute);
    ScopedTimer(const char* key, int arg, int compute = kDefaultCompute);

    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;

    virtual ~ScopedTimer();

    // Nothing is reported at the end of the scope.
    void cancel() {
        m_cancel = true;
    }

    bool isActive() const {
        return m_pTimer != nullptr;
    }

  private:
    void initialize(const char* key, const QString& arg, int compute);

    Timer* m_pTimer; // points into m_timerStorage while active
    alignas(Timer) unsigned char m_timerStorage[sizeof(Timer)];
    bool m_cancel;
};
