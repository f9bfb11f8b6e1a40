#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects every Qt log message while it lives (any thread), then restores
// the previous handler. One at a time.
class ControlLogCapture {
  public:
    ControlLogCapture() {
        s_pActive = this;
        m_previous = qInstallMessageHandler(&ControlLogCapture::handle);
    }
    ~ControlLogCapture() {
        qInstallMessageHandler(m_previous);
        s_pActive = nullptr;
    }

    QStringList messages() const {
        QMutexLocker locker(&m_mutex);
        return m_messages;
    }
    // Messages that contain the text.
    int count(const QString& text) const {
        return messages().filter(text).size();
    }
    bool contains(const QString& text) const {
        return count(text) > 0;
    }
    void clear() {
        QMutexLocker locker(&m_mutex);
        m_messages.clear();
    }

  private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (ControlLogCapture* pActive = s_pActive) {
            QMutexLocker locker(&pActive->m_mutex);
            pActive->m_messages.append(message);
        }
    }

    static inline ControlLogCapture* s_pActive = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_messages;
};
