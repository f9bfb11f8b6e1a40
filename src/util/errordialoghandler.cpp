/*
 * Carries a message box from a request to the main thread and follows its key until the box is
 * gone. requestErrorDialog reserves the key in m_dialogKeys and emits showErrorDialog; the
 * errorDialog slot takes over the properties, builds the box and records it in m_openBoxes and the
 * signal mapper. When the box finishes, the mapper calls boxClosed, which releases the key unless
 * Ignore was clicked; boxDestroyed does so for a box that never finished.
 */
#include "util/errordialoghandler.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMetaType>
#include <QMutexLocker>
#include <QSignalMapper>
#include <QThread>
#include <QtDebug>
#include <cstdlib>
#include <memory>

#include "util/errordialogproperties.h"
#include "util/cuttext.h"
#include "util/versioninfo.h"

std::atomic<ErrorDialogHandler*> ErrorDialogHandler::s_pInstance{nullptr};
std::atomic<bool> ErrorDialogHandler::s_enabled{true};

ErrorDialogProperties::ErrorDialogProperties()
        : m_title(VersionInfo::applicationName()),
          m_modal(true),
          m_shouldQuit(false),
          m_type(ErrorDialogHandler::DLG_NONE),
          m_icon(QMessageBox::NoIcon),
          m_defaultButton(QMessageBox::NoButton),
          m_escapeButton(QMessageBox::NoButton) {
}

// Without a key, the text becomes the key, so equal messages count as duplicates; a later setText
// leaves that key alone. It is taken before the text is cut for the box and has its own limit. If
// both stay empty, requestErrorDialog drops the request.
void ErrorDialogProperties::setText(const QString& text) {
    if (m_key.isEmpty()) {
        setKey(text);
    }
    m_text = tarvo::cutText(text, kBoxTextLength);
}

void ErrorDialogProperties::setTitle(const QString& title) {
    // Appends to the application name set by the constructor, so a second call adds another part
    // instead of replacing the first.
    m_title.append(QStringLiteral(" - ")).append(tarvo::cutText(title, kBoxTextLength));
}

void ErrorDialogProperties::setKey(const QString& key) {
    m_key = tarvo::cutText(key, kBoxDetailsLength);
}

void ErrorDialogProperties::setInfoText(const QString& text) {
    m_infoText = tarvo::cutText(text, kBoxDetailsLength);
}

void ErrorDialogProperties::setDetails(const QString& text) {
    m_details = tarvo::cutText(text, kBoxDetailsLength);
}

void ErrorDialogProperties::setType(ErrorDialogHandler::DialogType type) {
    m_type = type;
    switch (m_type) {
    case ErrorDialogHandler::DLG_FATAL:
    case ErrorDialogHandler::DLG_CRITICAL:
        m_icon = QMessageBox::Critical;
        break;
    case ErrorDialogHandler::DLG_WARNING:
        m_icon = QMessageBox::Warning;
        break;
    case ErrorDialogHandler::DLG_INFO:
        m_icon = QMessageBox::Information;
        break;
    case ErrorDialogHandler::DLG_QUESTION:
        m_icon = QMessageBox::Question;
        break;
    case ErrorDialogHandler::DLG_NONE:
    default:
        // DLG_NONE keeps the icon as it is: NoIcon, or that of a type set earlier.
        break;
    }
}

ErrorDialogHandler::ErrorDialogHandler()
        : m_errorCondition(false),
          m_pSignalMapper(new QSignalMapper(this)) {
    // Both signals may cross threads.
    qRegisterMetaType<ErrorDialogProperties*>("ErrorDialogProperties*");
    qRegisterMetaType<QMessageBox::StandardButton>("QMessageBox::StandardButton");
    connect(m_pSignalMapper,
            &QSignalMapper::mappedString,
            this,
            &ErrorDialogHandler::boxClosed);
    // With Qt's automatic connection type, a request from the handler's own thread runs
    // errorDialog inside the emit, for a modal box until the user closes it. Requests from other
    // threads are queued and return at once.
    connect(this,
            &ErrorDialogHandler::showErrorDialog,
            this,
            &ErrorDialogHandler::errorDialog);
}

ErrorDialogHandler::~ErrorDialogHandler() {
    ErrorDialogHandler* pThis = this;
    // Clears the pointer only if it still names this object: an instance that lost the race in
    // instance() must not wipe out the winner when it is deleted.
    s_pInstance.compare_exchange_strong(pThis, nullptr);
}

// static
ErrorDialogHandler* ErrorDialogHandler::instance() {
    // Made once; concurrent first calls are not expected (the main thread
    // asks first), but only one of them would be kept.
    ErrorDialogHandler* pInstance = s_pInstance.load(std::memory_order_acquire);
    if (!pInstance) {
        auto* pNew = new ErrorDialogHandler();
        // The boxes are shown on the main thread, whichever thread asks
        // first (a streaming connection's thread reporting a failure).
        if (QCoreApplication* pApp = QCoreApplication::instance()) {
            if (pNew->thread() != pApp->thread()) {
                // The signal mapper moves along, being a child of the handler.
                pNew->moveToThread(pApp->thread());
            }
        }
        if (s_pInstance.compare_exchange_strong(pInstance, pNew)) {
            pInstance = pNew;
        } else {
            // The failed exchange has loaded the winner into pInstance, which is what gets
            // returned.
            delete pNew;
        }
    }
    return pInstance;
}

// static
void ErrorDialogHandler::setEnabled(bool enabled) {
    s_enabled.store(enabled);
}

// static
bool ErrorDialogHandler::isEnabled() {
    return s_enabled.load();
}

ErrorDialogProperties* ErrorDialogHandler::newDialogProperties() {
    return new ErrorDialogProperties();
}

bool ErrorDialogHandler::requestErrorDialog(ErrorDialogProperties* pProps) {
    if (!pProps) {
        return false;
    }
    if (!s_enabled.load()) {
        delete pProps;
        return false;
    }
    if (pProps->m_key.isEmpty()) {
        delete pProps;
        return false;
    }
    {
        // The key is taken here, not when the box shows: a second request
        // queued behind the first one is dropped.
        QMutexLocker locker(&m_mutex);
        if (m_dialogKeys.contains(pProps->m_key)) {
            locker.unlock();
            delete pProps;
            return false;
        }
        m_dialogKeys.append(pProps->m_key);
    }
    // From here on the slot owns pProps and may already have deleted it, so it must not be used
    // after the emit.
    emit showErrorDialog(pProps);
    return true;
}

bool ErrorDialogHandler::requestErrorDialog(
        DialogType type, const QString& message, bool shouldQuit) {
    if (!s_enabled.load()) {
        return false;
    }
    ErrorDialogProperties* pProps = newDialogProperties();
    pProps->setType(type);
    pProps->setText(message);
    if (shouldQuit) {
        pProps->setShouldQuit(shouldQuit);
    }
    switch (type) {
    case DLG_FATAL:
        pProps->setTitle(tr("Fatal error"));
        break;
    case DLG_CRITICAL:
        pProps->setTitle(tr("Critical error"));
        break;
    case DLG_WARNING:
        pProps->setTitle(tr("Warning"));
        break;
    case DLG_INFO:
        pProps->setTitle(tr("Information"));
        break;
    case DLG_QUESTION:
        pProps->setTitle(tr("Question"));
        break;
    default:
        break;
    }
    return requestErrorDialog(pProps);
}

void ErrorDialogHandler::setOwnerWindow(QWidget* pWindow) {
    m_pOwnerWindow = pWindow;
}

void ErrorDialogHandler::errorDialog(ErrorDialogProperties* pProps) {
    if (!pProps) {
        return;
    }
    // Frees the properties on each way out, also when no box is shown.
    const std::unique_ptr<ErrorDialogProperties> props(pProps);

    if (QThread::currentThread()->objectName() != QLatin1String("Main")) {
        qWarning() << "WARNING: errorDialog not called in the main thread. Not showing error dialog.";
        QMutexLocker locker(&m_mutex);
        // The request reserved this key. Were it kept, later requests with the same key would be
        // dropped although no box was shown.
        m_dialogKeys.removeOne(props->m_key);
        return;
    }

    auto* pMsgBox = new QMessageBox(m_pOwnerWindow.data());
    pMsgBox->setIcon(props->m_icon);
    pMsgBox->setWindowTitle(props->m_title);
    // Names of files, tags and replies from outside: never markup.
    pMsgBox->setTextFormat(Qt::PlainText);
    pMsgBox->setText(props->m_text);
    if (!props->m_infoText.isEmpty()) {
        pMsgBox->setInformativeText(props->m_infoText);
        // The text format set above does not cover the informative label. QMessageBox creates that
        // label in setInformativeText, so it can be looked up, by Qt's internal object name, only
        // after that call.
        if (auto* pLabel = pMsgBox->findChild<QLabel*>(
                    QStringLiteral("qt_msgbox_informativelabel"))) {
            pLabel->setTextFormat(Qt::PlainText);
        }
    }
    if (!props->m_details.isEmpty()) {
        pMsgBox->setDetailedText(props->m_details);
    }
    while (!props->m_buttons.isEmpty()) {
        pMsgBox->addButton(props->m_buttons.takeFirst());
    }
    pMsgBox->setDefaultButton(props->m_defaultButton);
    pMsgBox->setEscapeButton(props->m_escapeButton);
    pMsgBox->setModal(props->m_modal);
    // The box deletes itself once closed, so pMsgBox must not be used after exec(); the code for
    // quitting reads props instead.
    pMsgBox->setAttribute(Qt::WA_DeleteOnClose, true);

    {
        QMutexLocker locker(&m_mutex);
        // Recorded before the box is shown, because boxClosed looks the box up by its key as soon
        // as it finishes.
        m_openBoxes.insert(pMsgBox, props->m_key);
        connect(pMsgBox,
                &QMessageBox::finished,
                m_pSignalMapper,
                QOverload<>::of(&QSignalMapper::map));
        m_pSignalMapper->setMapping(pMsgBox, props->m_key);
    }
    // A box deleted before it finished (by its owner, at exit) gives its
    // key back too.
    connect(pMsgBox, &QObject::destroyed, this, &ErrorDialogHandler::boxDestroyed);

    if (props->m_modal) {
        // exec() runs a nested event loop in which boxClosed and new requests lock m_mutex, so the
        // mutex must be free here; holding it would deadlock.
        pMsgBox->exec();
    } else {
        pMsgBox->show();
    }

    if (props->m_shouldQuit) {
        // exit() has no effect while no event loop runs, so the flag lets checkError() report the
        // wish to quit in that case too.
        m_errorCondition = true;
        if (!QCoreApplication::instance()) {
            qDebug() << "QCoreApplication::instance() is NULL! Abruptly quitting...";
            if (props->m_type == DLG_FATAL) {
                std::abort();
            }
            // Ends the process without running static destructors or atexit handlers.
            std::_Exit(-1);
        }
        QCoreApplication::exit(-1);
    }
}

void ErrorDialogHandler::boxClosed(QString key) {
    QMessageBox* pMsgBox;
    {
        QMutexLocker locker(&m_mutex);
        pMsgBox = qobject_cast<QMessageBox*>(m_pSignalMapper->mapping(key));
        if (pMsgBox) {
            m_pSignalMapper->removeMappings(pMsgBox);
            // Must happen before the box is destroyed: if the entry stayed, boxDestroyed would
            // find it and release a key that Ignore is meant to keep.
            m_openBoxes.remove(pMsgBox);
        }
    }

    QMessageBox::StandardButton whichStdButton = QMessageBox::NoButton;
    if (pMsgBox) {
        whichStdButton = pMsgBox->standardButton(pMsgBox->clickedButton());
    }
    // Emitted with the mutex free, so receivers may request another box. This box's key is still
    // reserved, though: a request for the same key from a directly called slot is dropped.
    emit stdButtonClicked(key, whichStdButton);

    if (whichStdButton == QMessageBox::Ignore) {
        qWarning() << "Suppressing this" << (pMsgBox ? pMsgBox->text() : key)
                   << "error box for the duration of the application.";
        // Leaving the key in m_dialogKeys is the whole suppression: requestErrorDialog finds it
        // there and refuses.
        return;
    }

    QMutexLocker locker(&m_mutex);
    if (!m_dialogKeys.contains(key)) {
        qWarning() << "Error dialog key is missing from key list!";
    } else if (!m_dialogKeys.removeOne(key)) {
        qWarning() << "Error dialog key removal from list failed!";
    }
}

void ErrorDialogHandler::boxDestroyed(QObject* pBox) {
    // Only a box that never finished still holds its key; after finishing
    // the key was given back (or kept for good after Ignore).
    QMutexLocker locker(&m_mutex);
    // Only the QObject part of the box is left at this point, so the pointer serves as a lookup
    // key and nothing more.
    const auto it = m_openBoxes.find(pBox);
    if (it == m_openBoxes.end()) {
        return;
    }
    m_dialogKeys.removeOne(it.value());
    m_openBoxes.erase(it);
}

void reportCriticalErrorAndQuit(const QString& text) {
    qCritical() << text;
    // The text doubles as the key. The exit comes from showing the box, so a dropped request, for
    // instance while the switch is off, leaves just the log line.
    ErrorDialogHandler::instance()->requestErrorDialog(
            ErrorDialogHandler::DLG_CRITICAL, text, true);
}
