/*
 * Moves values between the library form, the settings and the running library. slotUpdate fills
 * the widgets and notes the font, row height and search delay in force; edits to those three act
 * at once, slotApply stores the form and renews the notes, and slotCancel goes back to them.
 * Directory changes take another path: a dialog picks the folder, a signal asks the library to
 * act, and updateDirList reads the list back. Adding a directory also sets a flag, so that one
 * scan is requested later, on Apply or when the page is hidden.
 */
#include "preferences/dialog/dlgpreflibrary.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>

#include "library/dao/directorydao.h"
#include "library/dlgtrackinfo.h"
#include "library/trackcollection.h"
#include "util/projectlinks.h"
#include "widget/wsearchlineedit.h"
#include "util/existingfolder.h"

namespace {

// Must stay above the keys: objects in one source file are initialized in the order they are
// defined, and each key below is built from this string.
const QString kLibraryGroup = QStringLiteral("[Library]");
const ConfigKey kRowHeightKey(kLibraryGroup, QStringLiteral("RowHeight"));
const ConfigKey kFontKey(kLibraryGroup, QStringLiteral("Font"));
const ConfigKey kSearchDebouncingTimeoutKey(
        kLibraryGroup, QStringLiteral("SearchDebouncingTimeoutMillis"));
const ConfigKey kSyncTrackMetadataExportKey(
        kLibraryGroup, QStringLiteral("SyncTrackMetadataExport"));
const ConfigKey kTrackLoadActionKey(kLibraryGroup, QStringLiteral("TrackLoadAction"));
const ConfigKey kEditMetadataSelectedClickKey(
        kLibraryGroup, QStringLiteral("EditMetadataSelectedClick"));

// Also handed to setValueIfChanged in slotApply as the height that a missing entry stands for, so
// changing it changes which heights get stored.
constexpr int kDefaultRowHeight = 20;

// Where the folder dialogs open: for adding a directory, and for relinking one when neither it nor
// its parent exists.
QString musicLocation() {
    return tarvo::existingFolderFor(
            QStandardPaths::writableLocation(QStandardPaths::MusicLocation));
}

} // namespace

// setupUi has to come first because it creates the widgets used below. The model has the page as
// its parent and goes with it, while the library is only pointed to.
DlgPrefLibrary::DlgPrefLibrary(QWidget* pParent, UserSettingsPointer pConfig, Library* pLibrary)
        : DlgPreferencePage(pParent),
          m_pConfig(std::move(pConfig)),
          m_pLibrary(pLibrary),
          m_pDirModel(new QStandardItemModel(this)),
          m_bAddedDirectory(false),
          m_iOriginalRowHeight(kDefaultRowHeight) {
    setupUi(this);
    dirList->setModel(m_pDirModel);

    // The stored values are the table view's double-click actions.
    comboBoxTrackLoadAction->addItem(tr("Load the track into the next free deck"), 0);
    comboBoxTrackLoadAction->addItem(tr("Add the track to the end of the Auto DJ queue"), 1);
    comboBoxTrackLoadAction->addItem(tr("Add the track to the top of the Auto DJ queue"), 2);

    connect(PushButtonAddDir, &QPushButton::clicked, this, &DlgPrefLibrary::slotAddDir);
    connect(PushButtonRemoveDir, &QPushButton::clicked, this, &DlgPrefLibrary::slotRemoveDir);
    connect(PushButtonRelocateDir,
            &QPushButton::clicked,
            this,
            &DlgPrefLibrary::slotRelocateDir);
    connect(pushButtonExtraPlugins,
            &QPushButton::clicked,
            this,
            &DlgPrefLibrary::slotExtraPlugins);
    connect(btn_library_font, &QPushButton::clicked, this, &DlgPrefLibrary::slotSelectFont);
    connect(spinBoxRowHeight,
            qOverload<int>(&QSpinBox::valueChanged),
            this,
            &DlgPrefLibrary::slotRowHeightValueChanged);
    connect(spinBoxSearchDebouncingTimeout,
            qOverload<int>(&QSpinBox::valueChanged),
            this,
            &DlgPrefLibrary::slotSearchDebouncingTimeoutMillisChanged);
    connect(checkBox_SyncTrackMetadataExport,
            &QCheckBox::toggled,
            this,
            &DlgPrefLibrary::slotSyncTrackMetadataExportToggled);

    // The library carries out the directory requests before the page
    // reads the list again.
    connect(this, &DlgPrefLibrary::requestAddDir, m_pLibrary, &Library::slotRequestAddDir);
    connect(this, &DlgPrefLibrary::requestRemoveDir, m_pLibrary, &Library::slotRequestRemoveDir);
    connect(this,
            &DlgPrefLibrary::requestRelocateDir,
            m_pLibrary,
            &Library::slotRequestRelocateDir);
    connect(this, &DlgPrefLibrary::scanLibrary, m_pLibrary, &Library::scan);

    // Comes last: findData in slotUpdate can only find a stored action once the combo box has its
    // items, and the list needs its model.
    slotUpdate();
}

DlgPrefLibrary::~DlgPrefLibrary() = default;

// Rebuilds the list from the library's directories and keeps the selection by path, not by row,
// since rows shift when a directory goes.
void DlgPrefLibrary::updateDirList() {
    // Read before clear(), which drops the current index. With nothing selected the index is
    // invalid and its text is empty.
    const QString current = dirList->currentIndex().data().toString();
    m_pDirModel->clear();
    const QStringList dirs = m_pLibrary->trackCollection()->getDirectoryDAO().getDirs();
    for (const QString& dir : dirs) {
        auto* pItem = new QStandardItem(dir);
        pItem->setEditable(false);
        m_pDirModel->appendRow(pItem);
    }
    // The entry the user had chosen stays chosen, else the first.
    const int row = std::max(0, static_cast<int>(dirs.indexOf(current)));
    // If B was chosen in A, B, C and has just been removed, indexOf gives -1 and max makes it row
    // 0, so A is selected. An empty list has no row 0 to select.
    if (!dirs.isEmpty()) {
        dirList->setCurrentIndex(m_pDirModel->index(row, 0));
    }
    labelNoDirectories->setVisible(dirs.isEmpty());
    PushButtonRemoveDir->setEnabled(!dirs.isEmpty());
    PushButtonRelocateDir->setEnabled(!dirs.isEmpty());
}

// Besides filling the form, this takes the present state as the one Cancel returns to, so calling
// it in the middle of an edit would make the edited font, height and delay the new starting point.
void DlgPrefLibrary::slotUpdate() {
    updateDirList();

    m_originalFont = m_pLibrary->getTrackTableFont();
    m_iOriginalRowHeight = m_pLibrary->getTrackTableRowHeight();
    // A null string records that there was no entry, which slotCancel tells apart from any stored
    // text in order to remove the entry again.
    m_originalSearchDebouncingTimeout = m_pConfig->exists(kSearchDebouncingTimeoutKey)
            ? m_pConfig->getValueString(kSearchDebouncingTimeoutKey)
            : QString();

    // Filling the form changes nothing outside it.
    const QSignalBlocker rowHeightBlocker(spinBoxRowHeight);
    // Without this blocker, setValue below would reach slotSearchDebouncingTimeoutMillisChanged,
    // which writes to the settings: merely showing the page could create an entry or overwrite an
    // out-of-range one with the clamped number. The blockers last until the end of the method.
    const QSignalBlocker debounceBlocker(spinBoxSearchDebouncingTimeout);
    const QSignalBlocker exportBlocker(checkBox_SyncTrackMetadataExport);

    showFont(m_originalFont);
    // Only a font chosen here limits the row height.
    spinBoxRowHeight->setMinimum(1);
    // The minimum has to be lowered first: with 28 left over from a large font, a height of 20
    // would be shown as 28.
    spinBoxRowHeight->setValue(m_iOriginalRowHeight);

    // The box clamps a stored value out of range; anything that is not a
    // number reads as the default.
    spinBoxSearchDebouncingTimeout->setValue(m_pConfig->getValue<int>(
            kSearchDebouncingTimeoutKey, WSearchLineEdit::kDefaultDebouncingTimeoutMillis));

    // Only a stored 1 ticks the box; any other number leaves it clear.
    checkBox_SyncTrackMetadataExport->setChecked(
            m_pConfig->getValue<int>(kSyncTrackMetadataExportKey, 0) == 1);
    const int action = comboBoxTrackLoadAction->findData(
            m_pConfig->getValue<int>(kTrackLoadActionKey, 0));
    // findData gives -1 for a stored number that is no item's value, such as 7, and the first
    // action is shown instead.
    comboBoxTrackLoadAction->setCurrentIndex(action >= 0 ? action : 0);
    checkBoxEditMetadataSelectedClick->setChecked(
            m_pConfig->getValue<bool>(kEditMetadataSelectedClickKey, false));
}

void DlgPrefLibrary::slotShow() {
}

void DlgPrefLibrary::slotHide() {
    scanAfterAddedDirectories();
}

// Clears the flag before emitting, so Apply followed by hiding the page asks for one scan, however
// many directories were added.
void DlgPrefLibrary::scanAfterAddedDirectories() {
    if (m_bAddedDirectory) {
        m_bAddedDirectory = false;
        emit scanLibrary();
    }
}

// The font, row height and search delay reach the library and the search boxes through their slots
// right away and can still be cancelled; the other choices wait in the form for Apply.
void DlgPrefLibrary::slotResetToDefaults() {
    setLibraryFont(QApplication::font());
    // Must follow setLibraryFont, which sets the minimum to the line height of the font. With a
    // line height of 17 the result is 20, with 24 it is 24.
    spinBoxRowHeight->setValue(std::max(kDefaultRowHeight, spinBoxRowHeight->minimum()));
    spinBoxSearchDebouncingTimeout->setValue(WSearchLineEdit::kDefaultDebouncingTimeoutMillis);
    checkBox_SyncTrackMetadataExport->setChecked(false);
    comboBoxTrackLoadAction->setCurrentIndex(0);
    checkBoxEditMetadataSelectedClick->setChecked(false);
}

void DlgPrefLibrary::slotApply() {
    // Entries that read as what is shown (a missing one as the readers'
    // default) stay as they are.
    m_pConfig->setValueIfChanged(kRowHeightKey, spinBoxRowHeight->value(), kDefaultRowHeight);
    // Without an entry the library keeps its own font: only a chosen one
    // is stored.
    const QFont font = m_pLibrary->getTrackTableFont();
    // Stores the font if it differs from the one the page was shown with, or if an entry exists
    // already. Merely pressing Apply therefore does not pin the library's own font.
    if (font != m_originalFont || m_pConfig->exists(kFontKey)) {
        m_pConfig->setValueIfChanged(kFontKey, font.toString(), QString());
    }
    m_pConfig->setValueIfChanged(kSearchDebouncingTimeoutKey,
            spinBoxSearchDebouncingTimeout->value(),
            WSearchLineEdit::kDefaultDebouncingTimeoutMillis);
    m_pConfig->setValueIfChanged(kSyncTrackMetadataExportKey,
            checkBox_SyncTrackMetadataExport->isChecked() ? 1 : 0,
            0);
    m_pConfig->setValueIfChanged(
            kTrackLoadActionKey, comboBoxTrackLoadAction->currentData().toInt(), 0);
    const bool editOnClick = checkBoxEditMetadataSelectedClick->isChecked();
    m_pConfig->setValueIfChanged(kEditMetadataSelectedClickKey, editOnClick ? 1 : 0, 0);
    // Unlike the font and the row height, this choice reaches the library only here, which is why
    // slotCancel has nothing to undo for it.
    m_pLibrary->setEditMetadataSelectedClick(editOnClick);

    // A later Cancel goes back to what was applied.
    m_originalFont = m_pLibrary->getTrackTableFont();
    m_iOriginalRowHeight = spinBoxRowHeight->value();
    m_originalSearchDebouncingTimeout = m_pConfig->getValueString(kSearchDebouncingTimeoutKey);

    // Emitted after the entries are written, so a receiver that reads the settings finds the new
    // values.
    emit apply();
    scanAfterAddedDirectories();
}

// The old values must be put back before slotUpdate runs, because it takes whatever the library
// and the settings then hold as the new starting point.
void DlgPrefLibrary::slotCancel() {
    // The font, the row height and the search delay took effect at once.
    if (m_pLibrary->getTrackTableFont() != m_originalFont) {
        m_pLibrary->setFont(m_originalFont);
    }
    if (m_pLibrary->getTrackTableRowHeight() != m_iOriginalRowHeight) {
        m_pLibrary->setRowHeight(m_iOriginalRowHeight);
    }
    // The delay was written to the settings with each change of the box, so the entry itself has
    // to be restored: removed if there was none, else set to its former text.
    if (m_originalSearchDebouncingTimeout.isNull()) {
        m_pConfig->remove(kSearchDebouncingTimeoutKey);
    } else {
        m_pConfig->setValue(kSearchDebouncingTimeoutKey, m_originalSearchDebouncingTimeout);
    }
    // Read back through the settings so that a removed entry gives the default delay.
    WSearchLineEdit::setDebouncingTimeoutMillis(m_pConfig->getValue<int>(
            kSearchDebouncingTimeoutKey, WSearchLineEdit::kDefaultDebouncingTimeoutMillis));
    slotUpdate();
}

void DlgPrefLibrary::slotAddDir() {
    const QString dir = QFileDialog::getExistingDirectory(
            this, tr("Choose a music directory"), musicLocation());
    if (dir.isEmpty()) {
        return;
    }
    emit requestAddDir(dir);
    // Only the list: the rest of the form keeps what the user changed.
    updateDirList();
    // Only noted here: a scan for every added directory would be repeated work when the user adds
    // several in a row.
    m_bAddedDirectory = true;
}

// The dialog opens in the directory itself if it still exists, else in its parent, else in the
// music folder. If /music/old was renamed to /music/new, it opens in /music, next to the new name.
void DlgPrefLibrary::slotRelocateDir() {
    const QString currentDir = dirList->currentIndex().data().toString();
    if (currentDir.isEmpty()) {
        return;
    }
    QString startDir = musicLocation();
    QDir dir(currentDir);
    if (dir.exists()) {
        // cdUp succeeds only if the parent exists, and dir then stands for the parent.
        startDir = currentDir;
    } else if (dir.cdUp()) {
        startDir = dir.absolutePath();
    }
    const QString newDir = QFileDialog::getExistingDirectory(
            this, tr("Relink music directory to new location"), startDir);
    if (newDir.isEmpty()) {
        return;
    }
    // The connected library slot runs within this emit as long as both objects live in the same
    // thread, so the list read next already has the new path.
    emit requestRelocateDir(currentDir, newDir);
    updateDirList();
}

void DlgPrefLibrary::slotRemoveDir() {
    const QString dir = dirList->currentIndex().data().toString();
    if (dir.isEmpty()) {
        return;
    }
    QMessageBox box(QMessageBox::Warning,
            tr("Confirm Directory Removal"),
            tr("Tarvo will no longer watch this directory for new tracks. What would you like "
               "to do with the tracks from this directory and subdirectories?<ul><li>Hide all "
               "tracks from this directory and subdirectories.</li><li>Delete all metadata for "
               "these tracks from Tarvo permanently.</li><li>Leave the tracks unchanged in your "
               "library.</li></ul>Hiding tracks saves their metadata in case you re-add them "
               "in the future."),
            QMessageBox::NoButton,
            this);
    box.setInformativeText(
            tr("Metadata means all track details (artist, title, playcount, etc.) as well as "
               "beatgrids, hotcues, and loops. This choice only affects the Tarvo library. No "
               "files on disk will be changed or deleted."));
    // The three choices share one role, so neither the role nor the result of exec() tells them
    // apart; the clicked button is compared by pointer instead.
    QPushButton* pCancel = box.addButton(QMessageBox::Cancel);
    QPushButton* pHide = box.addButton(tr("Hide Tracks"), QMessageBox::AcceptRole);
    QPushButton* pDelete = box.addButton(tr("Delete Track Metadata"), QMessageBox::AcceptRole);
    QPushButton* pLeave = box.addButton(tr("Leave Tracks Unchanged"), QMessageBox::AcceptRole);
    box.setDefaultButton(pCancel);
    box.setEscapeButton(pCancel);
    box.exec();

    const QAbstractButton* pClicked = box.clickedButton();
    Library::RemovalType removalType;
    if (pClicked == pLeave) {
        removalType = Library::KeepTracks;
    } else if (pClicked == pDelete) {
        removalType = Library::PurgeTracks;
    } else if (pClicked == pHide) {
        // Each choice is matched explicitly, so Cancel, Escape and closing the box all end in the
        // branch that returns without a request.
        removalType = Library::HideTracks;
    } else {
        return;
    }
    emit requestRemoveDir(dir, removalType);
    updateDirList();
}

void DlgPrefLibrary::slotExtraPlugins() {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(tarvo::links::kAddOnsPage)));
}

// Reached by typing as well as by setValue in slotResetToDefaults and setLibraryFont, so those
// need no call of their own to setRowHeight.
void DlgPrefLibrary::slotRowHeightValueChanged(int height) {
    m_pLibrary->setRowHeight(height);
}

void DlgPrefLibrary::slotSelectFont() {
    bool ok = false;
    const QFont font = QFontDialog::getFont(
            &ok, m_pLibrary->getTrackTableFont(), this, tr("Select Library Font"));
    // A cancelled dialog also returns a font, so ok alone tells whether one was chosen.
    if (ok) {
        setLibraryFont(font);
    }
}

void DlgPrefLibrary::showFont(const QFont& font) {
    // A font made in code has no style name of its own: the one it
    // resolves to.
    const QString style = font.styleName().isEmpty() ? QFontInfo(font).styleName()
                                                     : font.styleName();
    // A family of Noto Sans in Bold at 10.5 points reads "Noto Sans Bold 10.5pt". Passing all
    // three texts in one arg call keeps a percent sign in a font name from being taken as a place
    // marker.
    libraryFont->setText(QStringLiteral("%1 %2 %3pt")
                                 .arg(font.family(), style, QString::number(font.pointSizeF())));
}

// Shows the font, hands it to the library and fits the row height to it. It stores nothing;
// slotApply does that.
void DlgPrefLibrary::setLibraryFont(const QFont& font) {
    showFont(font);
    m_pLibrary->setFont(font);
    // Rows at least as tall as a line of the font.
    const int lineHeight = QFontMetrics(font).height();
    // The box would clamp a line height above its maximum, so the maximum grows first. With a line
    // height of 28 and rows of 20, the next step sets 28, and the box's signal passes it to the
    // library.
    spinBoxRowHeight->setMaximum(std::max(spinBoxRowHeight->maximum(), lineHeight));
    if (spinBoxRowHeight->value() < lineHeight) {
        spinBoxRowHeight->setValue(lineHeight);
    }
    // The value is at least this high by now, so it does not move. After a change to a smaller
    // font only the limit falls: rows of 28 stay at 28 with a minimum of, say, 15.
    spinBoxRowHeight->setMinimum(lineHeight);
}

void DlgPrefLibrary::slotSyncTrackMetadataExportToggled() {
    // The notice belongs to a user ticking the box on an open page, not to a box set while the
    // page is hidden.
    if (isVisible() && checkBox_SyncTrackMetadataExport->isChecked()) {
        tarvo::DlgTrackMetadataExport::showExportMetadataNoticeOnce();
    }
}

// Writes the entry at once, without waiting for Apply; slotCancel relies on its saved text to undo
// this.
void DlgPrefLibrary::slotSearchDebouncingTimeoutMillisChanged(int timeoutMillis) {
    m_pConfig->setValue(kSearchDebouncingTimeoutKey, timeoutMillis);
    WSearchLineEdit::setDebouncingTimeoutMillis(timeoutMillis);
}
