/*
 * Tests one controller's preferences page by itself, against a real manager whose single MIDI
 * controller sits on ports that do nothing. The fixture writes preset files into the user preset
 * folder first, then starts the manager, then builds the page, because the presets must exist
 * before they are listed. Tests call the page's slots directly or by name and read its widgets and
 * table models through the fixture's accessors. Loading a preset and opening the device finish
 * later than the call that asks for them, so tests note m_presetsLoaded beforehand and wait for it
 * to rise, or poll isOpen. Modal dialogs are answered by a timer armed before the step that opens
 * them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "controllers/controllerenumerator.h"
#include "controllers/hid/hidcontroller.h"
#include "controllers/learning/dlgcontrollerlearning.h"
#include "controllers/manager/controllermanager.h"
#include "controllers/midi/portmidicontroller.h"
#include "controllers/midicontrollerpreset.h"
#include "controllers/models/controllerinputmappingtablemodel.h"
#include "controllers/models/controlleroutputmappingtablemodel.h"
#include "controllers/pages/dlgprefcontroller.h"
#include "test/miditesthelpers.h"
#include "test/tarvotest.h"
#include "test/unit/presettesthelpers.h"
#include "test/unit/screenshot.h"

namespace {

// A PortMidi port that opens without a device and never has input.
class SilentPortMidiDevice : public PortMidiDevice {
  public:
    explicit SilentPortMidiDevice(const PmDeviceInfo* pInfo)
            : PortMidiDevice(pInfo, 0) {
    }
    // One flag serves both directions: opening either input or output makes the port count as
    // open.
    bool isOpen() const override {
        return m_open;
    }
    PmError openInput(int) override {
        m_open = true;
        return pmNoError;
    }
    PmError openOutput() override {
        m_open = true;
        return pmNoError;
    }
    PmError close() override {
        m_open = false;
        return pmNoError;
    }
    PmError poll() override {
        return pmNoError;
    }
    // Zero events read, so the controller finds no input to handle however often it polls.
    int read(PmEvent*, int) override {
        return 0;
    }
    // Output is dropped but reported as sent, so the controller sees no error from a device that
    // is not there.
    PmError writeShort(PmMessage) override {
        return pmNoError;
    }
    PmError writeSysEx(unsigned char*) override {
        return pmNoError;
    }

  private:
    bool m_open = false;
};

class SilentPortMidiController : public PortMidiController {
  public:
    SilentPortMidiController(const PmDeviceInfo* pInput, const PmDeviceInfo* pOutput)
            : PortMidiController(pInput, pOutput, 0, 0) {
        // The base class is constructed first from the port descriptions. The silent ports are
        // then put in its device members, before anything can open the controller.
        m_pInputDevice = std::make_unique<SilentPortMidiDevice>(pInput);
        m_pOutputDevice = std::make_unique<SilentPortMidiDevice>(pOutput);
    }
    // Closes a controller left open while the base part, which holds the ports, is still whole.
    ~SilentPortMidiController() override {
        if (isOpen()) {
            close();
        }
    }
};

// One PortMidi controller over silent ports, made on the first query.
class OneDeviceEnumerator : public ControllerEnumerator {
  public:
    OneDeviceEnumerator()
            : m_input(makePortMidiDeviceInfo("Pad 16 In", 1, 0)),
              m_output(makePortMidiDeviceInfo("Pad 16 Out", 0, 1)) {
    }
    // Hands out the same controller at each query, so the fixture's raw pointer to it stays valid
    // across rescans for as long as the enumerator lives.
    QList<Controller*> queryDevices() override {
        if (!m_pController) {
            m_pController = std::make_unique<SilentPortMidiController>(&m_input, &m_output);
        }
        return {m_pController.get()};
    }

  private:
    // The controller is given the addresses of these two descriptions. They are declared before
    // it, so they are destroyed after it.
    PmDeviceInfo m_input;
    PmDeviceInfo m_output;
    std::unique_ptr<SilentPortMidiController> m_pController;
};

// The arguments are pasted in unescaped: the name must be valid XML text, scripts a run of file
// elements and rules whole controls and outputs elements. Empty scripts and rules give a preset
// without scripts or mappings.
QByteArray presetXml(const QByteArray& name, const QByteArray& scripts, const QByteArray& rules) {
    return "<?xml version=\"1.0\"?>\n<TarvoControllerPreset schemaVersion=\"1\">"
           "<info><name>" +
            name +
            "</name><author>Tester</author><description>For the page</description>"
            "<forums>https://forum.example/pad</forums></info>"
            "<controller id=\"Pad\"><scriptfiles>" +
            scripts + "</scriptfiles>" + rules + "</controller></TarvoControllerPreset>";
}

// One input and one output mapping, which is why tests expect one row in each table after loading.
// The input is a note-on (0x90) for note 0x24 that acts on play; the output sends 0x7F or 0x00 for
// the same note, depending on whether play_indicator lies between 0.5 and 1.
const QByteArray kRules =
        "<controls><control><group>[Channel1]</group><key>play</key><status>0x90</status>"
        "<midino>0x24</midino><options><normal/></options></control></controls>"
        "<outputs><output><group>[Channel1]</group><key>play_indicator</key>"
        "<status>0x90</status><midino>0x24</midino><on>0x7F</on><off>0x00</off>"
        "<minimum>0.5</minimum><maximum>1</maximum></output></outputs>";

hid_device_info hidInfo() {
    // The braces zero the fields not set below. The strings are literals, so the pointers stay
    // valid after the struct is returned by value; the casts are needed because the struct's
    // members are not const.
    hid_device_info info{};
    info.path = const_cast<char*>("/dev/hidraw-page");
    info.vendor_id = 0x06F8;
    info.product_id = 0xB105;
    info.serial_number = const_cast<wchar_t*>(L"1");
    info.manufacturer_string = const_cast<wchar_t*>(L"Maker");
    info.product_string = const_cast<wchar_t*>(L"Knob Box");
    return info;
}

// Runs the action on the next modal dialog that opens (message box or
// file dialog), from the event loop of that dialog.
void onNextModal(std::function<void(QWidget*)> action) {
    // Has to be armed before the step that opens the dialog, as that step blocks in the dialog's
    // own event loop, where this timer keeps firing. The timer stops only when it has found a
    // modal widget, so pair each call with exactly one dialog; an unused one would answer a later
    // dialog.
    auto* pTimer = new QTimer(qApp);
    pTimer->setInterval(10);
    QObject::connect(pTimer, &QTimer::timeout, [pTimer, action]() {
        QWidget* pModal = QApplication::activeModalWidget();
        if (!pModal) {
            return;
        }
        // Stopped before the action, which may run an event loop of its own and would otherwise be
        // entered a second time. deleteLater is used because the timer is still in the middle of
        // its own signal.
        pTimer->stop();
        pTimer->deleteLater();
        action(pModal);
    });
    pTimer->start();
}

// pText is written later, while the box is open, so the string must outlive the call that opens
// the box. The button must be one the box has.
void answerMessageBox(QMessageBox::StandardButton button, QString* pText = nullptr) {
    onNextModal([button, pText](QWidget* pModal) {
        auto* pBox = qobject_cast<QMessageBox*>(pModal);
        ASSERT_TRUE(pBox);
        // Read before the click, which ends the box's event loop and hands control back to the
        // code that made the box.
        if (pText) {
            *pText = pBox->text();
        }
        pBox->button(button)->click();
    });
}

// Works on Qt's own file dialog, since a native one has no fileNameEdit child to find. The path
// should name an existing file.
void chooseFile(const QString& path) {
    onNextModal([path](QWidget* pModal) {
        auto* pDialog = qobject_cast<QFileDialog*>(pModal);
        ASSERT_TRUE(pDialog);
        // Typed into the name field: a selection the dialog's folder model
        // makes while it loads cannot take its place.
        auto* pNameEdit = pDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(pNameEdit);
        pNameEdit->setText(path);
        // A question the dialog asks while accepting (a file it does not
        // find) is answered too, so that the test fails instead of waiting.
        // The watch lives with the file dialog.
        auto* pWatch = new QTimer(pDialog);
        pWatch->setInterval(10);
        QObject::connect(pWatch, &QTimer::timeout, [pDialog] {
            auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The parent check limits the watch to questions asked by this file dialog and leaves
            // other message boxes alone.
            if (pBox && pBox->parentWidget() == pDialog) {
                ADD_FAILURE() << "the file dialog asked: " << pBox->text().toStdString();
                // The box is closed first and the file dialog after it, so the page's call returns
                // as if nothing had been chosen.
                pBox->done(QMessageBox::Ok);
                pDialog->reject();
            }
        });
        pWatch->start();
        // QFileDialog makes accept() protected, while it is public in QDialog. The call is
        // virtual, so the file dialog's own version still runs. The watch is started before it
        // because accept() may block on a question.
        static_cast<QDialog*>(pDialog)->accept();
    });
}

} // namespace

// The accessors read members of the page on behalf of the tests. Each TEST_F body is a subclass of
// this fixture, and a friendship granted to the fixture would not extend to subclasses, so access
// goes through these methods.
class DlgPrefControllerTest : public TarvoTest {
  protected:
    DlgPrefControllerTest()
            : m_userDir(ControllerManager::userPresetDirectory(config())) {
        // The files are written here, before a test can start the manager. Pad.midi.xml names
        // pad.js and has one mapping each way; Other.midi.xml has neither scripts nor mappings.
        QDir().mkpath(m_userDir.path());
        writeWholeFile(m_userDir.filePath("Pad.midi.xml"),
                presetXml("Pad Preset", "<file filename=\"pad.js\" functionprefix=\"Pad\"/>",
                        kRules));
        writeWholeFile(m_userDir.filePath("pad.js"), "var Pad = {};\n");
        writeWholeFile(m_userDir.filePath("Other.midi.xml"), presetXml("Another Pad", "", ""));
    }
    ~DlgPrefControllerTest() override {
        // The page holds raw pointers to the manager and its controller, so it has to go first.
        m_pPage.reset();
        m_pManager.reset();
    }

    // The manager with its one controller set up, and the page for it.
    void startManager() {
        m_pManager = std::make_unique<ControllerManager>(config(), []() {
            return QList<ControllerEnumerator*>{new OneDeviceEnumerator};
        });
        emit m_pManager->requestInitialize();
        emit m_pManager->requestSetUpDevices();
        // Set-up goes on after the signals return. The page needs both the preset listing and the
        // controller, so the wait covers the two, and first() below relies on the list not being
        // empty.
        ASSERT_TRUE(QTest::qWaitFor([this]() {
            return m_pManager->getPresetInfoEnumerator() &&
                    !m_pManager->getControllerList(false, true).isEmpty();
        }));
        m_pController = m_pManager->getControllerList(false, true).first();
    }
    // Waits until the controller has taken over another preset.
    void waitForPresetLoaded(int before) {
        // The caller must read the counter before it sends the request; read afterwards, the load
        // might already be counted and the wait would run out.
        EXPECT_TRUE(QTest::qWaitFor([&]() { return m_presetsLoaded > before; }, 5000));
    }
    void makePage(Controller* pController) {
        m_pPage = std::make_unique<DlgPrefController>(
                nullptr, pController, m_pManager.get(), config());
        // Counted on this thread, after the page (connected first) has
        // shown the preset.
        QObject::connect(pController,
                &Controller::presetLoaded,
                &m_guiContext,
                [this]() { ++m_presetsLoaded; });
        // Fills the page from the controller's present state, so that tests start from a page that
        // shows it.
        m_pPage->slotUpdate();
    }
    void startWithPage() {
        startManager();
        makePage(m_pController);
    }

    Ui::DlgPrefControllerDlg& ui() {
        return m_pPage->m_ui;
    }
    DlgControllerLearning* wizard() {
        return m_pPage->m_pDlgControllerLearning.data();
    }
    bool dirty() const {
        return m_pPage->m_bDirty;
    }
    ControllerInputMappingTableModel* inputModel() {
        return m_pPage->m_pInputTableModel;
    }
    ControllerOutputMappingTableModel* outputModel() {
        return m_pPage->m_pOutputTableModel;
    }
    void invoke(const char* slot) {
        // Reaches slots that tests cannot name directly. A direct connection means the slot, with
        // any modal dialog it opens, has finished on return; a misspelt name fails here with the
        // name in the message.
        ASSERT_TRUE(QMetaObject::invokeMethod(m_pPage.get(), slot, Qt::DirectConnection)) << slot;
    }
    // Loads the preset at the path through the page, as if chosen in the
    // list, and waits until the controller has it.
    void choosePreset(const QString& path) {
        // The path goes into the item's data, where the listed presets have theirs too. The item
        // is appended, so its index is count() - 1.
        ui().comboBoxPreset->addItem(QStringLiteral("chosen"), path);
        const int before = m_presetsLoaded;
        m_pPage->slotLoadPreset(ui().comboBoxPreset->count() - 1);
        waitForPresetLoaded(before);
    }
    // The controller's own preset once the page's request has reached it.
    QSharedPointer<MidiControllerPreset> presetOfController() {
        // The cast gives null if the controller has no preset or one of another kind.
        return m_pController->getPreset().dynamicCast<MidiControllerPreset>();
    }
    QStringList comboTexts() {
        QStringList texts;
        for (int i = 0; i < ui().comboBoxPreset->count(); ++i) {
            texts.append(ui().comboBoxPreset->itemText(i));
        }
        return texts;
    }
    // One string per row in the form file|prefix|origin, such as "pad.js|Pad|file", or
    // "common-controller-scripts.js||builtin" for a built-in one with an empty prefix.
    QStringList scriptRows() {
        QStringList rows;
        QTableWidget* pTable = ui().m_pScriptsTableWidget;
        for (int row = 0; row < pTable->rowCount(); ++row) {
            rows.append(QStringLiteral("%1|%2|%3").arg(pTable->item(row, 0)->text(),
                    pTable->item(row, 1)->text(),
                    pTable->item(row, 2)->checkState() == Qt::Checked ? "builtin" : "file"));
        }
        return rows;
    }
    void selectScriptRows(const QList<int>& rows) {
        QTableWidget* pTable = ui().m_pScriptsTableWidget;
        pTable->clearSelection();
        for (int row : rows) {
            // The Rows flag widens each single index to its whole row, and Select adds to the
            // selection, so several rows can be picked in turn.
            pTable->selectionModel()->select(pTable->model()->index(row, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    void waitUntilOpen(bool open) {
        // Applying returns before the device has changed state, so the state is polled, for at
        // most five seconds.
        EXPECT_TRUE(QTest::qWaitFor([&]() { return m_pController->isOpen() == open; }, 5000));
    }
    void screenshot(const QString& name) {
        m_pPage->resize(720, 480);
        saveScreenshot(m_pPage->grab().toImage(), name);
    }

    const QDir m_userDir;
    QObject m_guiContext;
    int m_presetsLoaded = 0;
    std::unique_ptr<ControllerManager> m_pManager;
    Controller* m_pController = nullptr; // the manager's
    std::unique_ptr<DlgPrefController> m_pPage;
};

TEST_F(DlgPrefControllerTest, ListsThePresetsOfTheControllersKind) {
    // Written before the manager starts, so its absence from the list below shows filtering by
    // kind and not a late file.
    writeWholeFile(m_userDir.filePath("Knobs.hid.xml"),
            "<TarvoControllerPreset><info><name>Knobs</name></info><controller/>"
            "</TarvoControllerPreset>");
    startWithPage();
    const QStringList texts = comboTexts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_QSTRING_EQ("...", texts[0]);
    // The first entry carries no path, which fits the check further down that choosing it requests
    // nothing.
    EXPECT_FALSE(ui().comboBoxPreset->itemData(0).isValid());
    EXPECT_TRUE(texts.contains("Pad Preset"));
    EXPECT_TRUE(texts.contains("Another Pad"));
    EXPECT_FALSE(texts.contains("Knobs")) << "another kind's preset";
    const int pad = texts.indexOf("Pad Preset");
    EXPECT_QSTRING_EQ(m_userDir.absoluteFilePath("Pad.midi.xml"),
            ui().comboBoxPreset->itemData(pad).toString());
    EXPECT_EQ(0, ui().comboBoxPreset->currentIndex()) << "a MIDI device matches no preset";

    EXPECT_FALSE(ui().chkEnabledDevice->isChecked());
    EXPECT_TRUE(ui().btnLearningWizard->isEnabled());
    EXPECT_TRUE(ui().inputMappingsTab->isEnabled());
    EXPECT_TRUE(ui().outputMappingsTab->isEnabled());
    EXPECT_QSTRING_EQ(m_pController->getName(), ui().labelDeviceName->text());
    // The page is never shown, so isVisible() would tell nothing. isHidden() is true just when the
    // label was hidden on purpose, here for an empty category.
    EXPECT_TRUE(ui().labelDeviceCategory->isHidden() ==
            m_pController->getCategory().isEmpty());

    // Choosing "..." changes nothing.
    QSignalSpy requests(m_pPage.get(),
            QOverload<Controller*, ControllerPresetPointer>::of(&DlgPrefController::loadPreset));
    m_pPage->slotLoadPreset(0);
    EXPECT_EQ(0, requests.size());
    EXPECT_FALSE(dirty());
}

TEST_F(DlgPrefControllerTest, ShowsTheChosenPresetAndMarksThePage) {
    startWithPage();
    EXPECT_QSTRING_EQ("No Name", ui().labelLoadedPreset->text());
    EXPECT_QSTRING_EQ("No Author", ui().labelLoadedPresetAuthor->text());
    EXPECT_EQ(0, inputModel()->rowCount());

    choosePreset(m_userDir.absoluteFilePath("Pad.midi.xml"));
    EXPECT_TRUE(dirty());
    EXPECT_QSTRING_EQ("Pad Preset", ui().labelLoadedPreset->text());
    EXPECT_QSTRING_EQ("Tester", ui().labelLoadedPresetAuthor->text());
    EXPECT_QSTRING_EQ("For the page", ui().labelLoadedPresetDescription->text());
    const QString links = ui().labelLoadedPresetSupportLinks->text();
    // The preset gives a forum address but no wiki address. So the forum link is expected and the
    // wiki link is not, while the troubleshooting link appears without the preset naming it.
    EXPECT_TRUE(links.startsWith("<a href=\"https://forum.example/pad\">Tarvo Forums</a>&nbsp;"))
            << qPrintable(links);
    EXPECT_TRUE(links.contains("/wiki/doku.php/midi_scripting\">Troubleshooting</a>"));
    EXPECT_FALSE(links.contains("Tarvo Wiki"));
    EXPECT_EQ(1, inputModel()->rowCount());
    EXPECT_EQ(1, outputModel()->rowCount());
    // The preset names pad.js alone; the common script comes on top as a built-in row, ahead of
    // the preset's own.
    EXPECT_EQ(QStringList({"common-controller-scripts.js||builtin", "pad.js|Pad|file"}),
            scriptRows());
    screenshot("dlgprefcontroller-setup");
    ui().controllerTabs->setCurrentWidget(ui().inputMappingsTab);
    screenshot("dlgprefcontroller-inputs");
    ui().controllerTabs->setCurrentWidget(ui().outputMappingsTab);
    screenshot("dlgprefcontroller-outputs");
    ui().controllerTabs->setCurrentWidget(ui().scriptTab);
    screenshot("dlgprefcontroller-scripts");
}

TEST(DlgPrefControllerLinkTest, OnlyWebAddressesAreShownAsPresetLinks) {
    const struct {
        const char* link;
        bool shown;
    } cases[] = {
            {"https://forum.example/pad", true},
            {"http://wiki.example/pad", true},
            {"HTTPS://forum.example", true},
            {"file:///etc/passwd", false},
            {"smb://host/share", false},
            {"javascript:alert(1)", false},
            {"ftp://host/file", false},
            {"https://", false},
            {"/local/path", false},
            {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.shown, DlgPrefController::isWebLink(QString::fromLatin1(c.link))) << c.link;
    }
}

TEST_F(DlgPrefControllerTest, CancelRestoresTheMappingsOfThePreset) {
    startWithPage();
    choosePreset(m_userDir.absoluteFilePath("Pad.midi.xml"));
    ASSERT_EQ(1, inputModel()->rowCount());
    const QModelIndex control = inputModel()->index(0, ControllerInputMappingTableModel::kControl);
    // Two kinds of edit are made, a changed cell (0x24 to 0x30) and an added row, so that
    // cancelling has to undo both.
    ASSERT_TRUE(inputModel()->setData(control, 0x30));
    invoke("addOutputMapping");
    EXPECT_EQ(2, outputModel()->rowCount());
    m_pPage->slotCancel();
    EXPECT_EQ(0x24, inputModel()->index(0, ControllerInputMappingTableModel::kControl).data());
    EXPECT_EQ(1, outputModel()->rowCount());
}

TEST_F(DlgPrefControllerTest, ApplyLoadsThePresetAndOpensOrClosesTheDevice) {
    startWithPage();
    choosePreset(m_userDir.absoluteFilePath("Pad.midi.xml"));
    m_pPage->slotApply();
    ASSERT_FALSE(dirty());

    // An apply without changes sends nothing.
    QSignalSpy requests(m_pPage.get(),
            QOverload<Controller*, ControllerPresetPointer>::of(&DlgPrefController::loadPreset));
    m_pPage->slotApply();
    EXPECT_EQ(0, requests.size());

    ASSERT_TRUE(inputModel()->setData(
            inputModel()->index(0, ControllerInputMappingTableModel::kControl), 0x30));
    invoke("addInputMapping");
    EXPECT_EQ(2, inputModel()->rowCount());
    const QModelIndexList selected =
            ui().m_pInputMappingTableView->selectionModel()->selectedIndexes();
    // As many selected cells as there are columns means that one full row is selected.
    EXPECT_EQ(ControllerInputMappingTableModel::kNumColumns, selected.size());
    ui().chkEnabledDevice->click();
    EXPECT_TRUE(dirty());
    // Moves the list off its first entry so that its return to 0 on apply can be seen. The single
    // request counted below also shows that this move loads nothing by itself.
    ui().comboBoxPreset->setCurrentIndex(1);
    const int before = m_presetsLoaded;
    m_pPage->slotApply();
    EXPECT_EQ(1, requests.size());
    EXPECT_EQ(0, ui().comboBoxPreset->currentIndex());
    EXPECT_FALSE(dirty());
    waitForPresetLoaded(before);
    waitUntilOpen(true);
    const auto pPreset = presetOfController();
    ASSERT_TRUE(pPreset);
    EXPECT_EQ(2, pPreset->inputMappings.size());
    // Mappings are looked up by the key built from status and control number. The edited one must
    // be found under 0x30, and the row added without editing under the key of a default MidiKey.
    EXPECT_EQ(1, pPreset->inputMappings.count(MidiKey(0x90, 0x30).key()));
    EXPECT_EQ(1, pPreset->inputMappings.count(MidiKey().key())) << "the added empty row";

    // Reads the controller's state back into the page, so the ticked box now reflects the open
    // device and not the earlier click.
    m_pPage->slotUpdate();
    EXPECT_TRUE(ui().chkEnabledDevice->isChecked());
    ui().chkEnabledDevice->click();
    m_pPage->slotApply();
    waitUntilOpen(false);
}

TEST_F(DlgPrefControllerTest, ClearingAllMappingsAsksFirst) {
    startWithPage();
    choosePreset(m_userDir.absoluteFilePath("Pad.midi.xml"));
    QString question;
    // Armed before the slot is invoked, because the question blocks inside it.
    answerMessageBox(QMessageBox::Cancel, &question);
    invoke("clearAllInputMappings");
    EXPECT_QSTRING_EQ("Are you sure you want to clear all input mappings?", question);
    EXPECT_EQ(1, inputModel()->rowCount());
    answerMessageBox(QMessageBox::Ok, &question);
    invoke("clearAllOutputMappings");
    EXPECT_QSTRING_EQ("Are you sure you want to clear all output mappings?", question);
    EXPECT_EQ(0, outputModel()->rowCount());
    // Clearing the outputs must leave the inputs alone, and these had survived the cancelled
    // question above.
    EXPECT_EQ(1, inputModel()->rowCount());

    // A preset without mappings leaves the page unchanged once applied:
    // Cancel keeps it so, OK marks it even with nothing to clear.
    choosePreset(m_userDir.absoluteFilePath("Other.midi.xml"));
    const int before = m_presetsLoaded;
    m_pPage->slotApply();
    waitForPresetLoaded(before);
    ASSERT_FALSE(dirty());
    answerMessageBox(QMessageBox::Cancel);
    invoke("clearAllInputMappings");
    EXPECT_FALSE(dirty());
    answerMessageBox(QMessageBox::Ok);
    invoke("clearAllInputMappings");
    EXPECT_TRUE(dirty());
}

TEST_F(DlgPrefControllerTest, ScriptsAddedAndRemoved) {
    startWithPage();
    choosePreset(m_userDir.absoluteFilePath("Pad.midi.xml"));
    m_pPage->slotApply();

    QTemporaryDir elsewhere;
    const QString extra = writeWholeFile(elsewhere.filePath("extra.js"), "var Extra = {};\n");
    // A new chooseFile for each round, since one call answers one dialog. The second round finds
    // the copy of the first already in the user folder.
    for (int i = 0; i < 2; ++i) {
        chooseFile(extra);
        invoke("addScript");
    }
    EXPECT_EQ(QStringList({"common-controller-scripts.js||builtin", "pad.js|Pad|file",
                      "extra.js||file"}),
            scriptRows())
            << "the same file twice adds one row";
    EXPECT_EQ(readWholeFile(extra), readWholeFile(m_userDir.filePath("extra.js")));
    EXPECT_TRUE(dirty());

    // Only built-in rows selected: nothing goes, the page is marked.
    m_pPage->slotApply();
    selectScriptRows({0});
    invoke("removeScript");
    EXPECT_EQ(3, scriptRows().size());
    EXPECT_TRUE(dirty());

    // Column 1 holds the function prefix. The typed text has to survive the removal of another row
    // and then reach the controller's preset.
    ui().m_pScriptsTableWidget->item(2, 1)->setText("Extra");
    // A mixed selection: built-in row 0 must stay while row 1, pad.js, goes.
    selectScriptRows({0, 1});
    invoke("removeScript");
    EXPECT_EQ(QStringList({"common-controller-scripts.js||builtin", "extra.js|Extra|file"}),
            scriptRows());

    const int before = m_presetsLoaded;
    m_pPage->slotApply();
    waitForPresetLoaded(before);
    EXPECT_EQ(QStringList({"common-controller-scripts.js||builtin", "extra.js|Extra|file"}),
            describeScripts(*m_pController->getPreset()));
}

TEST_F(DlgPrefControllerTest, OpeningWithoutASelectionExplains) {
    startWithPage();
    QString text;
    answerMessageBox(QMessageBox::Ok, &text);
    invoke("openScript");
    EXPECT_QSTRING_EQ("Please select a script from the list to open.", text);
}

TEST_F(DlgPrefControllerTest, ImportsScriptsOnlyByPlainNameFromThePresetsFolder) {
    startWithPage();
    QTemporaryDir presets;
    QDir(presets.path()).mkpath("sub");
    writeWholeFile(presets.filePath("plain.js"), "var Plain = {};\n");
    writeWholeFile(presets.filePath("sub/nested.js"), "var Nested = {};\n");
    // The user folder has another file of the name already.
    writeWholeFile(m_userDir.filePath("plain.js"), "var Older = {};\n");
    const QString presetPath = writeWholeFile(presets.filePath("Scripted.midi.xml"),
            presetXml("Scripted",
                    "<file filename=\"plain.js\" functionprefix=\"Plain\"/>"
                    "<file filename=\"sub/nested.js\" functionprefix=\"Nested\"/>",
                    ""));
    choosePreset(presetPath);
    // plain.js is copied as plain.1.js because the user folder holds another file of that name,
    // and the preset is changed to the new name. The script in a subfolder keeps its name and is
    // not copied.
    EXPECT_EQ(QStringList({"common-controller-scripts.js||builtin", "plain.1.js|Plain|file",
                      "sub/nested.js|Nested|file"}),
            describeScripts(*m_pController->getPreset()));
    EXPECT_EQ(QByteArray("var Plain = {};\n"), readWholeFile(m_userDir.filePath("plain.1.js")));
    EXPECT_EQ(QByteArray("var Older = {};\n"), readWholeFile(m_userDir.filePath("plain.js")));
    EXPECT_FALSE(m_userDir.exists("nested.js"));
    EXPECT_FALSE(m_userDir.exists("sub"));

    // A name that leaves the folder refuses the whole preset.
    writeWholeFile(presets.filePath("outside.js"), "var Outside = {};\n");
    QDir(presets.path()).mkpath("inner");
    // The file named by "../outside.js" does exist, so the refusal is due to the name and not to a
    // missing file.
    const QString escaping = writeWholeFile(presets.filePath("inner/Escaping.midi.xml"),
            presetXml("Escaping", "<file filename=\"../outside.js\"/>", ""));
    QSignalSpy requests(m_pPage.get(),
            QOverload<Controller*, ControllerPresetPointer>::of(&DlgPrefController::loadPreset));
    ui().comboBoxPreset->addItem(QStringLiteral("escaping"), escaping);
    // Anything still to be sent goes out now and is cleared from the spy, so the count below
    // covers the refused preset alone.
    m_pPage->slotApply();
    requests.clear();
    m_pPage->slotLoadPreset(ui().comboBoxPreset->count() - 1);
    EXPECT_EQ(0, requests.size());
    EXPECT_FALSE(m_userDir.exists("outside.js"));
}

TEST_F(DlgPrefControllerTest, PlainScriptFileNames) {
    struct Case {
        const char* name;
        bool plain;
    };
    // Separators of both styles and a drive prefix are refused, as are the empty name and the two
    // dot names. Spaces and further dots within a name are allowed.
    for (const Case c : {Case{"pad.js", true}, Case{"Pad Scripts.v2.js", true},
                 Case{"sub/pad.js", false}, Case{"../pad.js", false}, Case{"..", false},
                 Case{".", false}, Case{"", false}, Case{"/etc/pad.js", false},
                 Case{"sub\\pad.js", false}, Case{"C:pad.js", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.plain, DlgPrefController::isPlainScriptFileName(QString::fromUtf8(c.name)));
    }
}

TEST_F(DlgPrefControllerTest, AHidControllerHasNoMappingTables) {
    startManager();
    // This controller belongs to the test and not to the manager, so the fixture's m_pController
    // is not the one the page shows.
    HidController hid(hidInfo());
    makePage(&hid);
    EXPECT_FALSE(ui().btnLearningWizard->isEnabled());
    EXPECT_FALSE(ui().inputMappingsTab->isEnabled());
    EXPECT_FALSE(ui().outputMappingsTab->isEnabled());
    // The models exist even without mappings to show; they simply have no columns.
    EXPECT_EQ(0, inputModel()->columnCount());
    EXPECT_EQ(0, outputModel()->columnCount());
    EXPECT_FALSE(comboTexts().contains("Pad Preset"));

    // The script table still works.
    QTemporaryDir elsewhere;
    chooseFile(writeWholeFile(elsewhere.filePath("knobs.js"), "var Knobs = {};\n"));
    invoke("addScript");
    EXPECT_TRUE(scriptRows().contains("knobs.js||file"));
    ui().controllerTabs->setCurrentWidget(ui().presetInfoTab);
    screenshot("dlgprefcontroller-hid");
    // The page points at hid, a local that is destroyed when the body ends, before the fixture's
    // destructor would delete the page.
    m_pPage.reset();
}

TEST_F(DlgPrefControllerTest, TheLearningWizardAsksToApplyFirst) {
    startWithPage();
    choosePreset(m_userDir.absoluteFilePath("Pad.midi.xml"));
    ui().chkEnabledDevice->click();
    QSignalSpy started(m_pPage.get(), &DlgPrefController::mappingStarted);
    QSignalSpy ended(m_pPage.get(), &DlgPrefController::mappingEnded);

    QString question;
    answerMessageBox(QMessageBox::Cancel, &question);
    ui().btnLearningWizard->click();
    EXPECT_TRUE(question.startsWith("Your settings must be applied before starting"));
    EXPECT_FALSE(wizard());
    EXPECT_EQ(0, started.size());
    EXPECT_TRUE(dirty());
    // Gives a wrongly queued request the chance to take effect before the device is checked to be
    // still closed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_pController->isOpen());

    answerMessageBox(QMessageBox::Ok);
    ui().btnLearningWizard->click();
    ASSERT_TRUE(wizard());
    EXPECT_TRUE(wizard()->isVisible());
    EXPECT_EQ(1, started.size());
    // Answering OK applies the settings, as the opening device shows, yet the page is marked as
    // changed once more.
    EXPECT_TRUE(dirty());
    waitUntilOpen(true);

    // Learned mappings reach the input table; the end of learning ends
    // the mapping.
    QCoreApplication::processEvents();
    const int rows = inputModel()->rowCount();
    emit wizard()->inputMappingsLearned(
            {MidiInputMapping(MidiKey(0xB0, 0x10), MidiOptions(), ConfigKey("[Master]", "gain"))});
    EXPECT_EQ(rows + 1, inputModel()->rowCount());
    // Emitted by hand in place of a finished session; it must be passed on as exactly one
    // mappingEnded.
    emit wizard()->stopLearning();
    EXPECT_EQ(1, ended.size());
    wizard()->close();
    // Deferred deletions are not handled by a plain processEvents() outside an event loop, so they
    // are sent explicitly. After that the page's guarded pointer has to read null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(wizard()) << "the page does not keep a wizard that is gone";
}
