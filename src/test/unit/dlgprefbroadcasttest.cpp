/*
 * Works the page that edits broadcast connections and compares what it shows with the stored
 * profiles and their files. Edits, new connections, renames and removals stay in the page until
 * slotApply() carries them into BroadcastSettings, while slotCancel() followed by slotUpdate()
 * shows the stored state again. A button that opens a modal dialog does not return from click()
 * until the dialog is closed, so a ModalAnswer must be set up before the click and replies from a
 * timer. The fixture also owns the control that locks editing while it is on.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "control/controlobject.h"
#include "preferences/broadcastsettings.h"
#include "preferences/broadcastsettingsmodel.h"
#include "preferences/dialog/dlgprefbroadcast.h"
#include "test/unit/fakecredentialstore.h"
#include "test/unit/screenshot.h"

namespace {

// Acts on the next modal message box or input dialog that opens, from
// inside its own event loop; records its text. A dialog that is still
// open after five seconds is rejected, so that a test fails instead of
// hanging.
class ModalAnswer {
  public:
    // The kind decides which windows poll() may answer; others are passed over. This lets two
    // answers wait side by side, one for an input dialog and one for the warning that follows it.
    enum class Kind { MessageBox, InputDialog };

    // Nothing happens until an event loop runs, which after a click is the one of the dialog
    // itself. The five seconds count from here, so create the object just before the click it is
    // meant for.
    ModalAnswer(Kind kind, std::function<void(QWidget*)> action)
            : m_kind(kind),
              m_action(std::move(action)) {
        m_elapsed.start();
        m_timer.setInterval(10);
        // Capturing this is sound because the timer is a member: its connection ends when the
        // object does.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    QString text() const {
        return m_text;
    }

    // ASSERT_TRUE leaves only this function, not the test, and needs a void return type. The box
    // must offer the button asked for, since button() returns null for one it does not have.
    static void pressButton(QWidget* pModal, QMessageBox::StandardButton button) {
        auto* pBox = qobject_cast<QMessageBox*>(pModal);
        ASSERT_TRUE(pBox);
        pBox->button(button)->click();
    }
    static void enterText(QWidget* pModal, const QString& text) {
        auto* pInput = qobject_cast<QInputDialog*>(pModal);
        ASSERT_TRUE(pInput);
        // Replaces any text already in the field; accept() then closes the dialog as its OK button
        // would.
        pInput->setTextValue(text);
        pInput->accept();
    }

  private:
    void poll() {
        for (QWidget* pWidget : QApplication::topLevelWidgets()) {
            if (!pWidget->isVisible() || !pWidget->isModal()) {
                continue;
            }
            auto* pBox = qobject_cast<QMessageBox*>(pWidget);
            auto* pInput = qobject_cast<QInputDialog*>(pWidget);
            if ((m_kind == Kind::MessageBox && !pBox) ||
                    (m_kind == Kind::InputDialog && !pInput)) {
                continue;
            }
            // Stopped before the action runs, because the action may lead to another dialog with
            // an event loop of its own, where a running timer would poll and act again. The text
            // is read first too, as the dialog may be gone afterwards.
            m_timer.stop();
            m_text = pBox ? pBox->text() : pInput->labelText();
            m_action(pWidget);
            return;
        }
        if (m_elapsed.elapsed() > 5000) {
            m_timer.stop();
            ADD_FAILURE() << "no dialog to answer";
            // Whatever dialog is active gets closed here, even one of the wrong kind, because it
            // is what keeps click() from returning.
            if (auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                pDialog->reject();
            }
        }
    }

    const Kind m_kind;
    std::function<void(QWidget*)> m_action;
    QTimer m_timer;
    QElapsedTimer m_elapsed;
    // Empty until a dialog has been answered, so a test can tell from it whether a warning came
    // up.
    QString m_text;
};

class DlgPrefBroadcastTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // Installed before any profile is made or saved, and taken out last in TearDown(), so that
        // the fake is in place for as long as the settings and the page exist.
        m_pStore = FakeCredentialStore::install();
        m_pBroadcastEnabled = std::make_unique<ControlObject>(ConfigKey("[Shoutcast]", "enabled"));
        m_pConfig = UserSettingsPointer(new UserSettings(m_dir.filePath("test.cfg")));
        m_pSettings = std::make_unique<BroadcastSettings>(m_pConfig);
        // The directory is new and no profile has been added, so the settings supply "Connection
        // 1" by themselves.
        BroadcastProfilePtr first = m_pSettings->getProfileByName("Connection 1");
        first->setHost("first.example.net");
        first->setPort(8001);
        first->setServertype("Icecast2");
        first->setFormat("MP3");
        first->setMountpoint("first.mp3");
        first->setBitrate(192);
        first->setEnabled(true);
        // Differs from the first where the tests need it: its charset is not UTF-8, and its
        // bitrate of 100 is not among those the box offers.
        auto second = std::make_shared<BroadcastProfile>("Radio Two");
        second->setHost("second.example.net");
        second->setServertype("Shoutcast");
        second->setFormat("MP3");
        second->setMetadataCharset("ISO-8859-1");
        second->setBitrate(100);
        m_pSettings->addProfile(second);
        // Puts both profiles on disk, so that the rename and removal tests have a file whose
        // disappearance they can check.
        m_pSettings->saveAll();

        m_pPage = std::make_unique<DlgPrefBroadcast>(nullptr, m_pSettings.get());
        m_pPage->resize(900, 800);
        m_pPage->slotUpdate();
    }
    void TearDown() override {
        // The page was given a plain pointer to the settings and so has to go before them.
        m_pPage.reset();
        m_pSettings.reset();
        m_pBroadcastEnabled.reset();
        FakeCredentialStore::uninstall();
    }

    int rows() const {
        return m_pPage->model()->rowCount();
    }
    // Column 1 holds the name; column 0 holds the check box for the enabled state.
    QString rowName(int row) const {
        return m_pPage->model()->index(row, 1).data().toString();
    }
    // Moves the current index of the list, upon which the page shows that profile. An unknown name
    // adds a failure but does not end the test, and the selection stays where it was.
    void select(const QString& name) {
        for (int row = 0; row < rows(); ++row) {
            if (rowName(row) == name) {
                m_pPage->connectionList->setCurrentIndex(m_pPage->model()->index(row, 1));
                return;
            }
        }
        ADD_FAILURE() << "no row " << name.toStdString();
    }

    QTemporaryDir m_dir;
    std::shared_ptr<FakeCredentialStore> m_pStore;
    std::unique_ptr<ControlObject> m_pBroadcastEnabled;
    UserSettingsPointer m_pConfig;
    std::unique_ptr<BroadcastSettings> m_pSettings;
    std::unique_ptr<DlgPrefBroadcast> m_pPage;
};

TEST_F(DlgPrefBroadcastTest, FilledOnShow) {
    // Ends the test when a row is missing, since the checks below read rows 0 and 1. They also
    // show that the first connection is selected without any click.
    ASSERT_EQ(2, rows());
    EXPECT_EQ(QString("Connection 1"), rowName(0));
    EXPECT_EQ(QString("Radio Two"), rowName(1));
    EXPECT_EQ(QString("Settings for Connection 1"), m_pPage->groupBoxProfileSettings->title());
    EXPECT_EQ(QString("first.example.net"), m_pPage->host->text());
    EXPECT_EQ(QString("8001"), m_pPage->port->text());
    EXPECT_EQ(QString("first.mp3"), m_pPage->mountpoint->text());
    EXPECT_EQ(QString("Icecast2"), m_pPage->comboBoxServerType->currentData().toString());
    EXPECT_EQ(192, m_pPage->comboBoxEncodingBitrate->currentData().toInt());
    EXPECT_TRUE(m_pPage->rbPasswordKeychain->isChecked());
    EXPECT_EQ(Qt::Checked, m_pPage->model()->index(0, 0).data(Qt::CheckStateRole).toInt());

    select("Radio Two");
    EXPECT_EQ(QString("second.example.net"), m_pPage->host->text());
    EXPECT_EQ(QString("Shoutcast"), m_pPage->comboBoxServerType->currentData().toString());
    // 100 is not offered: the box shows 128.
    EXPECT_EQ(128, m_pPage->comboBoxEncodingBitrate->currentData().toInt());

    m_pPage->show();
    // Lets pending show and layout events run before the picture is taken.
    QApplication::processEvents();
    saveScreenshot(m_pPage->grab().toImage(), "dlgprefbroadcast");
}

// A new profile holds no server type and no format: the boxes show their
// first entries, and that is what Apply stores.
TEST_F(DlgPrefBroadcastTest, NewProfileShowsAndStoresTheFirstEntries) {
    // Added to the settings directly, so the page needs slotUpdate() before the row can be found.
    m_pSettings->addProfile(std::make_shared<BroadcastProfile>("Blank"));
    m_pPage->slotUpdate();
    select("Blank");
    EXPECT_EQ(0, m_pPage->comboBoxServerType->currentIndex());
    EXPECT_EQ(0, m_pPage->comboBoxEncodingFormat->currentIndex());
    EXPECT_FALSE(m_pPage->comboBoxServerType->currentText().isEmpty());
    EXPECT_FALSE(m_pPage->comboBoxEncodingFormat->currentText().isEmpty());
    EXPECT_EQ(2, m_pPage->comboBoxEncodingChannels->currentData().toInt());
    m_pPage->slotApply();
    const BroadcastProfilePtr stored = m_pSettings->getProfileByName("Blank");
    EXPECT_EQ(QString("Icecast2"), stored->getServertype());
    EXPECT_EQ(QString("MP3"), stored->getFormat());
}

TEST_F(DlgPrefBroadcastTest, ApplyStoresTheEditsAndCancelDropsThem) {
    m_pPage->host->setText("changed.example.net");
    m_pPage->mountpoint->setText("  spaced.mp3 ");
    // Changing the selection fills the fields from Radio Two while the edits are still pending; it
    // must not store them on the way.
    select("Radio Two");
    // Not stored before Apply.
    EXPECT_EQ(QString("first.example.net"),
            m_pSettings->getProfileByName("Connection 1")->getHost());

    m_pPage->slotCancel();
    m_pPage->slotUpdate();
    // This is the host of Connection 1, so the first row is selected again after the reload,
    // although Radio Two was selected before.
    EXPECT_EQ(QString("first.example.net"), m_pPage->host->text());

    m_pPage->host->setText("changed.example.net");
    m_pPage->mountpoint->setText("  spaced.mp3 ");
    m_pPage->slotApply();
    BroadcastProfilePtr stored = m_pSettings->getProfileByName("Connection 1");
    EXPECT_EQ(QString("changed.example.net"), stored->getHost());
    // Apply cuts off the blanks around the text: "  spaced.mp3 " is stored as "spaced.mp3".
    EXPECT_EQ(QString("spaced.mp3"), stored->getMountpoint());
    // Read back from disk, because the profile held in memory could have the change without the
    // file having it.
    BroadcastProfilePtr fromFile = BroadcastProfile::loadFromFile(
            m_pSettings->profileFilePath("Connection 1"));
    EXPECT_EQ(QString("changed.example.net"), fromFile->getHost());
    EXPECT_EQ(QString("Connection 1"), rowName(0));
    EXPECT_EQ(QString("changed.example.net"), m_pPage->host->text());
}

TEST_F(DlgPrefBroadcastTest, OtherCharsetSurvivesTheUtf8Box) {
    select("Radio Two");
    // An unchecked box says only that the charset is not UTF-8, not which one it is. Apply
    // therefore has to keep the stored ISO-8859-1 and may write UTF-8 only when the box is
    // checked.
    EXPECT_FALSE(m_pPage->enableUtf8Metadata->isChecked());
    m_pPage->slotApply();
    EXPECT_EQ(QString("ISO-8859-1"),
            m_pSettings->getProfileByName("Radio Two")->getMetadataCharset());

    select("Connection 1");
    m_pPage->enableUtf8Metadata->setChecked(true);
    m_pPage->slotApply();
    EXPECT_EQ(QString("UTF-8"),
            m_pSettings->getProfileByName("Connection 1")->getMetadataCharset());
}

TEST_F(DlgPrefBroadcastTest, CreateCopiesTheSelectedConnection) {
    // With two connections present the new one gets number 3. Its host and bitrate come from
    // Connection 1, which is selected at this point.
    m_pPage->btnCreateConnection->click();
    ASSERT_EQ(3, rows());
    EXPECT_EQ(QString("Settings for Source connection 3"),
            m_pPage->groupBoxProfileSettings->title());
    EXPECT_EQ(QString("first.example.net"), m_pPage->host->text());
    EXPECT_EQ(192, m_pPage->comboBoxEncodingBitrate->currentData().toInt());

    m_pPage->slotApply();
    EXPECT_EQ(QString("first.example.net"),
            m_pSettings->getProfileByName("Source connection 3")->getHost());
    EXPECT_TRUE(QFile::exists(m_pSettings->profileFilePath("Source connection 3")));
}

TEST_F(DlgPrefBroadcastTest, AtMostSixteenConnections) {
    // Taken names are skipped.
    auto taken = std::make_shared<BroadcastProfile>("Source connection 3");
    m_pSettings->addProfile(taken);
    m_pPage->slotUpdate();
    m_pPage->btnCreateConnection->click();
    EXPECT_EQ(QString("Settings for Source connection 4"),
            m_pPage->groupBoxProfileSettings->title());
    // Four rows exist by now, so twelve more clicks reach the limit of 16. The message checked
    // below spells that number out and has to change along with kMaxConnections.
    while (rows() < DlgPrefBroadcast::kMaxConnections) {
        m_pPage->btnCreateConnection->click();
    }
    ModalAnswer answer(ModalAnswer::Kind::MessageBox, [](QWidget* pModal) {
        ModalAnswer::pressButton(pModal, QMessageBox::Ok);
    });
    m_pPage->btnCreateConnection->click();
    EXPECT_EQ(QString("You can't create more than 16 source connections."), answer.text());
    EXPECT_EQ(DlgPrefBroadcast::kMaxConnections, rows());
}

TEST_F(DlgPrefBroadcastTest, RenameChecksTheName) {
    {
        // Lives in a block of its own, so that it is gone before the loop below sets up new
        // answers.
        ModalAnswer answer(ModalAnswer::Kind::InputDialog, [](QWidget* pModal) { ModalAnswer::enterText(pModal, "Radio One"); });
        m_pPage->btnRenameConnection->click();
        EXPECT_EQ(QString("New name for 'Connection 1':"), answer.text());
    }
    EXPECT_EQ(QString("Settings for Radio One"), m_pPage->groupBoxProfileSettings->title());
    EXPECT_EQ(QString("Radio One"), m_pPage->selectedProfile()->getProfileName());

    // The first name belongs to the other connection; the other two contain a slash and a double
    // dot.
    for (const char* name : {"Radio Two", "Radio/Two", "Radio..Two"}) {
        SCOPED_TRACE(name);
        // Both answers are set up before the one click that needs them: the input dialog opens
        // first, and the warning follows once its text is accepted. Each waits for its own kind,
        // so it does not matter which timer fires first.
        ModalAnswer warning(ModalAnswer::Kind::MessageBox, [](QWidget* pModal) {
            ModalAnswer::pressButton(pModal, QMessageBox::Ok);
        });
        ModalAnswer input(ModalAnswer::Kind::InputDialog, [name](QWidget* pModal) { ModalAnswer::enterText(pModal, name); });
        m_pPage->btnRenameConnection->click();
        EXPECT_FALSE(warning.text().isEmpty());
        EXPECT_EQ(QString("Radio One"), m_pPage->selectedProfile()->getProfileName());
    }

    m_pPage->slotApply();
    // A rename must not leave a copy behind: after Apply the old name is gone from the settings as
    // well as from the disk, and the host has moved to the new one.
    EXPECT_FALSE(m_pSettings->getProfileByName("Connection 1"));
    ASSERT_TRUE(m_pSettings->getProfileByName("Radio One"));
    EXPECT_EQ(QString("first.example.net"), m_pSettings->getProfileByName("Radio One")->getHost());
    EXPECT_FALSE(QFile::exists(m_pSettings->profileFilePath("Connection 1")));
    EXPECT_TRUE(QFile::exists(m_pSettings->profileFilePath("Radio One")));
}

TEST_F(DlgPrefBroadcastTest, RemoveKeepsTheLastConnection) {
    {
        ModalAnswer answer(ModalAnswer::Kind::MessageBox, [](QWidget* pModal) {
            ModalAnswer::pressButton(pModal, QMessageBox::Yes);
        });
        m_pPage->btnRemoveConnection->click();
        EXPECT_EQ(QString("Are you sure you want to delete 'Connection 1'?"), answer.text());
    }
    ASSERT_EQ(1, rows());
    // The selection passes to the connection that is left.
    EXPECT_EQ(QString("Radio Two"), m_pPage->selectedProfile()->getProfileName());
    {
        ModalAnswer answer(ModalAnswer::Kind::MessageBox, [](QWidget* pModal) {
            ModalAnswer::pressButton(pModal, QMessageBox::Ok);
        });
        // With a single row the same button leads to a notice with OK instead of the question, and
        // the row stays.
        m_pPage->btnRemoveConnection->click();
        EXPECT_EQ(QString("At least one source connection is required."), answer.text());
    }
    EXPECT_EQ(1, rows());

    // Up to here the removal was checked on the rows of the page alone; Apply takes it to the
    // settings and deletes the file.
    m_pPage->slotApply();
    EXPECT_EQ(1, m_pSettings->profiles().size());
    EXPECT_FALSE(QFile::exists(m_pSettings->profileFilePath("Connection 1")));
}

TEST_F(DlgPrefBroadcastTest, NoEditingWhileBroadcasting) {
    m_pBroadcastEnabled->set(1);
    // Gives a notification that may be queued the chance to reach the page before its widgets are
    // checked.
    QApplication::processEvents();
    EXPECT_FALSE(m_pPage->groupBoxProfileSettings->isEnabled());
    EXPECT_FALSE(m_pPage->btnCreateConnection->isEnabled());
    EXPECT_TRUE(m_pPage->btnDisconnectAll->isEnabled());

    ModalAnswer answer(ModalAnswer::Kind::MessageBox, [](QWidget* pModal) {
        ModalAnswer::pressButton(pModal, QMessageBox::Yes);
    });
    // Asks for confirmation first. After Yes the control is 0 by the time click() returns, and the
    // page has unlocked without further event processing.
    m_pPage->btnDisconnectAll->click();
    EXPECT_EQ(0, m_pBroadcastEnabled->get());
    EXPECT_TRUE(m_pPage->groupBoxProfileSettings->isEnabled());
    EXPECT_FALSE(m_pPage->btnDisconnectAll->isEnabled());
}

TEST_F(DlgPrefBroadcastTest, CheckBoxesEnableTheirFields) {
    // Switched off and then on again, which shows that the field follows the box in both
    // directions and does not merely start out enabled.
    m_pPage->checkBoxEnableReconnect->setChecked(false);
    EXPECT_FALSE(m_pPage->spinBoxReconnectPeriod->isEnabled());
    m_pPage->checkBoxEnableReconnect->setChecked(true);
    EXPECT_TRUE(m_pPage->spinBoxReconnectPeriod->isEnabled());
    m_pPage->checkBoxLimitReconnects->setChecked(false);
    EXPECT_FALSE(m_pPage->spinBoxMaximumRetries->isEnabled());
    // One box governs both fields: the artist is looked at with it on, the title with it off.
    m_pPage->enableCustomMetadata->setChecked(true);
    EXPECT_TRUE(m_pPage->custom_artist->isEnabled());
    m_pPage->enableCustomMetadata->setChecked(false);
    EXPECT_FALSE(m_pPage->custom_title->isEnabled());
}

} // namespace
