/*
 * Drives the real preferences dialog over a real controller manager and checks that tree entries,
 * stacked pages and device state stay in step. makeDialog builds the manager and then the dialog,
 * setUpDevices asks for a scan and runs the event loop until the tree has the expected number of
 * entries, and pageOfEntry turns an entry into its page. Controllers work on the manager's thread,
 * so tests reach them through blocking queued calls, while widgets are touched on the test's own
 * thread. The learning test follows MIDI messages from the wizard through Apply to the controls
 * they move.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTableView>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QPointer>
#include <QTreeWidget>
#include <QVector>
#include <functional>
#include <memory>

#include "control/controlpotmeter.h"
#include "control/controlpushbutton.h"
#include "controllers/controllerenumerator.h"
#include "controllers/learning/dlgcontrollerlearning.h"
#include "controllers/manager/controllermanager.h"
#include "controllers/pages/dlgprefcontroller.h"
#include "preferences/dialog/dlgprefcontrollers.h"
#include "preferences/dialog/dlgpreferences.h"
#include "test/tarvotest.h"
#include "test/unit/devicelessmidicontroller.h"
#include "test/unit/pickercounts.h"
#include "test/unit/screenshot.h"

namespace {

// Makes new device-less MIDI controllers of the given names at every
// query, as a rescan after plugging devices in and out does.
class NamedControllerEnumerator : public ControllerEnumerator {
  public:
    explicit NamedControllerEnumerator(QStringList names)
            : m_names(std::move(names)) {
    }
    ~NamedControllerEnumerator() override {
        qDeleteAll(m_controllers);
    }

    // The old controllers stay alive while the new ones are allocated, so a new one cannot land on
    // an old one's address and pass for it in a pointer comparison. Pointers from the previous
    // query dangle once this returns.
    QList<Controller*> queryDevices() override {
        const QList<Controller*> old = m_controllers;
        m_controllers.clear();
        for (const QString& name : qAsConst(m_names)) {
            m_controllers.append(new DevicelessMidiController(name));
        }
        qDeleteAll(old);
        return m_controllers;
    }

  private:
    const QStringList m_names;
    QList<Controller*> m_controllers;
};

// The preferences dialog over a real controller manager, whose controller
// thread finds device-less MIDI controllers.
class DlgPrefControllersTest : public TarvoTest {
  protected:
    void makeDialog(const QStringList& names) {
        // The names are captured by value, so the factory does not depend on the caller's list
        // still existing when the manager runs it.
        m_pManager = std::make_unique<ControllerManager>(config(), [names]() {
            return QList<ControllerEnumerator*>{new NamedControllerEnumerator(names)};
        });
        emit m_pManager->requestInitialize();
        DlgPreferences::Managers managers;
        managers.pControllerManager = m_pManager.get();
        m_pDialog = std::make_unique<DlgPreferences>(nullptr, config(), managers);
        // Widgets are found by object name or type. Renaming one in the form yields a null pointer
        // here, which the asserts below report before a test can use it.
        m_pTree = m_pDialog->findChild<QTreeWidget*>(QStringLiteral("contentsTreeWidget"));
        m_pStack = m_pDialog->findChild<QStackedWidget*>(QStringLiteral("pagesWidget"));
        ASSERT_TRUE(m_pTree && m_pStack);
        m_pControllersItem = m_pTree->topLevelItem(0);
        ASSERT_TRUE(m_pControllersItem);
        m_pControllersPage = m_pDialog->findChild<DlgPrefControllers*>();
        ASSERT_TRUE(m_pControllersPage);
    }
    ~DlgPrefControllersTest() override {
        // The pages point at the manager's controllers.
        m_pDialog.reset();
        m_pManager.reset();
    }

    // Asks the manager to set its devices up and waits for the page's
    // rebuild, which the manager's change announcement triggers.
    void setUpDevices(int expectedCount) {
        // The wait ends as soon as the number of entries fits. It therefore tells a first scan
        // from an empty tree, but not a rescan that finds as many devices as before; such a test
        // has to watch devicesChanged itself.
        emit m_pManager->requestSetUpDevices();
        ASSERT_TRUE(QTest::qWaitFor([this, expectedCount]() {
            return m_pControllersItem->childCount() == expectedCount;
        }));
    }

    // Runs the call on the controller's thread and waits for it.
    static void onControllerThread(Controller* pController, const std::function<void()>& call) {
        // The caller sleeps until the call has run, which is why lambdas passed here may capture
        // locals by reference. The controller must live on another thread than the caller, or the
        // blocking connection deadlocks.
        QMetaObject::invokeMethod(pController, call, Qt::BlockingQueuedConnection);
    }
    // Hands the controller a message on its thread, as its device reader does.
    static void send(Controller* pController,
            unsigned char status,
            unsigned char control,
            unsigned char value) {
        // The cast is unchecked: it holds because the enumerator of this fixture makes no other
        // kind of controller.
        auto* pMidi = static_cast<DevicelessMidiController*>(pController);
        onControllerThread(pController, [=]() { pMidi->feed(status, control, value); });
    }

    QStringList entryTexts() const {
        QStringList texts;
        for (int i = 0; i < m_pControllersItem->childCount(); ++i) {
            texts.append(m_pControllersItem->child(i)->text(0));
        }
        return texts;
    }
    // Has a side effect: making the entry current switches the dialog to its page, which stays
    // shown afterwards. The result is null if the page shown is not a controller's page.
    DlgPrefController* pageOfEntry(int index) {
        m_pTree->setCurrentItem(m_pControllersItem->child(index));
        return qobject_cast<DlgPrefController*>(m_pDialog->currentPage());
    }

    // Declared ahead of the manager and the dialog, so it is constructed before them and outlives
    // both.
    PickerCountControls m_counts{PickerCounts::oneDeck()};
    std::unique_ptr<ControllerManager> m_pManager;
    std::unique_ptr<DlgPreferences> m_pDialog;
    // The raw pointers below belong to the dialog. They are null until makeDialog has run and
    // dangle once the dialog is reset.
    QTreeWidget* m_pTree = nullptr;
    QStackedWidget* m_pStack = nullptr;
    QTreeWidgetItem* m_pControllersItem = nullptr;
    DlgPrefControllers* m_pControllersPage = nullptr;
};

TEST_F(DlgPrefControllersTest, NoControllersShowsTheNotice) {
    makeDialog({});
    emit m_pManager->requestSetUpDevices();
    m_pDialog->show();
    EXPECT_EQ(0, m_pControllersItem->childCount());
    // The one page left is the controllers page itself; device pages would come on top of it.
    EXPECT_EQ(1, m_pStack->count());
    EXPECT_TRUE(m_pControllersPage->txtNoControllersAvailable->isVisible());
    saveScreenshot(m_pDialog->grab().toImage(), QStringLiteral("DlgPrefControllers-none"));
}

TEST_F(DlgPrefControllersTest, EntriesSortedByNameAndRebuiltOnRescan) {
    makeDialog({"B", "a", "A"});
    setUpDevices(3);
    // The order is by character code, not by alphabet: "A" (65), "B" (66), "a" (97). A
    // case-insensitive sort would put "a" beside "A" and fail here.
    EXPECT_EQ(QStringList({"A", "B", "a"}), entryTexts());
    EXPECT_EQ(4, m_pStack->count());
    // The dialog has not been shown, so isVisible() would be false whatever the notice's own
    // state. isVisibleTo() asks whether it would show along with its page.
    EXPECT_FALSE(m_pControllersPage->txtNoControllersAvailable->isVisibleTo(m_pControllersPage));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QTreeWidgetItem* pEntry = m_pControllersItem->child(i);
        EXPECT_EQ(Qt::ItemIsSelectable | Qt::ItemIsEnabled, pEntry->flags());
        EXPECT_FALSE(pEntry->icon(0).isNull());
        EXPECT_EQ(QFont::Normal, pEntry->font(0).weight());
        // Each entry leads to the page of its own controller.
        DlgPrefController* pPage = pageOfEntry(i);
        ASSERT_NE(nullptr, pPage);
        EXPECT_EQ(pEntry->text(0),
                pPage->findChild<QLabel*>(QStringLiteral("labelDeviceName"))->text());
    }

    // The manager's next rescan makes new controllers: one entry and one
    // page for each again, none left of the old ones.
    // The announcement comes from the manager's thread: counted here, on
    // this one (a signal spy is not safe across threads).
    int changes = 0;
    // As the receiver, this object makes the lambda run in this thread's event loop. It is
    // declared after the counter and so destroyed first, which cuts the connection before the
    // counter goes.
    QObject context;
    QObject::connect(m_pManager.get(), &ControllerManager::devicesChanged, &context, [&changes]() {
        ++changes;
    });
    emit m_pManager->requestSetUpDevices();
    ASSERT_TRUE(QTest::qWaitFor([&changes]() { return changes > 0; }, 5000));
    // These counts are the same before and after the rebuild, so they can already hold when the
    // wait starts. The pause that follows lets remaining events run, such as the deletion of old
    // pages.
    ASSERT_TRUE(QTest::qWaitFor([this]() {
        return m_pStack->count() == 4 && m_pControllersItem->childCount() == 3;
    }));
    QTest::qWait(50);
    EXPECT_EQ(QStringList({"A", "B", "a"}), entryTexts());
    EXPECT_EQ(4, m_pStack->count());
    // Counts the child objects of the dialog, not the stack: a page taken out of the stack but
    // never deleted would still be found.
    EXPECT_EQ(3, m_pDialog->findChildren<DlgPrefController*>().size());
}

TEST_F(DlgPrefControllersTest, EnablingOnThePageTurnsTheEntryBoldAtOnce) {
    makeDialog({"Pad", "Mixer"});
    setUpDevices(2);
    // Entries are sorted, so "Mixer" is at 0 and "Pad" at 1, the reverse of the order given to
    // makeDialog.
    DlgPrefController* pPage = pageOfEntry(1);
    ASSERT_NE(nullptr, pPage);
    auto* pEnabled = pPage->findChild<QCheckBox*>(QStringLiteral("chkEnabledDevice"));
    ASSERT_NE(nullptr, pEnabled);
    m_pDialog->show();

    pEnabled->click();
    // Nothing has been applied yet: the font follows the check box, not the device.
    EXPECT_EQ(QFont::Bold, m_pControllersItem->child(1)->font(0).weight());
    EXPECT_EQ(QFont::Normal, m_pControllersItem->child(0)->font(0).weight());
    pEnabled->click();
    EXPECT_EQ(QFont::Normal, m_pControllersItem->child(1)->font(0).weight());
}

TEST_F(DlgPrefControllersTest, OpenControllersAreBoldAfterARebuild) {
    makeDialog({"Pad"});
    setUpDevices(1);
    DlgPrefController* pPage = pageOfEntry(0);
    ASSERT_NE(nullptr, pPage);
    // Showing the dialog re-reads the pages; the box is ticked after it.
    m_pDialog->show();
    pPage->findChild<QCheckBox*>(QStringLiteral("chkEnabledDevice"))->click();
    // OK applies every page: the manager opens the device on its thread.
    m_pDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Ok)
            ->click();
    // value(0) gives a null pointer for an empty list, so the assert can report it where first()
    // could not.
    Controller* pController = m_pManager->getControllerList(false, true).value(0);
    ASSERT_NE(nullptr, pController);
    ASSERT_TRUE(QTest::qWaitFor([this, pController]() {
        bool open = false;
        // The device is opened on the controller's thread, so its state is also read there, once
        // per round of the wait.
        onControllerThread(pController, [&open, pController]() { open = pController->isOpen(); });
        return open;
    }));

    // The page lives on this thread, so the slot called by name runs directly and the entries can
    // be checked without a wait.
    QMetaObject::invokeMethod(m_pControllersPage, "rescanControllers");
    ASSERT_EQ(1, m_pControllersItem->childCount());
    EXPECT_EQ(QFont::Bold, m_pControllersItem->child(0)->font(0).weight());
}

TEST_F(DlgPrefControllersTest, TreeEntriesLeadToTheirPages) {
    makeDialog({"Pad", "Mixer"});
    setUpDevices(2);
    m_pDialog->show();

    m_pTree->setCurrentItem(m_pControllersItem);
    EXPECT_TRUE(m_pControllersItem->isExpanded());
    EXPECT_EQ(m_pControllersPage, m_pDialog->currentPage());

    DlgPrefController* pPage = pageOfEntry(1);
    ASSERT_NE(nullptr, pPage);
    EXPECT_EQ(QStringLiteral("Pad"),
            pPage->findChild<QLabel*>(QStringLiteral("labelDeviceName"))->text());
    // An entry of no page leaves the stack as it was.
    auto* pStray = new QTreeWidgetItem(m_pTree, {QStringLiteral("Stray")});
    m_pTree->setCurrentItem(pStray);
    EXPECT_EQ(pPage, m_pDialog->currentPage());
    // No current entry: the previous one counts.
    m_pDialog->changePage(nullptr, m_pControllersItem);
    EXPECT_EQ(m_pControllersPage, m_pDialog->currentPage());
    saveScreenshot(m_pDialog->grab().toImage(), QStringLiteral("DlgPrefControllers"));
}

TEST_F(DlgPrefControllersTest, MappingHidesTheDialogUntilItEnds) {
    makeDialog({"Pad"});
    setUpDevices(1);
    m_pDialog->show();
    DlgPrefController* pPage = pageOfEntry(0);
    ASSERT_NE(nullptr, pPage);
    // Emitted by hand, without a wizard. Page and dialog share this thread, so the dialog has
    // reacted by the time the signal returns.
    emit pPage->mappingStarted();
    EXPECT_FALSE(m_pDialog->isVisible());
    emit pPage->mappingEnded();
    EXPECT_TRUE(m_pDialog->isVisible());
}

TEST_F(DlgPrefControllersTest, LearnAKnobAndAButtonFromNothingThenApply) {
    ControlPotmeter volume(ConfigKey(QStringLiteral("[Channel1]"), QStringLiteral("volume")),
            0.0,
            1.0);
    ControlPushButton play(ConfigKey(QStringLiteral("[Channel1]"), QStringLiteral("play")));
    makeDialog({"Learner"});
    setUpDevices(1);
    Controller* pController = m_pManager->getControllerList(false, true).value(0);
    ASSERT_NE(nullptr, pController);
    m_pDialog->show();
    DlgPrefController* pPage = pageOfEntry(0);
    ASSERT_NE(nullptr, pPage);

    // The wizard opens over the hidden preferences.
    pPage->findChild<QPushButton*>(QStringLiteral("btnLearningWizard"))->click();
    // Turns null by itself when the wizard is deleted, which is how the end of the test sees that
    // it has gone.
    QPointer<DlgControllerLearning> pWizard = pPage->findChild<DlgControllerLearning*>();
    ASSERT_FALSE(pWizard.isNull());
    EXPECT_FALSE(m_pDialog->isVisible());
    EXPECT_TRUE(pWizard->isVisible());
    // Learning is switched on over on the controller's thread. Messages fed before that would not
    // count as learned input.
    ASSERT_TRUE(QTest::qWaitFor([&]() {
        bool learning = false;
        onControllerThread(pController, [&]() { learning = pController->isLearning(); });
        return learning;
    }));

    // Teaches one control: picks its title, starts learning, feeds the messages and waits for the
    // confirm page. A failed assert leaves just this lambda, not the test.
    const auto learn = [&](const QString& title, const QList<QVector<unsigned char>>& messages) {
        QComboBox* pBox = pWizard->comboBoxChosenControl;
        const int index = pBox->findText(title);
        // findText gives -1 for an unknown title, and the first item is not accepted as a control
        // either.
        ASSERT_GT(index, 0) << qPrintable(title) << " among " << pBox->count();
        pBox->setCurrentIndex(index);
        pWizard->pushButtonStartLearn->click();
        ASSERT_EQ(pWizard->page2Learn, pWizard->stackedWidget->currentWidget());
        for (const auto& message : messages) {
            send(pController, message[0], message[1], message[2]);
        }
        ASSERT_TRUE(QTest::qWaitFor(
                [&]() { return pWizard->stackedWidget->currentWidget() == pWizard->page3Confirm; },
                6000));
    };
    ControlPickerMenu picker(nullptr);
    // Control change 7 on the first channel with rising values, as a knob being turned sends. The
    // button below sends a note-on and then a note-off for the same note 0x24.
    learn(picker.controlTitleForConfigKey(volume.getKey()),
            {{0xB0, 0x07, 10}, {0xB0, 0x07, 40}, {0xB0, 0x07, 90}, {0xB0, 0x07, 120}});
    saveScreenshot(pWizard->grab().toImage(), QStringLiteral("DlgControllerLearning-knob"));
    pWizard->pushButtonLearnAnother->click();
    learn(picker.controlTitleForConfigKey(play.getKey()), {{0x90, 0x24, 0x7F}, {0x80, 0x24, 0x00}});
    saveScreenshot(pWizard->grab().toImage(), QStringLiteral("DlgControllerLearning-button"));

    // Done: the wizard goes, the preferences come back with the two rows.
    pWizard->pushButtonClose_2->click();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return pWizard.isNull(); }));
    ASSERT_TRUE(QTest::qWaitFor([&]() { return m_pDialog->isVisible(); }));
    auto* pInputs = pPage->findChild<QTableView*>(QStringLiteral("m_pInputMappingTableView"));
    ASSERT_NE(nullptr, pInputs);
    // The knob gives one mapping, the button one for the press and one for the release.
    const int rows = pInputs->model()->rowCount();
    EXPECT_GE(rows, 2);
    saveScreenshot(m_pDialog->grab().toImage(), QStringLiteral("DlgPrefController-learned"));

    // Apply hands the preset to the controller; both controls now work.
    EXPECT_EQ(pPage, m_pDialog->currentPage());
    m_pDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Apply)
            ->click();
    int mappings = 0;
    ASSERT_TRUE(QTest::qWaitFor([&]() {
        onControllerThread(pController, [&]() {
            mappings = static_cast<DevicelessMidiController*>(pController)
                               ->currentPreset()
                               .inputMappings.size();
        });
        // The count starts at 0 and at least two rows were seen, so the wait cannot end before the
        // learned preset has arrived.
        return mappings == rows;
    }));
    bool learning = true;
    onControllerThread(pController, [&]() { learning = pController->isLearning(); });
    EXPECT_FALSE(learning);
    // Reset so that the 1.0 below must come from the message: 127, the highest 7-bit value, maps
    // to the top of the 0 to 1 range. send blocks until the message is handled, so the control can
    // be read at once.
    volume.set(0.0);
    send(pController, 0xB0, 0x07, 127);
    EXPECT_DOUBLE_EQ(1.0, volume.get());
    send(pController, 0x90, 0x24, 0x7F);
    EXPECT_DOUBLE_EQ(1.0, play.get());
}

} // namespace
