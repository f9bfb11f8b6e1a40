/*
 * Drives ErrorDialogHandler through its life cycle of a request, a box on screen, a clicked button
 * and a key that is free again or suppressed. A request made in the test thread shows its box
 * before it returns, while one from another thread stays queued until processEvents runs. The key
 * decides whether a request is accepted, and without an explicit key the text serves as one. The
 * tests work on the handler that instance() returns and an ignored key stays blocked, so each test
 * uses texts of its own.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPair>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <thread>

#include "test/unit/messagecapture.h"
#include "util/errordialoghandler.h"
#include "util/errordialogproperties.h"

namespace {

// Switches error boxes on and names the test thread "Main" for one test;
// every box still open at the end is closed.
class ErrorDialogHandlerTest : public testing::Test {
  protected:
    // The handler recognises the main thread by its object name, so the name must be set before a
    // test requests a box. The old name is saved first, for the destructor to restore.
    ErrorDialogHandlerTest()
            : m_previousName(QThread::currentThread()->objectName()),
              m_pHandler(ErrorDialogHandler::instance()) {
        QThread::currentThread()->setObjectName(QStringLiteral("Main"));
        ErrorDialogHandler::setEnabled(true);
    }
    ~ErrorDialogHandlerTest() override {
        for (QMessageBox* pBox : openBoxes()) {
            pBox->done(QMessageBox::Ok);
        }
        // Pending events are handled while boxes are still enabled and the thread is still named
        // "Main"; the switch and the name are reset only afterwards.
        QCoreApplication::processEvents();
        ErrorDialogHandler::setEnabled(false);
        QThread::currentThread()->setObjectName(m_previousName);
    }

    // Hidden boxes are skipped because a finished box can remain a top-level widget until its
    // deferred deletion. The result is a separate list, so a caller may close boxes while walking
    // it.
    static QList<QMessageBox*> openBoxes() {
        QList<QMessageBox*> boxes;
        for (QWidget* pWidget : QApplication::topLevelWidgets()) {
            auto* pBox = qobject_cast<QMessageBox*>(pWidget);
            if (pBox && pBox->isVisible()) {
                boxes.append(pBox);
            }
        }
        return boxes;
    }
    // Finds a visible box by its exact text; null if there is none.
    static QMessageBox* openBox(const QString& text) {
        for (QMessageBox* pBox : openBoxes()) {
            if (pBox->text() == text) {
                return pBox;
            }
        }
        return nullptr;
    }

    // A non-modal box, so that showing it returns at once.
    bool requestBox(const QString& text, bool withIgnore = false, bool shouldQuit = false) {
        // The pointer is not touched again after requestErrorDialog. Only a test that never hands
        // its properties over deletes them itself.
        ErrorDialogProperties* pProps = m_pHandler->newDialogProperties();
        pProps->setType(ErrorDialogHandler::DLG_WARNING);
        // This also sets the key, which is still empty here, so two calls with equal text compete
        // for one box.
        pProps->setText(text);
        pProps->setModal(false);
        pProps->setShouldQuit(shouldQuit);
        pProps->addButton(QMessageBox::Ok);
        if (withIgnore) {
            pProps->addButton(QMessageBox::Ignore);
        }
        return m_pHandler->requestErrorDialog(pProps);
    }

    // A failed assertion leaves only this helper; the calling test goes on. The events are
    // processed so that work queued by the click is done before the caller checks the result.
    static void click(QMessageBox* pBox, QMessageBox::StandardButton button) {
        ASSERT_NE(nullptr, pBox);
        ASSERT_NE(nullptr, pBox->button(button));
        pBox->button(button)->click();
        QCoreApplication::processEvents();
    }

    const QString m_previousName;
    ErrorDialogHandler* const m_pHandler;
};

TEST_F(ErrorDialogHandlerTest, SwitchOffDropsEveryRequest) {
    ErrorDialogHandler::setEnabled(false);
    EXPECT_FALSE(requestBox(QStringLiteral("switched off")));
    EXPECT_FALSE(m_pHandler->requestErrorDialog(
            ErrorDialogHandler::DLG_WARNING, QStringLiteral("switched off too")));
    EXPECT_TRUE(openBoxes().isEmpty());
}

TEST_F(ErrorDialogHandlerTest, EmptyKeyIsDropped) {
    // Neither key nor text is set, so the key stays empty.
    ErrorDialogProperties* pProps = m_pHandler->newDialogProperties();
    pProps->setModal(false);
    EXPECT_FALSE(m_pHandler->requestErrorDialog(pProps));
    EXPECT_TRUE(openBoxes().isEmpty());
}

TEST_F(ErrorDialogHandlerTest, TextBecomesTheKeyOnlyWhileTheKeyIsEmpty) {
    ErrorDialogProperties* pProps = m_pHandler->newDialogProperties();
    pProps->setKey(QStringLiteral("own key"));
    pProps->setText(QStringLiteral("some text"));
    EXPECT_EQ(QStringLiteral("own key"), pProps->getKey());
    delete pProps;

    // The first setText fills the empty key with "first". The second finds a key in place and
    // changes only the text, so key and text differ from then on.
    pProps = m_pHandler->newDialogProperties();
    pProps->setText(QStringLiteral("first"));
    pProps->setText(QStringLiteral("second"));
    EXPECT_EQ(QStringLiteral("first"), pProps->getKey());
    EXPECT_EQ(QStringLiteral("second"), pProps->getText());
    delete pProps;
}

TEST_F(ErrorDialogHandlerTest, OneBoxPerKeyWhileOpen) {
    const QString text = QStringLiteral("duplicate key");
    ASSERT_TRUE(requestBox(text));
    QMessageBox* pBox = openBox(text);
    ASSERT_NE(nullptr, pBox);
    EXPECT_EQ(QStringLiteral("Sundra"), pBox->windowTitle());

    EXPECT_FALSE(requestBox(text));
    EXPECT_EQ(1, openBoxes().size());

    QList<QPair<QString, QMessageBox::StandardButton>> clicked;
    // The lambda writes to a local list while the handler outlives this test, so the connection
    // has to be cut before the list goes out of scope.
    const auto connection = QObject::connect(m_pHandler,
            &ErrorDialogHandler::stdButtonClicked,
            [&clicked](const QString& key, QMessageBox::StandardButton button) {
                clicked.append(qMakePair(key, button));
            });
    click(pBox, QMessageBox::Ok);
    QObject::disconnect(connection);
    ASSERT_EQ(1, clicked.size());
    EXPECT_EQ(text, clicked.at(0).first);
    EXPECT_EQ(QMessageBox::Ok, clicked.at(0).second);

    // Closed with another button than Ignore: the key may show again.
    EXPECT_TRUE(requestBox(text));
    EXPECT_NE(nullptr, openBox(text));
}

TEST_F(ErrorDialogHandlerTest, IgnoreSuppressesTheKeyForTheRun) {
    // The suppression outlasts this test, so another test that reused this text would get no box.
    const QString text = QStringLiteral("ignored key");
    ASSERT_TRUE(requestBox(text, true));
    {
        MessageCapture capture;
        click(openBox(text), QMessageBox::Ignore);
        EXPECT_FALSE(capture.messages().filter(QStringLiteral("Suppressing this")).isEmpty());
    }
    EXPECT_FALSE(requestBox(text, true));
    // Still suppressed once the ignored box is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The other form of request has to find the same suppressed key, although it is given nothing
    // but the text.
    EXPECT_FALSE(m_pHandler->requestErrorDialog(ErrorDialogHandler::DLG_WARNING, text));
    EXPECT_TRUE(openBoxes().isEmpty());
}

TEST_F(ErrorDialogHandlerTest, BoxDeletedWithoutFinishingFreesItsKey) {
    const QString text = QStringLiteral("deleted box");
    ASSERT_TRUE(requestBox(text));
    QMessageBox* pBox = openBox(text);
    ASSERT_NE(nullptr, pBox);
    delete pBox; // no finished signal
    EXPECT_TRUE(requestBox(text));
    EXPECT_NE(nullptr, openBox(text));
    // Refused because the second box now holds the key, which shows that the key was freed by the
    // deletion and then taken again.
    EXPECT_FALSE(requestBox(text));
}

// A finished box is deleted later; by then a new box may hold the key.
TEST_F(ErrorDialogHandlerTest, LateDeletionOfAFinishedBoxKeepsTheNewBoxesKey) {
    const QString text = QStringLiteral("late deletion");
    ASSERT_TRUE(requestBox(text));
    click(openBox(text), QMessageBox::Ok);
    ASSERT_TRUE(requestBox(text));
    // Deletes the finished first box while the second one is open. If that deletion released the
    // key by name alone, the next request would be accepted and a second box would appear.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(requestBox(text));
    EXPECT_EQ(1, openBoxes().size());
}

TEST_F(ErrorDialogHandlerTest, QueuedRequestsWithOneKeyShowOneBox) {
    const QString text = QStringLiteral("queued twice");
    // Written by the worker and read only after join, so no lock is needed. The second request is
    // refused before any box exists: the key is taken when the request is made, not when the box
    // is shown.
    bool accepted[2] = {false, false};
    std::thread worker([&] {
        accepted[0] = requestBox(text);
        accepted[1] = requestBox(text);
    });
    worker.join();
    EXPECT_TRUE(accepted[0]);
    EXPECT_FALSE(accepted[1]);
    QCoreApplication::processEvents();
    EXPECT_EQ(1, openBoxes().size());
    // Closing it frees the key.
    click(openBox(text), QMessageBox::Ok);
    EXPECT_TRUE(requestBox(text));
}

// The second form builds a modal box; it is closed from inside its own
// event loop.
TEST_F(ErrorDialogHandlerTest, TypedRequestCarriesTitleAndIcon) {
    struct Case {
        ErrorDialogHandler::DialogType type;
        const char* title;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
            {ErrorDialogHandler::DLG_NONE, "Sundra", QMessageBox::NoIcon},
            {ErrorDialogHandler::DLG_QUESTION, "Sundra - Question", QMessageBox::Question},
            {ErrorDialogHandler::DLG_INFO, "Sundra - Information", QMessageBox::Information},
            {ErrorDialogHandler::DLG_WARNING, "Sundra - Warning", QMessageBox::Warning},
            {ErrorDialogHandler::DLG_CRITICAL, "Sundra - Critical error", QMessageBox::Critical},
            {ErrorDialogHandler::DLG_FATAL, "Sundra - Fatal error", QMessageBox::Critical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const QString text = QStringLiteral("typed request %1").arg(c.type);
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool modal = false;
        // The request below blocks until its box is closed, so this callback runs in the nested
        // event loop. It copies what the checks need before done() ends that loop, and the
        // captured locals stay alive throughout.
        QTimer::singleShot(0, [&] {
            QMessageBox* pBox = openBox(text);
            if (pBox) {
                title = pBox->windowTitle();
                icon = pBox->icon();
                modal = pBox->isModal();
                pBox->done(QMessageBox::Ok);
            }
        });
        EXPECT_TRUE(m_pHandler->requestErrorDialog(c.type, text));
        EXPECT_EQ(QString::fromLatin1(c.title), title);
        EXPECT_EQ(c.icon, icon);
        EXPECT_TRUE(modal);
        // Closed: the key is free again.
        QCoreApplication::processEvents();
        EXPECT_EQ(nullptr, openBox(text));
    }
}

TEST_F(ErrorDialogHandlerTest, QuitFlagEndsTheEventLoopWithMinusOne) {
    const QString text = QStringLiteral("quit box");
    // Checked before the request, so that the true result at the end can be put down to the quit
    // box.
    EXPECT_FALSE(m_pHandler->checkError());
    // Requested from inside the loop, because asking an event loop to exit before exec() has
    // started it has no effect.
    QTimer::singleShot(0, [&] {
        requestBox(text, false, true);
    });
    // Safety net: a handler that forgot to quit must not hang the run. It
    // ends with the test, so that it cannot end a later test's loop.
    QTimer safetyNet;
    safetyNet.setSingleShot(true);
    QObject::connect(&safetyNet, &QTimer::timeout, [] {
        QCoreApplication::exit(1);
    });
    safetyNet.start(5000);
    // The return value tells the two exits apart: -1 comes from the handler, 1 from the safety net
    // after 5000 ms.
    EXPECT_EQ(-1, QCoreApplication::exec());
    EXPECT_TRUE(m_pHandler->checkError());
    EXPECT_NE(nullptr, openBox(text));
}

TEST_F(ErrorDialogHandlerTest, OnlyTheThreadNamedMainShowsBoxes) {
    QThread::currentThread()->setObjectName(QStringLiteral("Worker"));
    // Must exist before the request: in the handler's own thread the refusal is logged before
    // requestBox returns.
    MessageCapture capture;
    // Accepted, but refused when it is handled.
    EXPECT_TRUE(requestBox(QStringLiteral("wrong thread")));
    EXPECT_TRUE(openBoxes().isEmpty());
    EXPECT_EQ(1,
            capture.messages()
                    .filter(QStringLiteral("errorDialog not called in the main thread"))
                    .size());
    // Nothing was kept for the key.
    QThread::currentThread()->setObjectName(QStringLiteral("Main"));
    EXPECT_TRUE(requestBox(QStringLiteral("wrong thread")));
    EXPECT_NE(nullptr, openBox(QStringLiteral("wrong thread")));
}

TEST_F(ErrorDialogHandlerTest, RequestFromWorkerIsShownInTheHandlersThread) {
    const QString text = QStringLiteral("from a worker");
    bool accepted = false;
    std::thread worker([&] {
        accepted = requestBox(text);
    });
    // Joining runs no event loop, so the request is still waiting when the box list is checked.
    worker.join();
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(openBoxes().isEmpty()); // queued, not shown yet
    QCoreApplication::processEvents();
    QMessageBox* pBox = openBox(text);
    ASSERT_NE(nullptr, pBox);
    // Widgets must live in the GUI thread, so the box may not belong to the worker that asked for
    // it.
    EXPECT_EQ(QThread::currentThread(), pBox->thread());
}

} // namespace
