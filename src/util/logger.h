#pragma once

#include <QByteArray>
#include <QDebug>

namespace tarvo {

// Process-wide log level: 1 at start; info passes at 2 and above, debug at
// 3, trace at 4. Warnings and critical messages always pass.
extern int g_logLevel;
// Passed to sound-source plug-ins as their second logging value; 0.
extern int g_logFlushLevel;

// A named logger: writes "<name> -" in front of every message. Immutable
// after construction, usable from any thread. Callers test the gate of
// trace, debug and info before composing a message; a stream taken while
// its gate is closed writes nothing.
class Logger final {
  public:
    explicit Logger(const char* name);

    static bool traceEnabled() { return g_logLevel >= 4; }
    static bool debugEnabled() { return g_logLevel >= 3; }
    static bool infoEnabled() { return g_logLevel >= 2; }

    QDebug trace() const;
    QDebug debug() const;
    QDebug info() const;
    QDebug warning() const;
    QDebug critical() const;

    const QByteArray& preamble() const { return m_preamble; }

  private:
    QDebug stream(QDebug dbg) const;

    QByteArray m_preamble;
};

} // namespace tarvo

namespace Logging {
// What the message handler lets through. Messages longer than lineLength
// characters are cut. The same message (type, category and text) passes
// `repeats` times within repeatWindowMillis; the further ones are counted
// and summarised in one line when the window ends or the log shuts down.
// A run writes at most runBytes into the log file and as many into Qt's
// output below it (stderr in the program); reaching the cap writes one
// line that says so. Messages of the real-time thread pass unlimited, as
// they never wait for the limits' lock (that thread only counts warnings,
// see realtimewarning.h).
struct Limits {
    int lineLength = 2000;
    int repeats = 10;
    qint64 repeatWindowMillis = 10000;
    qint64 runBytes = qint64(32) << 20;
};

// Program start, before other threads log: sets the log level and writes
// every message, besides Qt's own output, into "tarvo.log" in the
// directory (made when missing; the file starts empty). Debug and info
// messages of any category reach neither unless the log level lets them
// through. False, with a warning, when the file cannot be opened: messages
// then go to Qt's output only, filtered the same way.
bool initialize(const QString& logDirectory, int logLevel);
// Program end: stops writing the log file and closes it. The message
// handler goes when it is on top; under a handler installed later it stays
// and only passes messages on, so that the later one keeps working.
void shutdown();
// Flushes the process-wide log file when it is open.
void flushLogFile();
// Replaces the limits and the clock (milliseconds; null for the steady
// clock), and starts the run's count anew. Any thread; for tests.
void setLimits(const Limits& limits, qint64 (*clock)() = nullptr);
} // namespace Logging
