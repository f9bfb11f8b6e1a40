/*
 * Ends the process from a separate thread when a step or an unanswered quit outlasts its limit.
 * The outermost Step publishes a name and a start time, and the loop in run() compares that time
 * with a steady clock at each look, so the watched thread need not cooperate. The step and quit
 * state is atomic except for the name, which has a mutex. A second mutex with a condition variable
 * carries the stop request from stop() to the loop.
 */
#include "util/stallguard.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "util/logger.h"

namespace tarvo {

namespace stallguard {

namespace {

const Logger kLogger("StallGuard");

using Clock = std::chrono::steady_clock;

qint64 nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
            Clock::now().time_since_epoch())
            .count();
}

// The step: written by the GUI thread, read by the guard.
std::atomic<int> s_depth{0};                 // GUI thread only
std::atomic<qint64> s_stepStartMillis{0};    // 0 while no step runs
std::mutex s_whatMutex;
QString s_what; // guarded by s_whatMutex

std::atomic<bool> s_quitAnswered{false};
std::atomic<long long> s_looks{0};

// The guard thread and its stop request; main thread.
std::mutex s_stopMutex;
std::condition_variable s_stopCondition;
bool s_stopRequested = false; // guarded by s_stopMutex
std::thread s_thread;

QString currentWhat() {
    const std::lock_guard<std::mutex> lock(s_whatMutex);
    return s_what;
}

// Saving comes first and the flush second, because std::_Exit runs no destructors or atexit
// handlers and need not flush stdio.
void endProgram(const Options& options, int code) {
    if (options.saveSafely) {
        options.saveSafely();
    }
    std::fflush(stderr);
    if (options.end) {
        options.end(code);
    } else {
        std::_Exit(code);
    }
}

void run(Options options) {
    // The quit limit counts from the first look that sees the request: seen at 20000 with a limit
    // of 5000, the program ends at the first look after 25000.
    qint64 quitSeenMillis = -1;
    qint64 reportedStepMillis = 0;
    std::unique_lock<std::mutex> lock(s_stopMutex);
    while (!s_stopRequested) {
        s_stopCondition.wait_for(lock, std::chrono::milliseconds(options.pollMillis));
        if (s_stopRequested) {
            break;
        }
        const qint64 now = nowMillis();
        const bool quitRequested = options.quitRequested && options.quitRequested();
        if (quitRequested && !s_quitAnswered.load()) {
            if (quitSeenMillis < 0) {
                quitSeenMillis = now;
            } else if (now - quitSeenMillis > options.quitAnswerMillis) {
                kLogger.warning() << "The window did not take up the quit within"
                                  << options.quitAnswerMillis
                                  << "ms: the settings are saved and the program ends";
                std::fprintf(stderr, "tarvo: the window does not answer: quitting\n");
                // stop() needs this mutex to set its flag, so it is not held while the callbacks
                // save and end.
                lock.unlock();
                endProgram(options, 0);
                return;
            }
        }
        const qint64 stepStart = s_stepStartMillis.load();
        if (stepStart != 0 && now - stepStart > options.stallMillis) {
            const QString what = currentWhat();
            // The start time identifies the step, so one that goes on while decks play is reported
            // once, though the deck check below repeats at each look.
            if (reportedStepMillis != stepStart) {
                reportedStepMillis = stepStart;
                kLogger.warning().noquote()
                        << "A script of" << what << "has run for" << (now - stepStart)
                        << "ms in one step, far past its limit; the next start leaves its "
                           "file out";
                std::fprintf(stderr, "tarvo: a script of %s does not return\n",
                        what.toUtf8().constData());
            }
            // A quit asked for meanwhile is what ends the program then.
            if (quitRequested || !options.anyDeckPlays || !options.anyDeckPlays()) {
                lock.unlock();
                endProgram(options, quitRequested ? 0 : 1);
                return;
            }
        }
        s_looks.fetch_add(1);
    }
}

} // namespace

Step::Step(const QString& what) {
    if (s_depth.fetch_add(1) > 0) {
        return;
    }
    {
        // The name is stored before the start time, so that the guard does not see a new start
        // time with the previous step's name.
        const std::lock_guard<std::mutex> lock(s_whatMutex);
        s_what = what;
    }
    // Never 0, which means no step.
    s_stepStartMillis.store(std::max<qint64>(1, nowMillis()));
}

Step::~Step() {
    if (s_depth.fetch_sub(1) == 1) {
        s_stepStartMillis.store(0);
    }
}

void start(Options options) {
    // Assigning to a std::thread that is still joinable terminates the program, so an earlier
    // guard is joined first.
    stop();
    {
        const std::lock_guard<std::mutex> lock(s_stopMutex);
        s_stopRequested = false;
    }
    s_quitAnswered.store(false);
    s_looks.store(0);
    s_thread = std::thread(run, std::move(options));
}

void stop() {
    if (!s_thread.joinable()) {
        return;
    }
    {
        // Set under the mutex, so the loop cannot test the flag, miss the notification and then
        // sleep a full interval.
        const std::lock_guard<std::mutex> lock(s_stopMutex);
        s_stopRequested = true;
    }
    s_stopCondition.notify_all();
    s_thread.join();
}

void quitAnswered() {
    s_quitAnswered.store(true);
}

long long looks() {
    return s_looks.load();
}

} // namespace stallguard

} // namespace tarvo
