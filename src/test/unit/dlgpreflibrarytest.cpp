/*
 * Drives the library preferences page against a live library, its track database and a settings
 * store, then checks what each of them holds afterwards. Slots that open a modal dialog do not
 * return until it closes, so a ModalHandler is set up first and answers the dialog from a timer
 * inside the dialog's own event loop. Results are then read from the page's widgets, from signal
 * spies, from the directory DAO and from the stored settings. Some widgets act on the library at
 * once and others only on Apply, and the tests hold the page to that difference. The search delay
 * belongs to the whole process, so the fixture restores it after each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "library/dao/directorydao.h"
#include "preferences/dialog/dlgpreflibrary.h"
#include "test/unit/environmentguard.h"
#include "test/unit/libraryhubfixture.h"
#include "test/unit/screenshot.h"
#include "test/unit/settingsentries.h"
#include "widget/wsearchlineedit.h"

namespace {

// The page as shown once its pending layout requests are handled.
QImage grabLaidOut(QWidget* pPage) {
    QApplication::processEvents();
    return pPage->grab().toImage();
}

// Acts on each modal dialog that opens, from inside its event loop; a
// dialog still open after five seconds is rejected so that a test fails
// instead of hanging.
class ModalHandler {
  public:
    // The five-second limit counts from construction, not from the moment a dialog opens, so slow
    // work between the two uses up part of it.
    explicit ModalHandler(std::function<void(QWidget*)> action)
            : m_action(std::move(action)) {
        m_elapsed.start();
        // The connection holds a pointer to this object. It ends when m_timer is destroyed
        // together with the handler.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        // The timer ticks only while an event loop runs. The test body is blocked inside the slot
        // at that time, so it is the dialog's nested loop that delivers the ticks.
        m_timer.start(10);
    }
    // Counts runs of the action, not dialogs: an action that leaves its dialog open is run again
    // on the next tick. An expected count of 1 therefore also tells that the first answer closed
    // the dialog and that no second one followed.
    int handled() const {
        return m_handled;
    }

  private:
    void poll() {
        QWidget* pModal = QApplication::activeModalWidget();
        // A dialog can already be the active modal widget before it is on screen; it is left for a
        // later tick.
        if (!pModal || !pModal->isVisible()) {
            return;
        }
        // Past the limit the action is no longer run, even for a dialog that has only just opened.
        // Rejecting the dialog ends its loop, so the blocked slot returns and the test can go on
        // to report its failures. Such a dialog does not add to handled().
        if (m_elapsed.elapsed() > 5000) {
            ADD_FAILURE() << "modal dialog left open: " << qPrintable(pModal->windowTitle());
            if (auto* pDialog = qobject_cast<QDialog*>(pModal)) {
                pDialog->reject();
            }
            return;
        }
        ++m_handled;
        m_action(pModal);
    }

    std::function<void(QWidget*)> m_action;
    QElapsedTimer m_elapsed;
    QTimer m_timer;
    int m_handled = 0;
};

// Answers a directory dialog with a folder, or cancels it for a null one.
void answerDirectory(QWidget* pModal, const QString& folder, QString* pStartFolder = nullptr) {
    // A failed ASSERT here returns from this helper alone. The dialog then stays open, and the
    // handler calls again on each tick until its time limit rejects the dialog.
    auto* pDialog = qobject_cast<QFileDialog*>(pModal);
    ASSERT_TRUE(pDialog);
    // Read before the dialog is answered, so this is the folder it opened in.
    if (pStartFolder) {
        *pStartFolder = pDialog->directory().absolutePath();
    }
    // The test is for null, not for empty: QString() cancels, while any non-null text goes on to
    // be typed into the dialog.
    if (folder.isNull()) {
        pDialog->reject();
        return;
    }
    // This is the object name of the line edit in Qt's own file dialog. A native platform dialog
    // has no such child, and the assertion below would then fail.
    auto* pNameEdit = pDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(pNameEdit);
    pNameEdit->setText(folder);
    // accept() is protected in QFileDialog, so it is called by name through the meta-object. Going
    // through it also runs the dialog's own check of the typed path, as pressing the button would.
    QMetaObject::invokeMethod(pDialog, "accept");
}

// Writes the file in which a Linux desktop names the user's folders. The parent folder is made
// first because QFile does not create one, and the file is flushed and closed when it goes out of
// scope, before the caller looks the folder up.
void writeUserDirs(const QString& path, const QString& music) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("XDG_MUSIC_DIR=\"" + music.toUtf8() + "\"\n");
}

// Gives the tests short access to the [Library] settings, to the page's folder list and to the
// track counts in the database.
class DlgPrefLibraryTest : public LibraryHubFixture {
  protected:
    DlgPrefLibraryTest() {
        // QSignalSpy keeps signal arguments as QVariants, so the enum must be known to the
        // meta-type system before a spy on requestRemoveDir records one.
        qRegisterMetaType<Library::RemovalType>();
    }
    ~DlgPrefLibraryTest() override {
        // The search delay is shared by every search box of the process.
        WSearchLineEdit::setDebouncingTimeoutMillis(
                WSearchLineEdit::kDefaultDebouncingTimeoutMillis);
    }

    QString setting(const char* item) const {
        return config()->getValueString(ConfigKey(QStringLiteral("[Library]"), item));
    }
    void setSetting(const char* item, const QString& value) {
        config()->setValue(ConfigKey(QStringLiteral("[Library]"), item), value);
    }

    // Reads the texts through the view's model, in the order the page lists them.
    static QStringList listedDirs(const DlgPrefLibrary& page) {
        QStringList dirs;
        const QAbstractItemModel* pModel = page.dirList->model();
        for (int row = 0; row < pModel->rowCount(); ++row) {
            dirs.append(pModel->index(row, 0).data().toString());
        }
        return dirs;
    }
    // Makes the row with this exact text the current one, which the remove and relocate slots then
    // act on. A missing folder is a non-fatal failure: the earlier selection stays and the caller
    // carries on.
    static void selectDir(DlgPrefLibrary* pPage, const QString& dir) {
        const QAbstractItemModel* pModel = pPage->dirList->model();
        for (int row = 0; row < pModel->rowCount(); ++row) {
            if (pModel->index(row, 0).data().toString() == dir) {
                pPage->dirList->setCurrentIndex(pModel->index(row, 0));
                return;
            }
        }
        ADD_FAILURE() << "not listed: " << qPrintable(dir);
    }

    // Tracks i = 0..count-1 of FileLibrary lie in "/music/folder<i % 100>".
    int tracksIn(const QString& folder, const char* condition) {
        // The folder is bound as a parameter, but the condition is pasted into the statement
        // because SQL cannot bind an expression. It has to be a literal from the tests.
        QSqlQuery query(dbConnection());
        query.prepare(QStringLiteral("SELECT COUNT(*) FROM library JOIN track_locations "
                                     "ON library.location = track_locations.id "
                                     "WHERE track_locations.directory = ? AND ") +
                QLatin1String(condition));
        query.addBindValue(folder);
        EXPECT_TRUE(query.exec());
        // No result row gives -1, which no expected count can match.
        return query.next() ? query.value(0).toInt() : -1;
    }
};

TEST_F(DlgPrefLibraryTest, RemovingADirectoryDoesWhatTheUserChose) {
    // Two tracks in each of four folders; the fourth is never removed.
    FileLibrary::insertTracks(dbConnection(), 1, 4, [](int i, QString* a, QString* t, QString* b) {
        *a = QStringLiteral("Artist %1").arg(i);
        *t = QStringLiteral("Title %1").arg(i);
        *b = QString();
    });
    // Starting at 101 puts a second track beside each of the first four: 101 % 100 = 1 lands in
    // folder1 with track 1, and 104 lands in folder4 with track 4. These tracks have empty text
    // fields, so removal is tried on untagged tracks too.
    FileLibrary::insertTracks(dbConnection(), 101, 4, [](int, QString* a, QString* t, QString* b) {
        *a = *t = *b = QString();
    });
    // The folders are registered before the page is built, because the page is expected to list
    // them from construction on, without an update call.
    for (int folder = 1; folder <= 4; ++folder) {
        ASSERT_NE(DirectoryDAO::QUERY_FAILED,
                collection()->getDirectoryDAO().addDirectory(
                        QStringLiteral("/music/folder%1").arg(folder)));
    }
    DlgPrefLibrary page(nullptr, config(), m_pLibrary.get());
    QSignalSpy removals(&page, &DlgPrefLibrary::requestRemoveDir);

    struct Case {
        const char* folder;
        const char* button;
        Library::RemovalType type;
        int visible;  // tracks left in the library, not hidden
        int hidden;
    };
    // Each folder starts with two visible tracks. Keeping them leaves 2 and 0, hiding moves both
    // to the hidden count for 0 and 2, and purging leaves nothing to count in either column.
    const Case cases[] = {
            {"/music/folder1", "Leave Tracks Unchanged", Library::KeepTracks, 2, 0},
            {"/music/folder2", "Hide Tracks", Library::HideTracks, 0, 2},
            {"/music/folder3", "Delete Track Metadata", Library::PurgeTracks, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        selectDir(&page, c.folder);
        QStringList buttons;
        QString informative;
        // The action fills these locals while slotRemoveDir() is still running; the box itself
        // must not be touched once the slot has returned.
        ModalHandler handler([&](QWidget* pModal) {
            auto* pBox = qobject_cast<QMessageBox*>(pModal);
            ASSERT_TRUE(pBox);
            EXPECT_EQ(QString("Confirm Directory Removal"), pBox->windowTitle());
            EXPECT_EQ(QMessageBox::Warning, pBox->icon());
            // With Cancel as the default button, pressing Enter at once removes nothing.
            EXPECT_EQ(pBox->button(QMessageBox::Cancel), pBox->defaultButton());
            informative = pBox->informativeText();
            // Cleared because the action can run more than once for the same box.
            buttons.clear();
            // click() closes the box, but its event loop ends only after this action has returned,
            // so the loop still records the buttons that follow the clicked one.
            for (QAbstractButton* pButton : pBox->buttons()) {
                buttons.append(pButton->text());
                if (pButton->text() == QLatin1String(c.button)) {
                    pButton->click();
                }
            }
        });
        page.slotRemoveDir();
        EXPECT_EQ(1, handler.handled());
        for (const char* text : {"Hide Tracks", "Delete Track Metadata", "Leave Tracks Unchanged"}) {
            EXPECT_TRUE(buttons.contains(QLatin1String(text))) << text;
        }
        EXPECT_TRUE(informative.contains("No files on disk will be changed or deleted."));
        // Fatal, because first() below needs an entry to read.
        ASSERT_EQ(1, removals.count());
        EXPECT_EQ(QString(c.folder), removals.first().at(0).toString());
        EXPECT_EQ(c.type, removals.first().at(1).value<Library::RemovalType>());
        // Emptied so that the next pass can expect exactly one signal again, and the cancelled
        // removals at the end none.
        removals.clear();
        // Carried out by the library and shown at once.
        EXPECT_FALSE(collection()->getDirectoryDAO().getDirs().contains(c.folder));
        EXPECT_FALSE(listedDirs(page).contains(c.folder));
        // The column tells the two states apart: 0 for a visible track, 1 for a hidden one. A
        // purged track matches neither query.
        EXPECT_EQ(c.visible, tracksIn(c.folder, "library.tarvo_deleted = 0"));
        EXPECT_EQ(c.hidden, tracksIn(c.folder, "library.tarvo_deleted = 1"));
    }
    EXPECT_EQ(QStringList{"/music/folder4"}, listedDirs(page));
    EXPECT_EQ(2, tracksIn("/music/folder4", "library.tarvo_deleted = 0"));

    // Cancel, or closing the box, removes nothing.
    for (const bool escape : {false, true}) {
        // No folder is selected here: the row that is current after the last removal is used, and
        // the box is expected to open for it.
        ModalHandler handler([escape](QWidget* pModal) {
            auto* pBox = qobject_cast<QMessageBox*>(pModal);
            ASSERT_TRUE(pBox);
            if (escape) {
                // Stands for closing the box without pressing any of its buttons.
                pBox->reject();
            } else {
                pBox->button(QMessageBox::Cancel)->click();
            }
        });
        page.slotRemoveDir();
        EXPECT_EQ(1, handler.handled());
    }
    EXPECT_EQ(0, removals.count());
    EXPECT_EQ(QStringList{"/music/folder4"}, collection()->getDirectoryDAO().getDirs());
}

TEST_F(DlgPrefLibraryTest, AFirstMusicFolderIsAddedAndScannedWhenTheDialogCloses) {
    // Declared before the page, so the folder on disk outlives the page and is deleted after it.
    QTemporaryDir music;
    DlgPrefLibrary page(nullptr, config(), m_pLibrary.get());
    page.resize(600, 620);
    // A child widget reports isVisible() as false while its window is hidden, so the label checks
    // need the page to be shown.
    page.show();
    EXPECT_TRUE(listedDirs(page).isEmpty());
    EXPECT_TRUE(page.labelNoDirectories->isVisible());
    EXPECT_FALSE(page.PushButtonRemoveDir->isEnabled());
    EXPECT_FALSE(page.PushButtonRelocateDir->isEnabled());
    saveScreenshot(grabLaidOut(&page), "dlgpreflibrary-empty");
    QSignalSpy added(&page, &DlgPrefLibrary::requestAddDir);
    QSignalSpy scans(&page, &DlgPrefLibrary::scanLibrary);

    // Cancelled: nothing happens.
    {
        // The null folder makes answerDirectory() reject the dialog.
        ModalHandler handler([](QWidget* pModal) { answerDirectory(pModal, QString()); });
        page.slotAddDir();
        EXPECT_EQ(1, handler.handled());
    }
    EXPECT_EQ(0, added.count());
    EXPECT_FALSE(page.directoryAdded());

    // An unapplied change elsewhere on the page survives the addition.
    page.checkBoxEditMetadataSelectedClick->setChecked(true);
    {
        QString title;
        ModalHandler handler([&](QWidget* pModal) {
            title = pModal->windowTitle();
            answerDirectory(pModal, music.path());
        });
        page.slotAddDir();
        EXPECT_EQ(QString("Choose a music directory"), title);
    }
    ASSERT_EQ(1, added.count());
    EXPECT_EQ(music.path(), added.first().first().toString());
    EXPECT_EQ(QStringList{music.path()}, listedDirs(page));
    EXPECT_EQ(QStringList{music.path()}, collection()->getDirectoryDAO().getDirs());
    EXPECT_FALSE(page.labelNoDirectories->isVisible());
    EXPECT_TRUE(page.PushButtonRemoveDir->isEnabled());
    EXPECT_TRUE(page.directoryAdded());
    EXPECT_TRUE(page.checkBoxEditMetadataSelectedClick->isChecked());
    // Adding a folder only sets directoryAdded(); the scan is left to slotHide().
    EXPECT_EQ(0, scans.count());
    saveScreenshot(grabLaidOut(&page), "dlgpreflibrary-one-folder");

    // Closing the dialog scans once, and the library carries it out.
    QSignalSpy scanned(m_pLibrary.get(), &Library::scanFinished);
    // The spy on scanFinished has to exist before this call, or a scan that ends quickly would go
    // unseen.
    page.slotHide();
    EXPECT_EQ(1, scans.count());
    // The count is looked at first because the signal may have arrived already; wait() would then
    // hold out for a second one and fail after 20 seconds.
    EXPECT_TRUE(scanned.count() > 0 || scanned.wait(20000));
    EXPECT_FALSE(page.directoryAdded());
    // The first close cleared the flag, so closing again without a new folder asks for no scan.
    page.slotHide();
    EXPECT_EQ(1, scans.count());
}

TEST_F(DlgPrefLibraryTest, RelinkingStartsWhereTheFolderWas) {
    QTemporaryDir root;
    const QString kept = root.filePath("kept");
    const QString gone = root.filePath("gone");
    const QString orphan = root.filePath("nowhere/orphan");
    const QString target = root.filePath("target");
    for (const QString& folder : {kept, gone, target}) {
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    // The orphan folder is registered without ever being created, so neither it nor its parent
    // "nowhere" is on disk.
    for (const QString& folder : {kept, gone, orphan}) {
        ASSERT_NE(DirectoryDAO::QUERY_FAILED,
                collection()->getDirectoryDAO().addDirectory(folder));
    }
    // Removed only after it was registered: the library now knows a folder that is missing while
    // its parent, the root, is still there.
    ASSERT_TRUE(QDir(gone).removeRecursively());
    DlgPrefLibrary page(nullptr, config(), m_pLibrary.get());
    QSignalSpy relocations(&page, &DlgPrefLibrary::requestRelocateDir);

    // The user's music folder, as the desktop names it.
    const QString music = root.filePath("Music");
    ASSERT_TRUE(QDir().mkpath(music));
    // On Linux, QStandardPaths finds user-dirs.dirs through XDG_CONFIG_HOME. Pointing it below the
    // root keeps the result independent of the music folder of whoever runs the test. The guard is
    // a named variable so that it lives until the test ends.
    const EnvironmentGuard configHome("XDG_CONFIG_HOME", root.filePath("config").toUtf8());
    writeUserDirs(root.filePath("config/user-dirs.dirs"), music);
    // Proves that the redirection works before the orphan case relies on it.
    ASSERT_EQ(music, QStandardPaths::writableLocation(QStandardPaths::MusicLocation));

    struct Case {
        QString folder;
        QString start;
    };
    // Three steps of falling back: a folder that exists is opened itself, a missing one opens its
    // parent, so root/gone starts in root, and one whose parent is missing too opens the user's
    // music folder.
    for (const Case& c : {Case{kept, kept}, Case{gone, root.path()}, Case{orphan, music}}) {
        SCOPED_TRACE(qPrintable(c.folder));
        selectDir(&page, c.folder);
        QString start;
        QString title;
        ModalHandler handler([&](QWidget* pModal) {
            title = pModal->windowTitle();
            // Notes the start folder, then cancels, so every case leaves the list of folders as it
            // was.
            answerDirectory(pModal, QString(), &start);
        });
        page.slotRelocateDir();
        EXPECT_EQ(1, handler.handled());
        EXPECT_EQ(QString("Relink music directory to new location"), title);
        // The expected path goes through QDir as the recorded one did, so that only the place is
        // compared and not its spelling.
        EXPECT_EQ(QDir(c.start).absolutePath(), start);
    }
    EXPECT_EQ(0, relocations.count());

    selectDir(&page, gone);
    // The target was created at the start because Qt's directory dialog does not accept a folder
    // that does not exist.
    ModalHandler handler([&](QWidget* pModal) { answerDirectory(pModal, target); });
    page.slotRelocateDir();
    ASSERT_EQ(1, relocations.count());
    // The signal carries the old folder first and the new one second.
    EXPECT_EQ(gone, relocations.first().at(0).toString());
    EXPECT_EQ(target, relocations.first().at(1).toString());
    EXPECT_TRUE(listedDirs(page).contains(target));
    EXPECT_FALSE(listedDirs(page).contains(gone));
}

TEST_F(DlgPrefLibraryTest, ATallerFontRaisesTheRowHeight) {
    // Set before the page is built, and low enough that the font chosen below has to raise it.
    m_pLibrary->setRowHeight(12);
    DlgPrefLibrary page(nullptr, config(), m_pLibrary.get());
    EXPECT_EQ(m_pLibrary->getTrackTableRowHeight(), page.spinBoxRowHeight->value());

    QFont big(QApplication::font());
    big.setPointSize(40);
    const int lineHeight = QFontMetrics(big).height();
    // Without a line taller than the 12 set above, the test would have nothing to raise.
    ASSERT_GT(lineHeight, 12);
    QString title;
    ModalHandler handler([&](QWidget* pModal) {
        auto* pDialog = qobject_cast<QFontDialog*>(pModal);
        ASSERT_TRUE(pDialog);
        title = pDialog->windowTitle();
        pDialog->setCurrentFont(big);
        pDialog->accept();
    });
    page.btn_library_font->click();
    EXPECT_EQ(QString("Select Library Font"), title);
    // Read back from the library instead of reusing the requested font, because the font dialog
    // may settle on another family or style. Only the size of 40 points is taken for granted.
    const QFont chosen = m_pLibrary->getTrackTableFont();
    EXPECT_EQ(40, chosen.pointSize());
    // The label is family, style and size. A font that carries no style name is shown with the one
    // QFontInfo resolves: family "Sans" with the resolved style "Book" reads "Sans Book 40pt".
    EXPECT_EQ(QStringLiteral("%1 %2 40pt")
                      .arg(chosen.family(),
                              chosen.styleName().isEmpty() ? QFontInfo(chosen).styleName()
                                                           : chosen.styleName()),
            page.libraryFont->text());
    // The library takes the new height at once, without Apply.
    EXPECT_EQ(QFontMetrics(chosen).height(), page.spinBoxRowHeight->value());
    EXPECT_EQ(QFontMetrics(chosen).height(), m_pLibrary->getTrackTableRowHeight());
    // No lower than a line.
    page.spinBoxRowHeight->setValue(5);
    EXPECT_EQ(QFontMetrics(chosen).height(), page.spinBoxRowHeight->value());
    // Above the floor the value is taken as it is: with a line of 60 pixels, 67 stays 67.
    page.spinBoxRowHeight->setValue(QFontMetrics(chosen).height() + 7);
    EXPECT_EQ(QFontMetrics(chosen).height() + 7, m_pLibrary->getTrackTableRowHeight());

    // A cancelled font dialog changes nothing.
    ModalHandler cancel([](QWidget* pModal) { qobject_cast<QDialog*>(pModal)->reject(); });
    page.btn_library_font->click();
    EXPECT_EQ(chosen, m_pLibrary->getTrackTableFont());
}

TEST_F(DlgPrefLibraryTest, TheSearchDelayIsClamped) {
    DlgPrefLibrary page(nullptr, config(), m_pLibrary.get());
    struct Case {
        int requested;
        int delay;
    };
    // The range is 100 to 9999 with both ends included, so 50 is raised to 100 and 20000 is
    // lowered to 9999. The second case asks for the value already held, so the spin box signals no
    // change and the stored text must still be there from the first case.
    for (const Case c : {Case{50, 100}, Case{100, 100}, Case{750, 750}, Case{9999, 9999},
                 Case{20000, 9999}}) {
        SCOPED_TRACE(c.requested);
        page.spinBoxSearchDebouncingTimeout->setValue(c.requested);
        EXPECT_EQ(c.delay, page.spinBoxSearchDebouncingTimeout->value());
        // Stored and used at once.
        EXPECT_EQ(QString::number(c.delay), setting("SearchDebouncingTimeoutMillis"));
        EXPECT_EQ(c.delay, WSearchLineEdit::debouncingTimeoutMillis());
    }

    // Stored values out of range or not numbers.
    struct Stored {
        const char* text;
        int shown;
    };
    // A number out of range goes to the nearest end, but text that is no number gives the default
    // of 300. A failed conversion yields 0, so clamping "abc" as if it were a number would wrongly
    // show 100.
    for (const Stored s : {Stored{"20", 100}, Stored{"123456", 9999}, Stored{"abc", 300},
                 Stored{"", 300}, Stored{"450", 450}}) {
        SCOPED_TRACE(s.text);
        setSetting("SearchDebouncingTimeoutMillis", s.text);
        // Filling the spin box must not set off the write that a user's change causes: "20" is
        // shown as 100 while the store keeps "20".
        page.slotUpdate();
        EXPECT_EQ(s.shown, page.spinBoxSearchDebouncingTimeout->value());
        // Showing the page writes nothing.
        EXPECT_EQ(QString(s.text), setting("SearchDebouncingTimeoutMillis"));
    }
}

TEST_F(DlgPrefLibraryTest, ApplyWritesItsKeysCancelPutsBackResetGivesDefaults) {
    // The seeded values differ from the defaults, so that loading, cancelling and resetting can be
    // told apart.
    setSetting("TrackLoadAction", "2");
    setSetting("SyncTrackMetadataExport", "1");
    setSetting("SearchDebouncingTimeoutMillis", "400");
    m_pLibrary->setRowHeight(30);
    // Taken before the page exists, so that a write made by its constructor would show up in the
    // comparison below.
    const auto before = settingsEntries(config());
    DlgPrefLibrary page(nullptr, config(), m_pLibrary.get());
    EXPECT_EQ(2, page.comboBoxTrackLoadAction->currentData().toInt());
    EXPECT_TRUE(page.checkBox_SyncTrackMetadataExport->isChecked());
    EXPECT_EQ(400, page.spinBoxSearchDebouncingTimeout->value());
    EXPECT_EQ(30, page.spinBoxRowHeight->value());
    EXPECT_FALSE(page.checkBoxEditMetadataSelectedClick->isChecked());
    const auto loaded = settingsEntries(config());
    // Showing the page writes nothing.
    EXPECT_EQ(before, loaded);
    const QFont font = m_pLibrary->getTrackTableFont();

    // Each new value differs from the loaded one, such as 400 to 800 and 30 to 44, so each of the
    // five keys has to change on Apply. The lambda is shared so that the cancelled and the applied
    // round make the same edits.
    auto changeEverything = [&page] {
        page.comboBoxTrackLoadAction->setCurrentIndex(0);
        page.checkBox_SyncTrackMetadataExport->setChecked(false);
        page.spinBoxSearchDebouncingTimeout->setValue(800);
        page.spinBoxRowHeight->setValue(44);
        page.checkBoxEditMetadataSelectedClick->setChecked(true);
    };
    changeEverything();
    // Row height and search delay take effect while the page is still open, so cancelling has to
    // undo them in the library and in the search box as well as in the widgets.
    EXPECT_EQ(44, m_pLibrary->getTrackTableRowHeight());
    EXPECT_EQ(800, WSearchLineEdit::debouncingTimeoutMillis());
    page.slotCancel();
    // Compares the whole store, so a key left behind by a live change would be found too.
    EXPECT_EQ(loaded, settingsEntries(config()));
    EXPECT_EQ(30, m_pLibrary->getTrackTableRowHeight());
    EXPECT_EQ(400, WSearchLineEdit::debouncingTimeoutMillis());
    EXPECT_EQ(2, page.comboBoxTrackLoadAction->currentData().toInt());
    EXPECT_EQ(30, page.spinBoxRowHeight->value());

    changeEverything();
    page.slotApply();
    const auto applied = settingsEntries(config());
    // The complete list of changed keys: one more or one fewer fails the test.
    EXPECT_EQ(QStringList({"[Library] EditMetadataSelectedClick",
                      "[Library] RowHeight", "[Library] SearchDebouncingTimeoutMillis",
                      "[Library] SyncTrackMetadataExport", "[Library] TrackLoadAction"}),
            changedSettings(loaded, applied));
    EXPECT_EQ(QString("0"), setting("TrackLoadAction"));
    EXPECT_EQ(QString("0"), setting("SyncTrackMetadataExport"));
    EXPECT_EQ(QString("800"), setting("SearchDebouncingTimeoutMillis"));
    EXPECT_EQ(QString("44"), setting("RowHeight"));
    EXPECT_EQ(QString("1"), setting("EditMetadataSelectedClick"));
    // No font was chosen: without an entry the library keeps its own.
    EXPECT_FALSE(config()->exists(ConfigKey("[Library]", "Font")));
    EXPECT_EQ(font, m_pLibrary->getTrackTableFont());
    // On the file too.
    EXPECT_EQ(applied,
            savedSettingsEntries(config(), QDir(config()->getSettingsPath()).filePath("library.cfg")));
    // Cancel after Apply keeps what was applied.
    page.slotCancel();
    // Apply makes the current state the one that a later Cancel returns to: 44 stays and 30 does
    // not come back.
    EXPECT_EQ(applied, settingsEntries(config()));
    EXPECT_EQ(44, m_pLibrary->getTrackTableRowHeight());

    page.slotResetToDefaults();
    EXPECT_EQ(0, page.comboBoxTrackLoadAction->currentData().toInt());
    EXPECT_FALSE(page.checkBox_SyncTrackMetadataExport->isChecked());
    EXPECT_FALSE(page.checkBoxEditMetadataSelectedClick->isChecked());
    EXPECT_EQ(300, page.spinBoxSearchDebouncingTimeout->value());
    // The default height is 20, or one line of the application font if that is taller: a line of
    // 17 gives 20, a line of 24 gives 24.
    EXPECT_EQ(std::max(20, QFontMetrics(QApplication::font()).height()),
            page.spinBoxRowHeight->value());
    // Reset already changes the font in the library, before Apply is called.
    EXPECT_EQ(QApplication::font(), m_pLibrary->getTrackTableFont());
    page.slotApply();
    EXPECT_EQ(QString("300"), setting("SearchDebouncingTimeoutMillis"));
    EXPECT_EQ(QString("0"), setting("EditMetadataSelectedClick"));
}

TEST_F(DlgPrefLibraryTest, StoredValuesThatAreNoChoiceSelectTheDefault) {
    struct Case {
        const char* action;
        const char* sync;
        int actionShown;
        bool syncShown;
    };
    // An action outside the list, negative or not a number falls back to 0, and only a stored 1
    // switches the export on: "2" and "abc" both leave it off. The last case shows that a valid
    // choice is still honoured.
    for (const Case c : {Case{"7", "abc", 0, false}, Case{"-1", "2", 0, false},
                 Case{"abc", "1", 0, true}, Case{"1", "0", 1, false}}) {
        SCOPED_TRACE(c.action);
        setSetting("TrackLoadAction", c.action);
        setSetting("SyncTrackMetadataExport", c.sync);
        DlgPrefLibrary page(nullptr, config(), m_pLibrary.get());
        EXPECT_EQ(c.actionShown, page.comboBoxTrackLoadAction->currentData().toInt());
        // Needed beside the check above: a combo box with nothing selected returns an invalid
        // QVariant, whose toInt() is 0 as well.
        EXPECT_GE(page.comboBoxTrackLoadAction->currentIndex(), 0);
        EXPECT_EQ(c.syncShown, page.checkBox_SyncTrackMetadataExport->isChecked());
    }
}

TEST_F(DlgPrefLibraryTest, TheExportNoticeComesOnlyFromTheShownPage) {
    DlgPrefLibrary page(nullptr, config(), m_pLibrary.get());
    // Stays up for the whole test, so a notice that should not appear is closed and counted
    // instead of blocking the run.
    ModalHandler handler([](QWidget* pModal) {
        auto* pBox = qobject_cast<QMessageBox*>(pModal);
        ASSERT_TRUE(pBox);
        EXPECT_EQ(QString("Export Modified Track Metadata"), pBox->windowTitle());
        pBox->accept();
    });
    // Hidden, or filled from the settings: no notice.
    page.checkBox_SyncTrackMetadataExport->setChecked(true);
    page.checkBox_SyncTrackMetadataExport->setChecked(false);
    setSetting("SyncTrackMetadataExport", "1");
    page.show();
    // The page is visible now and the box gets switched on, but by loading the setting and not by
    // the user.
    page.slotUpdate();
    EXPECT_TRUE(page.checkBox_SyncTrackMetadataExport->isChecked());
    // Lets a notice that was only queued appear before the count is taken.
    QApplication::processEvents();
    EXPECT_EQ(0, handler.handled());

    // Switched on by the user: the notice at most once in the run (another
    // test may have shown it before), never on switching off.
    page.checkBox_SyncTrackMetadataExport->setChecked(false);
    page.checkBox_SyncTrackMetadataExport->setChecked(true);
    // Either 0 or 1, depending on whether this process has shown the notice before. The last check
    // compares with this number instead of a fixed one, so it holds in both cases.
    const int first = handler.handled();
    EXPECT_LE(first, 1);
    page.checkBox_SyncTrackMetadataExport->setChecked(false);
    page.checkBox_SyncTrackMetadataExport->setChecked(true);
    QApplication::processEvents();
    EXPECT_EQ(first, handler.handled());
}

} // namespace
