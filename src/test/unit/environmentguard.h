/*
 * Overrides one variable and, on destruction, puts the old value back, or removes the variable if
 * it was unset before.
 */
#pragma once

#include <QByteArray>
#include <QtGlobal>

// Sets an environment variable for its lifetime.
class EnvironmentGuard {
  public:
    EnvironmentGuard(const char* name, const QByteArray& value)
            : m_name(name),
              m_previous(qgetenv(name)) {
        qputenv(name, value);
    }
    ~EnvironmentGuard() {
        if (m_previous.isNull()) {
            qunsetenv(m_name);
        } else {
            qputenv(m_name, m_previous);
        }
    }
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

  private:
    // Only the pointer is kept, so the string must outlive the guard.
    const char* const m_name;
    const QByteArray m_previous;
};
