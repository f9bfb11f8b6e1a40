#pragma once

#include <QHash>
#include <QList>
#include <QMessageBox>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>

class QSignalMapper;
class ErrorDialogProperties;

// The process-wide handler of user-visible error and question boxes. Any
// thread may request a box; the request is queued to the handler's thread
// and shown only when that thread is named "Main". At most one box per key
// is open; a key whose box the user closed with Ignore is dropped for the
// rest of the run. A process-wide switch drops every request (the test
// programs turn it off at start).
class ErrorDialogHandler : public QObject {
    Q_OBJECT
  public:
    enum DialogType {
        DLG_NONE = 0,
        DLG_QUESTION = 1,
        DLG_INFO = 2,
        DLG_WARNING = 3,
        DLG_CRITICAL = 4,
        DLG_FATAL = 5,
    };

    // Created on the first call, in (and living in) the calling thread.
    static ErrorDialogHandler* instance();
    // Any thread. The switch is on at program start.
    static void setEnabled(bool enabled);
    static bool isEnabled();

    ~ErrorDialogHandler() override;

    ErrorDialogProperties* newDialogProperties();

    // Any thread. Takes ownership of pProps in every case. Returns false
    // when the request was dropped: switch off, empty key, or a box with
    // the key open or suppressed.
    bool requestErrorDialog(ErrorDialogProperties* pProps);
    bool requestErrorDialog(DialogType type, const QString& message, bool shouldQuit = false);

    // Set once a box with the quit flag was shown.
    bool checkError() const {
        return m_errorCondition;
    }

    // Main thread. The window the boxes belong to, so that the window
    // manager keeps them above it; null (the default) leaves them on their
    // own.
    void setOwnerWindow(QWidget* pWindow);

  signals:
    void showErrorDialog(ErrorDialogProperties* pProps);
    void stdButtonClicked(const QString& key, QMessageBox::StandardButton whichStdButton);

  private slots:
    void errorDialog(ErrorDialogProperties* pProps);
    // By value: the mapper frees its copy of the key while this runs.
    void boxClosed(QString key);
    void boxDestroyed(QObject* pBox);

  private:
    ErrorDialogHandler();

    std::atomic<bool> m_errorCondition;
    // Keys of the requests queued or shown, and of boxes suppressed with
    // Ignore.
    QStringList m_dialogKeys;        // guarded by m_mutex
    // The boxes shown and not finished yet, with their keys; compared
    // only, never dereferenced.
    QHash<QObject*, QString> m_openBoxes; // guarded by m_mutex
    QSignalMapper* m_pSignalMapper;  // child; its table guarded by m_mutex
    QMutex m_mutex;
    QPointer<QWidget> m_pOwnerWindow; // main thread only

    static std::atomic<ErrorDialogHandler*> s_pInstance;
    static std::atomic<bool> s_enabled;
};

// Logs the text as a critical message and requests a critical box that
// ends the application. Any thread.
void reportCriticalErrorAndQuit(const QString& text);
