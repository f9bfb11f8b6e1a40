/*
 * Edits the broadcast connections on copies of the stored profiles, so that nothing reaches the
 * stored ones before slotApply. rebuildModel makes the copies, fills the table with them and
 * remembers in m_originals which stored profile each came from. The widgets show one copy at a
 * time, m_pProfileListSelection: setValuesToProfile moves the widgets' contents into it and
 * getValuesFromProfile does the reverse. Code that leaves the selected copy or reads its settings
 * must therefore store the widgets first, unless the edits are to be dropped. While broadcasting
 * is on, the editing widgets are locked.
 */
#include "preferences/dialog/dlgprefbroadcast.h"

#include <QComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>

#include "control/controlproxy.h"
#include "encoder/encodersettingsoptions.h"
#include "preferences/broadcastsettings.h"
#include "preferences/broadcastsettingsmodel.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("DlgPrefBroadcast");

const QString kUtf8 = QStringLiteral("UTF-8");
constexpr int kDefaultBitrate = 128;

// The entry whose data is the value; the first entry when none is, so that
// a new profile (empty type and format) shows and saves a usable choice.
void selectEntryOrFirst(QComboBox* pBox, const QVariant& value) {
    const int index = pBox->findData(value);
    pBox->setCurrentIndex(index < 0 ? 0 : index);
}

} // namespace

// The combo boxes are filled before rebuildModel, because that selects a connection and looks up
// its type, format, bitrate and channels among their entries. The slots connected earlier can
// already run while the entries go in, so they must cope with having no selected profile.
DlgPrefBroadcast::DlgPrefBroadcast(QWidget* parent, BroadcastSettings* pBroadcastSettings)
        : DlgPreferencePage(parent),
          m_pBroadcastSettings(pBroadcastSettings),
          m_pSettingsModel(nullptr),
          m_pBroadcastEnabled(std::make_unique<ControlProxy>("[Shoutcast]", "enabled", this)) {
    setupUi(this);

    connectionList->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    connectionList->horizontalHeader()->setStretchLastSection(true);
    connectionList->verticalHeader()->hide();
    connect(connectionList->horizontalHeader(), &QHeaderView::sectionResized,
            this, &DlgPrefBroadcast::onSectionResized);
    connect(btnCreateConnection, &QPushButton::clicked,
            this, &DlgPrefBroadcast::btnCreateConnectionClicked);
    connect(btnRenameConnection, &QPushButton::clicked,
            this, &DlgPrefBroadcast::btnRenameConnectionClicked);
    connect(btnRemoveConnection, &QPushButton::clicked,
            this, &DlgPrefBroadcast::btnRemoveConnectionClicked);
    connect(btnDisconnectAll, &QPushButton::clicked,
            this, &DlgPrefBroadcast::btnDisconnectAllClicked);
    connect(checkBoxEnableReconnect, &QCheckBox::stateChanged,
            this, &DlgPrefBroadcast::checkBoxEnableReconnectChanged);
    connect(checkBoxLimitReconnects, &QCheckBox::stateChanged,
            this, &DlgPrefBroadcast::checkBoxLimitReconnectsChanged);
    connect(enableCustomMetadata, &QCheckBox::stateChanged,
            this, &DlgPrefBroadcast::enableCustomMetadataChanged);
    m_pBroadcastEnabled->connectValueChanged(this, &DlgPrefBroadcast::broadcastEnabledChanged);
    connect(comboBoxServerType, QOverload<int>::of(&QComboBox::currentIndexChanged),
            this, &DlgPrefBroadcast::updateConnectionNote);
    connect(checkBoxPlainConnection, &QCheckBox::toggled,
            this, &DlgPrefBroadcast::updateConnectionNote);
    connect(rbPasswordKeychain, &QRadioButton::toggled,
            this, &DlgPrefBroadcast::updatePasswordNote);

    // The item data is what a profile stores and is looked up by; the label is translated and may
    // change with the language.
    comboBoxServerType->addItem(tr("Icecast 2"), QStringLiteral("Icecast2"));
    comboBoxServerType->addItem(tr("Shoutcast 1"), QStringLiteral("Shoutcast"));
    comboBoxServerType->addItem(tr("Icecast 1"), QStringLiteral("Icecast1"));

    for (int bitrate : tarvo::encodersettings::bitrateQualityValues()) {
        comboBoxEncodingBitrate->addItem(tr("%1 kbps").arg(bitrate), bitrate);
    }

    comboBoxEncodingFormat->addItem(tr("MP3"), QStringLiteral("MP3"));
    comboBoxEncodingFormat->addItem(tr("Ogg Vorbis"), QStringLiteral("OggVorbis"));

    comboBoxEncodingChannels->addItem(tr("Automatic"), 0);
    comboBoxEncodingChannels->addItem(tr("Mono"), 1);
    comboBoxEncodingChannels->addItem(tr("Stereo"), 2);

    port->setValidator(new QIntValidator(0, 65535, port));

    rebuildModel();
    // The signal reports only later changes, so the state at construction is fetched here.
    broadcastEnabledChanged(m_pBroadcastEnabled->get());
}

DlgPrefBroadcast::~DlgPrefBroadcast() = default;

// Drops every unsaved edit and starts again from the stored profiles. The selection is cleared
// first: otherwise selecting row 0 at the end would write the widgets into a copy that is being
// given up. m_originals is keyed by the copies' addresses, so its entries must go along with the
// old copies.
void DlgPrefBroadcast::rebuildModel() {
    m_pProfileListSelection.reset();
    m_originals.clear();
    auto* pModel = new BroadcastSettingsModel(this);
    for (const BroadcastProfilePtr& original : m_pBroadcastSettings->profiles()) {
        auto copy = std::make_shared<BroadcastProfile>(original->getProfileName());
        original->copyValuesTo(copy);
        // Hands over the present status, since the connection below passes on only the changes
        // that follow.
        copy->relayConnectionStatus(original->getConnectionStatus());
        // The table shows the live status of the stored profile.
        connect(original.get(), &BroadcastProfile::connectionStatusChanged,
                copy.get(), &BroadcastProfile::relayConnectionStatus);
        // The keychain answers later; the page follows.
        BroadcastProfile* pCopy = copy.get();
        // The copy is the context object, so the connection ends when the copy is destroyed and
        // pCopy cannot dangle in the lambda. Capturing the copy as a shared pointer would instead
        // let the connection keep it alive.
        connect(original.get(), &BroadcastProfile::passwordRead, pCopy,
                [this, pCopy, original] { originalPasswordRead(pCopy, original); });
        connect(original.get(), &BroadcastProfile::passwordStored, pCopy, [this, pCopy] {
            // Only the selected copy has its note on the page; for another one the note is worked
            // out when it gets selected.
            if (m_pProfileListSelection.get() == pCopy) {
                updatePasswordNote();
            }
        });
        m_originals.insert(copy.get(), original);
        pModel->addProfileToModel(copy);
    }
    connectionList->setModel(pModel);
    // The old model goes only after the view has taken the new one. It is null on the first run,
    // and deleteLater leaves it valid for code still running in this event.
    if (m_pSettingsModel) {
        m_pSettingsModel->deleteLater();
    }
    m_pSettingsModel = pModel;
    // setModel gives the view a new selection model, so this connection has to be made again after
    // each call.
    connect(connectionList->selectionModel(), &QItemSelectionModel::currentRowChanged,
            this, [this](const QModelIndex& current) { connectionListItemSelected(current); });
    onSectionResized();
    selectConnectionRow(0);
}

void DlgPrefBroadcast::originalPasswordRead(
        BroadcastProfile* pCopy, const BroadcastProfilePtr& original) {
    if (pCopy->passwordState() == BroadcastProfile::PasswordState::Known) {
        // Typed or read already: kept.
        return;
    }
    pCopy->followPasswordOf(*original);
    if (m_pProfileListSelection.get() == pCopy) {
        // The copy's state does not tell of text typed since the last setValuesToProfile, as that
        // is only in the widget. The password read is therefore shown only in an empty field.
        if (password->text().isEmpty()) {
            password->setText(pCopy->getPassword());
        }
        updatePasswordNote();
    }
}

// Judges by m_pProfileListSelection and the keychain button as it stands on the page. With plain
// text storage or no selection the note stays empty and its label is hidden.
void DlgPrefBroadcast::updatePasswordNote() {
    QString note;
    if (m_pProfileListSelection && rbPasswordKeychain->isChecked()) {
        // Null for a connection created on this page and not yet applied, hence the check before
        // its store result is asked for.
        const BroadcastProfilePtr original = m_originals.value(m_pProfileListSelection.get());
        switch (m_pProfileListSelection->passwordState()) {
        case BroadcastProfile::PasswordState::Reading:
            note = tr("Reading the password from the keychain...");
            break;
        case BroadcastProfile::PasswordState::Unread:
            note = tr("Secure password retrieval unsuccessful: keychain access failed. "
                      "The stored password is kept unless you enter a new one.");
            break;
        case BroadcastProfile::PasswordState::Known:
            if (original && original->passwordStoreFailed()) {
                note = tr("Secure password storage is not available: the password was "
                          "not saved. Choose plain text storage to keep it in the "
                          "profile file, unencrypted.");
            }
            break;
        }
    }
    labelPasswordNote->setText(note);
    labelPasswordNote->setVisible(!note.isEmpty());
}

// Also discards edits in progress, as the copies are made afresh.
void DlgPrefBroadcast::slotUpdate() {
    rebuildModel();
    broadcastEnabledChanged(m_pBroadcastEnabled->get());
}

void DlgPrefBroadcast::slotCancel() {
    // Drops the edits: the next showing starts from the stored profiles.
    rebuildModel();
}

void DlgPrefBroadcast::slotResetToDefaults() {
    if (!m_pProfileListSelection) {
        return;
    }
    // The selected connection's settings, not its name.
    auto defaults = std::make_shared<BroadcastProfile>(
            m_pProfileListSelection->getProfileName());
    // Only the copy changes, so the stored profile keeps its settings until Apply.
    defaults->copyValuesTo(m_pProfileListSelection);
    // The widgets must follow at once, or the next setValuesToProfile would write their old
    // contents back over the defaults.
    getValuesFromProfile(m_pProfileListSelection);
}

void DlgPrefBroadcast::slotApply() {
    // The other copies were stored when the selection left them; only the selected one can still
    // have edits that are just in the widgets.
    setValuesToProfile(m_pProfileListSelection);

    QList<BroadcastSettings::ProfileEdit> edits;
    for (const BroadcastProfilePtr& copy : m_pSettingsModel->profiles()) {
        // Each copy is paired with its stored profile. A created connection has none and is paired
        // with null, while a removed one does not occur in the list at all.
        edits.append({copy, m_originals.value(copy.get())});
    }
    // Kept as a name because rebuildModel replaces the copies and clears the selection. With an
    // empty name no row matches, and row 0, selected by rebuildModel, stays.
    const QString selectedName = m_pProfileListSelection
            ? m_pProfileListSelection->getProfileName()
            : QString();
    m_pBroadcastSettings->applyEdits(edits);

    rebuildModel();
    selectConnectionRowByName(selectedName);
    emit apply(QStringLiteral("[Shoutcast]"));
}

// Only exactly 1.0 counts as on. Editing and disconnecting exclude each other: on leaves just the
// disconnect button usable, off gives back the list, the settings and the other buttons.
void DlgPrefBroadcast::broadcastEnabledChanged(double value) {
    kLogger.debug() << "broadcastEnabledChanged()" << value;
    const bool enabled = value == 1.0;
    groupBoxProfileSettings->setEnabled(!enabled);
    connectionList->setEnabled(!enabled);
    btnCreateConnection->setEnabled(!enabled);
    btnRenameConnection->setEnabled(!enabled);
    btnRemoveConnection->setEnabled(!enabled);
    btnDisconnectAll->setEnabled(enabled);
}

void DlgPrefBroadcast::updateConnectionNote() {
    // Only Icecast 2 speaks TLS.
    const bool tlsPossible = comboBoxServerType->currentData().toString() ==
            QLatin1String("Icecast2");
    // Disabling keeps the tick, so it shows again when the type returns to Icecast 2, and
    // setValuesToProfile saves it for the other types too.
    checkBoxPlainConnection->setEnabled(tlsPossible);
    if (!tlsPossible) {
        labelConnectionNote->setText(tr("%1 has no encrypted connection: the password "
                                        "travels unencrypted.")
                                             .arg(comboBoxServerType->currentText()));
    } else if (checkBoxPlainConnection->isChecked()) {
        labelConnectionNote->setText(tr("Plain connection: the password travels unencrypted."));
    } else {
        labelConnectionNote->setText(tr("TLS only: nothing is sent if the server does not "
                                        "speak TLS."));
    }
}

// The retry count needs both boxes: with reconnecting on but no limit set, it stays disabled.
void DlgPrefBroadcast::checkBoxEnableReconnectChanged(int value) {
    spinBoxFirstDelay->setEnabled(value != 0);
    spinBoxReconnectPeriod->setEnabled(value != 0);
    checkBoxLimitReconnects->setEnabled(value != 0);
    spinBoxMaximumRetries->setEnabled(value != 0 && checkBoxLimitReconnects->isChecked());
}

void DlgPrefBroadcast::checkBoxLimitReconnectsChanged(int value) {
    spinBoxMaximumRetries->setEnabled(value != 0);
}

void DlgPrefBroadcast::enableCustomMetadataChanged(int value) {
    custom_artist->setEnabled(value != 0);
    custom_title->setEnabled(value != 0);
}

void DlgPrefBroadcast::btnCreateConnectionClicked() {
    if (m_pSettingsModel->rowCount() >= kMaxConnections) {
        QMessageBox::warning(this, tr("Action failed"),
                tr("You can't create more than %1 source connections.")
                        .arg(kMaxConnections));
        return;
    }

    // Numbering starts after the present count and skips names in use: with three connections
    // "Source connection 4" is tried first, then 5 if 4 is taken.
    int profileNumber = m_pSettingsModel->rowCount();
    QString newName;
    do {
        ++profileNumber;
        newName = tr("Source connection %1").arg(profileNumber);
    } while (m_pSettingsModel->getProfileByName(newName));

    auto newProfile = std::make_shared<BroadcastProfile>(newName);
    if (m_pProfileListSelection) {
        // Stores the widgets first, so that the new connection also takes over edits not yet
        // applied. Without a selection it keeps the values of a fresh profile.
        setValuesToProfile(m_pProfileListSelection);
        m_pProfileListSelection->copyValuesTo(newProfile);
    }
    m_pSettingsModel->addProfileToModel(newProfile);
    selectConnectionRowByName(newProfile->getProfileName());
}

void DlgPrefBroadcast::btnRenameConnectionClicked() {
    if (!m_pProfileListSelection) {
        return;
    }
    const QString profileName = m_pProfileListSelection->getProfileName();
    bool ok = false;
    const QString newName = QInputDialog::getText(this,
            tr("Renaming '%1'").arg(profileName),
            tr("New name for '%1':").arg(profileName),
            QLineEdit::Normal,
            profileName,
            &ok);
    // An unchanged name ends here without a message; further down it would be found in the model
    // and reported as in use.
    if (!ok || newName == profileName) {
        return;
    }
    if (newName.trimmed().isEmpty() || !BroadcastProfile::validName(newName)) {
        QMessageBox::warning(this, tr("Action failed"),
                tr("'%1' has one or more invalid characters.").arg(newName));
        return;
    }
    // Names must stay unique, because connectionListItemSelected and selectConnectionRowByName
    // find connections by name.
    if (m_pSettingsModel->getProfileByName(newName)) {
        QMessageBox::warning(this, tr("Action failed"),
                tr("Can't rename '%1' to '%2': name already in use")
                        .arg(profileName, newName));
        return;
    }
    // getValuesFromProfile below refills the widgets to refresh the title, so edits not stored
    // here would be lost.
    setValuesToProfile(m_pProfileListSelection);
    // Renames the copy only. m_originals goes by address, so the link to the stored profile
    // survives the new name.
    m_pProfileListSelection->setProfileName(newName);
    getValuesFromProfile(m_pProfileListSelection);
    selectConnectionRowByName(newName);
}

void DlgPrefBroadcast::btnRemoveConnectionClicked() {
    if (m_pSettingsModel->rowCount() > 1) {
        if (!m_pProfileListSelection) {
            return;
        }
        const QMessageBox::StandardButton answer = QMessageBox::question(this,
                tr("Confirmation required"),
                tr("Are you sure you want to delete '%1'?")
                        .arg(m_pProfileListSelection->getProfileName()),
                QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            BroadcastProfilePtr removed = m_pProfileListSelection;
            // Cleared before the row goes, so that a change of the current row during the removal
            // does not write the widgets into the profile being removed. The local pointer keeps
            // that profile alive until its entry in m_originals is gone.
            m_pProfileListSelection.reset();
            m_pSettingsModel->deleteProfileFromModel(removed);
            m_originals.remove(removed.get());
            selectConnectionRow(0);
        }
    } else {
        QMessageBox::information(this, tr("Action failed"),
                tr("At least one source connection is required."));
    }
}

void DlgPrefBroadcast::btnDisconnectAllClicked() {
    const QMessageBox::StandardButton answer = QMessageBox::question(this,
            tr("Confirmation required"),
            tr("Are you sure you want to disconnect every active source connection?"),
            QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes) {
        m_pBroadcastEnabled->set(0);
        // Called directly as well, so that unlocking the page does not depend on the proxy
        // reporting a change made through itself.
        broadcastEnabledChanged(0);
    }
}

void DlgPrefBroadcast::resizeEvent(QResizeEvent* pEvent) {
    DlgPreferencePage::resizeEvent(pEvent);
    onSectionResized();
}

void DlgPrefBroadcast::showEvent(QShowEvent* pEvent) {
    DlgPreferencePage::showEvent(pEvent);
    onSectionResized();
}

// Works out both widths from the list's present width, so it runs on each resize and show. It also
// answers the header's own signal, which puts the columns back after one is dragged.
void DlgPrefBroadcast::onSectionResized() {
    QHeaderView* pHeader = connectionList->horizontalHeader();
    // setColumnWidth makes the header emit sectionResized, which is connected to this method;
    // unblocked, it would call itself.
    const QSignalBlocker blocker(pHeader);
    connectionList->setColumnWidth(0, 100);
    // In a list 800 pixels wide, column 1 gets 520.
    connectionList->setColumnWidth(1, static_cast<int>(connectionList->width() * 0.65));
}

// Leaves one copy and enters another: the widgets are stored in the old selection before they are
// refilled. The first step does nothing after rebuildModel or a removal has cleared the selection.
void DlgPrefBroadcast::connectionListItemSelected(const QModelIndex& selected) {
    setValuesToProfile(m_pProfileListSelection);

    const QString profileName = m_pSettingsModel
                                        ->data(m_pSettingsModel->index(selected.row(),
                                                BroadcastSettingsModel::kColumnName))
                                        .toString();
    BroadcastProfilePtr profile = m_pSettingsModel->getProfileByName(profileName);
    if (profile) {
        // Set before the widgets are filled, because updatePasswordNote looks at the selection and
        // not at the profile passed along. If no profile was found, the old selection stays.
        m_pProfileListSelection = profile;
        getValuesFromProfile(profile);
    }
}

void DlgPrefBroadcast::selectConnectionRow(int row) {
    if (m_pSettingsModel->rowCount() < 1) {
        return;
    }
    // A row past the end becomes the last one: 5 in a list of three gives 2.
    row = qBound(0, row, m_pSettingsModel->rowCount() - 1);
    const QModelIndex index = m_pSettingsModel->index(row, BroadcastSettingsModel::kColumnName);
    {
        // The slot runs once, below, also when the row was current.
        const QSignalBlocker blocker(connectionList->selectionModel());
        connectionList->selectRow(row);
        // selectRow has made the selection; NoUpdate moves the current index without altering it.
        connectionList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    connectionListItemSelected(index);
}

// A name that is not in the list leaves the selection as it is.
void DlgPrefBroadcast::selectConnectionRowByName(const QString& rowName) {
    for (int row = 0; row < m_pSettingsModel->rowCount(); ++row) {
        const QModelIndex index = m_pSettingsModel->index(row, BroadcastSettingsModel::kColumnName);
        if (m_pSettingsModel->data(index).toString() == rowName) {
            selectConnectionRow(row);
            return;
        }
    }
}

void DlgPrefBroadcast::getValuesFromProfile(BroadcastProfilePtr profile) {
    if (!profile) {
        return;
    }
    groupBoxProfileSettings->setTitle(tr("Settings for %1").arg(profile->getProfileName()));

    if (profile->secureCredentialStorage()) {
        rbPasswordKeychain->setChecked(true);
    } else {
        // In an exclusive group Qt does not let the checked radio button be unchecked, so the
        // other one is checked instead.
        rbPasswordCleartext->setChecked(true);
    }

    selectEntryOrFirst(comboBoxServerType, profile->getServertype());
    checkBoxPlainConnection->setChecked(profile->getPlainConnection());
    // Needed although the widgets are connected: they signal only a change, and two connections
    // can have the same type and tick.
    updateConnectionNote();
    mountpoint->setText(profile->getMountpoint());
    host->setText(profile->getHost());
    port->setText(QString::number(profile->getPort()));
    login->setText(profile->getLogin());
    password->setText(profile->getPassword());
    updatePasswordNote();

    checkBoxEnableReconnect->setChecked(profile->getEnableReconnect());
    spinBoxFirstDelay->setValue(profile->getReconnectFirstDelay());
    spinBoxReconnectPeriod->setValue(profile->getReconnectPeriod());
    checkBoxLimitReconnects->setChecked(profile->getLimitReconnects());
    spinBoxMaximumRetries->setValue(profile->getMaximumRetries());
    // Comes after both boxes are set. With reconnecting off and the limit on, ticking the limit
    // box can enable the retry count through its own slot, and this call disables it again. It
    // also covers a box that was already in the right state and gave no signal.
    checkBoxEnableReconnectChanged(checkBoxEnableReconnect->checkState());

    stream_name->setText(profile->getStreamName());
    stream_website->setText(profile->getStreamWebsite());
    stream_IRC->setText(profile->getStreamIRC());
    stream_AIM->setText(profile->getStreamAIM());
    stream_ICQ->setText(profile->getStreamICQ());
    stream_desc->setPlainText(profile->getStreamDesc());
    stream_genre->setText(profile->getStreamGenre());
    stream_public->setChecked(profile->getStreamPublic());

    // A bitrate the list does not offer is shown as 128, or as the first entry if 128 is not
    // offered either. The copy takes on what is shown at the next setValuesToProfile.
    int bitrateIndex = comboBoxEncodingBitrate->findData(profile->getBitrate());
    if (bitrateIndex < 0) {
        bitrateIndex = comboBoxEncodingBitrate->findData(kDefaultBitrate);
    }
    comboBoxEncodingBitrate->setCurrentIndex(bitrateIndex < 0 ? 0 : bitrateIndex);
    selectEntryOrFirst(comboBoxEncodingFormat, profile->getFormat());
    selectEntryOrFirst(comboBoxEncodingChannels, profile->getChannels());

    metadata_format->setText(profile->getMetadataFormat());
    custom_artist->setText(profile->getCustomArtist());
    custom_title->setText(profile->getCustomTitle());
    enableCustomMetadata->setChecked(profile->getEnableMetadata());
    enableCustomMetadataChanged(enableCustomMetadata->checkState());
    // Any other charset shows as unticked, the same as an empty one; setValuesToProfile tells the
    // two apart.
    enableUtf8Metadata->setChecked(profile->getMetadataCharset() == kUtf8);
    ogg_dynamicupdate->setChecked(profile->getOggDynamicUpdate());
}

// Writes into the copy it is given, and a null profile is ignored, which callers without a
// selection rely on.
void DlgPrefBroadcast::setValuesToProfile(BroadcastProfilePtr profile) {
    if (!profile) {
        return;
    }
    profile->setSecureCredentialStorage(rbPasswordKeychain->isChecked());
    profile->setServertype(comboBoxServerType->currentData().toString());
    profile->setPlainConnection(checkBoxPlainConnection->isChecked());

    const QString trimmedMountpoint = mountpoint->text().trimmed();
    // Put back into the field so that the page shows exactly what is saved.
    mountpoint->setText(trimmedMountpoint);
    profile->setMountpoint(trimmedMountpoint);
    profile->setHost(host->text());
    // An empty field reads as 0, as toInt gives 0 for text that is no number.
    profile->setPort(port->text().toInt());
    profile->setLogin(login->text());
    profile->setPassword(password->text());

    profile->setEnableReconnect(checkBoxEnableReconnect->isChecked());
    profile->setReconnectFirstDelay(spinBoxFirstDelay->value());
    profile->setReconnectPeriod(spinBoxReconnectPeriod->value());
    profile->setLimitReconnects(checkBoxLimitReconnects->isChecked());
    profile->setMaximumRetries(spinBoxMaximumRetries->value());

    profile->setStreamName(stream_name->text());
    profile->setStreamWebsite(stream_website->text());
    profile->setStreamIRC(stream_IRC->text());
    profile->setStreamAIM(stream_AIM->text());
    profile->setStreamICQ(stream_ICQ->text());
    profile->setStreamDesc(stream_desc->toPlainText());
    profile->setStreamGenre(stream_genre->text());
    profile->setStreamPublic(stream_public->isChecked());

    profile->setBitrate(comboBoxEncodingBitrate->currentData().toInt());
    profile->setFormat(comboBoxEncodingFormat->currentData().toString());
    profile->setChannels(comboBoxEncodingChannels->currentData().toInt());

    profile->setMetadataFormat(metadata_format->text());
    profile->setCustomArtist(custom_artist->text());
    profile->setCustomTitle(custom_title->text());
    profile->setEnableMetadata(enableCustomMetadata->isChecked());
    const QString charset = profile->getMetadataCharset();
    // The box can express only UTF-8 and an empty charset. A profile holding another one, such as
    // "ISO-8859-1", keeps it when its settings are stored.
    if (charset.isEmpty() || charset == kUtf8) {
        profile->setMetadataCharset(enableUtf8Metadata->isChecked() ? kUtf8 : QString());
    }
    profile->setOggDynamicUpdate(ogg_dynamicupdate->isChecked());
}
