#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <mutex>

#include "util/logger.h"

// Captures every message of the process while it lives (one at a time).
// Any thread may log into it; the lock is a std::mutex so that the thread
// sanitizer sees it.
class MessageCapture {
  public:
    MessageCapture() {
        s_pInstance = this;
        m_previousHandler = qInstallMessageHandler(handle);
    }
    ~MessageCapture() {
        qInstallMessageHandler(m_previousHandler);
        s_pInstance = nullptr;
    }

    QStringList messages() const {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }
    // The number of messages that contain the text.
    int count(const QString& text) const {
        return messages().filter(text).size();
    }
    bool contains(const QString& text) const {
        return count(text) > 0;
    }
    // The number of messages that begin with the text.
    int countStartingWith(const QString& text) const {
        int matches = 0;
        for (const QString& message : messages()) {
            matches += message.startsWith(text) ? 1 : 0;
        }
        return matches;
    }

  private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        MessageCapture* pCapture = s_pInstance;
        if (pCapture) {
            const std::lock_guard<std::mutex> lock(pCapture->m_mutex);
            pCapture->m_messages.append(message);
        }
    }

    static inline std::atomic<MessageCapture*> s_pInstance{nullptr};
    QtMessageHandler m_previousHandler;
    mutable std::mutex m_mutex;
    QStringList m_messages;
};

// Sets the process-wide log level for a scope.
class LogLevelScope {
  public:
    explicit LogLevelScope(int level)
            : m_previous(tarvo::g_logLevel) {
        tarvo::g_logLevel = level;
    }
    ~LogLevelScope() {
        tarvo::g_logLevel = m_previous;
    }

  private:
    int m_previous;
};

