#pragma once

#include <atomic>

namespace tarvo {

class Logger;

// A warning that code reached from the sound callback can give without
// formatting, locking or writing the log. On the marked real-time thread
// (see realtimethread.h) warn only counts, without allocating, locking or
// waiting; logPending, run by another thread (the engine's worker
// scheduler), then logs each counted warning once, with how often it came
// since and the last values given. On any other thread warn logs at once.
//
// One instance per warning with static storage duration; the constructor
// is constexpr, so an instance is ready before any dynamic initialiser
// runs and a function-local one needs no initialisation guard:
//     tarvo::RealtimeWarning s_lostFrames(kLogger, "Lost %1 frames");
//     s_lostFrames.warn(frames);
// "%1", "%2" and "%3" in the text, when there, become the (last) values.
class RealtimeWarning {
  public:
    enum class Level { Warning, Critical };

    constexpr RealtimeWarning(
            const Logger& logger, const char* pText, Level level = Level::Warning)
            : m_pLogger(&logger),
              m_pText(pText),
              m_level(level) {
    }
    RealtimeWarning(const RealtimeWarning&) = delete;
    RealtimeWarning& operator=(const RealtimeWarning&) = delete;

    static constexpr int kValues = 3;

    // Any thread. The values of two calls may mix when both come at once
    // or while the last ones are logged.
    void warn(double value1 = 0.0, double value2 = 0.0, double value3 = 0.0);

    // True while warnings counted on the real-time thread wait for
    // logPending. Never blocks; for the engine's scheduler to decide to wake
    // its thread.
    static bool pending() {
        return s_pending.load(std::memory_order_acquire);
    }

    // Any thread but the real-time one (it locks, formats and logs): logs
    // what was counted since the last call. Returns the number of lines.
    static int logPending();

  private:
    void log(unsigned int times, const double (&values)[kValues]) const;
    void list();

    const Logger* const m_pLogger;
    const char* const m_pText;
    const Level m_level;
    std::atomic<unsigned int> m_count{0}; // raised on the real-time thread
    std::atomic<double> m_lastValues[kValues]{{0.0}, {0.0}, {0.0}}; // idem
    std::atomic<bool> m_listed{false};      // set once, by the first count
    RealtimeWarning* m_pNext{nullptr};      // written once, before listing
    unsigned int m_reported{0};             // logPending's, under its mutex

    // A list of the warnings that were ever counted, pushed without a lock.
    static std::atomic<RealtimeWarning*> s_pFirst;
    static std::atomic<bool> s_pending;
};

} // namespace tarvo
