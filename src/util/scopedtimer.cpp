/*
 * Builds a Timer inside the object when developer mode is on at construction, and reports and
 * destroys it at scope end. A null m_pTimer marks the inactive case.
 */
#include "util/scopedtimer.h"

#include "util/cmdlineargs.h"

ScopedTimer::ScopedTimer(const char* key, const char* arg, int compute)
        : m_pTimer(nullptr),
          m_cancel(false) {
    if (CommandLineArgs::instance().getDeveloper()) {
        initialize(key, arg ? QString::fromUtf8(arg) : QString(), compute);
    }
}

ScopedTimer::ScopedTimer(const char* key, const QString& arg, int compute)
        : m_pTimer(nullptr),
          m_cancel(false) {
    if (CommandLineArgs::instance().getDeveloper()) {
        initialize(key, arg, compute);
    }
}

ScopedTimer::ScopedTimer(const char* key, int arg, int compute)
        : m_pTimer(nullptr),
          m_cancel(false) {
    if (CommandLineArgs::instance().getDeveloper()) {
        initialize(key, QString::number(arg), compute);
    }
}

ScopedTimer::~ScopedTimer() {
    if (m_pTimer) {
        if (!m_cancel) {
            m_pTimer->elapsed(true);
        }
        // The Timer was built in raw member storage, so its destructor is called by hand; delete
        // would free memory that never came from the heap.
        m_pTimer->~Timer();
    }
}

void ScopedTimer::initialize(const char* key, const QString& arg, int compute) {
    QString keyText = QString::fromUtf8(key ? key : "");
    // With an empty argument the key keeps its "%1" as it stands.
    if (!arg.isEmpty()) {
        keyText = keyText.arg(arg);
    }
    m_pTimer = new (m_timerStorage) Timer(keyText, compute);
    m_pTimer->start();
}
