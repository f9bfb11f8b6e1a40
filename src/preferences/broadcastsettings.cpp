/*
 * Keeps the broadcast profiles in a map from name to shared pointer and stores each in a file
 * whose name is made from the profile's name. The constructor fills the map from the folder; after
 * that, addProfile, deleteProfile and applyEdits change the map and the files together and report
 * by signal. A rename starts at the profile: its profileNameChanged signal runs a slot here that
 * moves the map entry and then the file. Outside that slot the map key has to equal the profile's
 * current name, since lookups, removal and file paths are derived from it.
 */
#include "preferences/broadcastsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "util/logger.h"
#include "util/ownerfiles.h"

namespace {

const tarvo::Logger kLogger("BroadcastSettings");

const QString kProfilesSubfolder = QStringLiteral("broadcast_profiles");
const QString kDefaultProfile = QStringLiteral("Connection 1");
const QString kProfileFileExtension = QStringLiteral(".bcp.xml");

} // namespace

BroadcastSettings::BroadcastSettings(UserSettingsPointer pConfig, QObject* parent)
        : QObject(parent),
          m_pConfig(pConfig) {
    loadProfiles();
}

void BroadcastSettings::loadProfiles() {
    QDir profilesFolder(profileFolder());
    if (!profilesFolder.exists()) {
        tarvo::makeOwnerOnlyPath(profilesFolder.absolutePath());
    }

    // Sorted by file name, so when two files hold the same profile name the outcome is fixed: the
    // first one wins.
    const QStringList files = profilesFolder.entryList(
            QStringList() << QStringLiteral("*") + kProfileFileExtension,
            QDir::Files, QDir::Name);
    for (const QString& fileName : files) {
        BroadcastProfilePtr profile = BroadcastProfile::loadFromFile(
                profilesFolder.absoluteFilePath(fileName));
        // A file that gives no profile is passed over, and the rest still load.
        if (!profile) {
            continue;
        }
        if (m_profiles.contains(profile->getProfileName())) {
            kLogger.warning() << "two files for one profile, ignoring" << fileName;
            continue;
        }
        // Not addProfile: the profile came from a file, so there is nothing to write and nothing
        // to announce.
        attach(profile);
    }

    // Also reached when files exist but none of them gave a profile.
    if (m_profiles.isEmpty()) {
        // With the server type and format the page offers first, so that the
        // page shows it as it is stored.
        auto pFirst = std::make_shared<BroadcastProfile>(kDefaultProfile);
        pFirst->setServertype(QStringLiteral("Icecast2"));
        pFirst->setFormat(QStringLiteral("MP3"));
        addProfile(pFirst);
    }
}

// The connections hold only a raw pointer; the shared pointer in the map is what keeps the profile
// alive while its signals arrive here.
void BroadcastSettings::attach(BroadcastProfilePtr profile) {
    connect(profile.get(), &BroadcastProfile::profileNameChanged,
            this, &BroadcastSettings::onProfileNameChanged);
    connect(profile.get(), &BroadcastProfile::connectionStatusChanged,
            this, &BroadcastSettings::onConnectionStatusChanged);
    m_profiles.insert(profile->getProfileName(), profile);
}

void BroadcastSettings::detach(BroadcastProfilePtr profile) {
    // Ends both connections made in attach, so a profile that someone else still holds no longer
    // changes this map when it is renamed.
    profile->disconnect(this);
    m_profiles.remove(profile->getProfileName());
}

QString BroadcastSettings::profileFolder() const {
    return m_pConfig->getSettingsPath() + QDir::separator() + kProfilesSubfolder;
}

QString BroadcastSettings::profileFilePath(const QString& profileName) const {
    // Characters are stripped from the name and extension together, so two different names can
    // lead to the same path. onProfileNameChanged compares paths for that reason.
    const QString fileName =
            BroadcastProfile::stripForbiddenChars(profileName + kProfileFileExtension);
    return QDir(profileFolder()).absoluteFilePath(fileName);
}

QString BroadcastSettings::profileFilePath(BroadcastProfilePtr profile) const {
    if (!profile) {
        return QString();
    }
    return profileFilePath(profile->getProfileName());
}

bool BroadcastSettings::removeProfileFile(const QString& profileName) const {
    QFile file(profileFilePath(profileName));
    // False covers both a file that was not there and one that could not be removed.
    if (!file.exists()) {
        return false;
    }
    return file.remove();
}

bool BroadcastSettings::writeProfileFile(BroadcastProfilePtr profile) const {
    if (!profile) {
        return false;
    }
    // Asked for before each write, so that saving does not depend on the folder made in
    // loadProfiles still being there.
    tarvo::makeOwnerOnlyPath(profileFolder());
    return profile->save(profileFilePath(profile));
}

QList<BroadcastProfilePtr> BroadcastSettings::profiles() const {
    return m_profiles.values();
}

BroadcastProfilePtr BroadcastSettings::getProfileByName(const QString& profileName) const {
    return m_profiles.value(profileName);
}

bool BroadcastSettings::addProfile(BroadcastProfilePtr profile) {
    if (!profile) {
        return false;
    }
    const QString name = profile->getProfileName();
    // A name of blanks only is refused too, whatever validName says about it.
    if (name.trimmed().isEmpty() || !BroadcastProfile::validName(name)) {
        kLogger.warning() << "addProfile: invalid profile name" << name;
        return false;
    }
    if (m_profiles.contains(name)) {
        kLogger.warning() << "addProfile: profile name already in use" << name;
        return false;
    }
    // Attached before the write and the signal, so a receiver of profileAdded already finds the
    // profile by name.
    attach(profile);
    writeProfileFile(profile);
    emit profileAdded(profile);
    return true;
}

void BroadcastSettings::deleteProfile(BroadcastProfilePtr profile) {
    // Compares the object, not just the name: another object that merely shares the name of a
    // stored profile deletes nothing.
    if (!profile || m_profiles.value(profile->getProfileName()) != profile) {
        return;
    }
    const QString name = profile->getProfileName();
    detach(profile);
    removeProfileFile(name);
    // Also a profile switched to plain text may have left an entry.
    BroadcastProfile::removeCredentials(name);
    emit profileRemoved(profile);
}

void BroadcastSettings::saveAll() {
    for (const BroadcastProfilePtr& profile : qAsConst(m_profiles)) {
        writeProfileFile(profile);
    }
}

QString BroadcastSettings::unusedName(const QString& base) const {
    // Counts up until both the map and the disk are free: for "Radio" it tries "Radio (1)", then
    // "Radio (2)". The disk counts because a file that was ignored on loading has no map entry,
    // yet a rename to its name would write over it.
    for (int i = 1;; ++i) {
        const QString name = QStringLiteral("%1 (%2)").arg(base).arg(i);
        if (!m_profiles.contains(name) && !QFile::exists(profileFilePath(name))) {
            return name;
        }
    }
}

// The order matters: deletions free their names first, renames follow, and only then are values
// copied and new profiles added under names that may just have become free.
void BroadcastSettings::applyEdits(const QList<ProfileEdit>& edits) {
    QSet<BroadcastProfile*> kept;
    for (const ProfileEdit& edit : edits) {
        // An edit that has an original but no edited copy still protects the profile from
        // deletion; the later steps then leave it unchanged.
        if (edit.original) {
            kept.insert(edit.original.get());
        }
    }
    // profiles() returns a separate list, so deleteProfile can take entries out of the map during
    // the loop.
    for (const BroadcastProfilePtr& profile : profiles()) {
        if (!kept.contains(profile.get())) {
            deleteProfile(profile);
        }
    }

    // Renames go through a free name first, so that two profiles can swap
    // names without one replacing the other.
    QList<ProfileEdit> renamed;
    for (const ProfileEdit& edit : edits) {
        if (edit.original && edit.edited &&
                edit.original->getProfileName() != edit.edited->getProfileName()) {
            // To swap "A" and "B", this loop makes them "A (1)" and "B (1)", and the next one
            // makes them "B" and "A". The map and the files follow through onProfileNameChanged.
            edit.original->setProfileName(unusedName(edit.original->getProfileName()));
            renamed.append(edit);
        }
    }
    for (const ProfileEdit& edit : qAsConst(renamed)) {
        edit.original->setProfileName(edit.edited->getProfileName());
    }

    for (const ProfileEdit& edit : edits) {
        if (!edit.edited) {
            continue;
        }
        if (edit.original) {
            edit.edited->copyValuesTo(edit.original);
        } else {
            // The new profile is an object of its own, so the copy the page edited does not become
            // the one kept in the map.
            auto profile = std::make_shared<BroadcastProfile>(edit.edited->getProfileName());
            edit.edited->copyValuesTo(profile);
            addProfile(profile);
        }
    }
    saveAll();
    emit profilesChanged();
}

void BroadcastSettings::onProfileNameChanged(QString oldName, QString newName) {
    if (!m_profiles.contains(oldName)) {
        return;
    }
    BroadcastProfilePtr profile = m_profiles.value(oldName);
    if (!profile) {
        m_profiles.remove(oldName);
        return;
    }
    // Has to come before the check for names in use, which would find the profile's own entry and
    // treat it as a clash.
    if (oldName == newName) {
        return;
    }
    if (newName.trimmed().isEmpty() || !BroadcastProfile::validName(newName) ||
            m_profiles.contains(newName)) {
        // Refused: the profile keeps its old name and its file.
        kLogger.warning() << "rename refused:" << oldName << "to" << newName;
        // Putting the name back must not run this slot again. If "A" was refused the name "B", a
        // second run would have "B" as the old name and would act on the other profile stored
        // there.
        QSignalBlocker blocker(profile.get());
        profile->setProfileName(oldName);
        return;
    }
    m_profiles.remove(oldName);
    m_profiles.insert(newName, profile);
    // The map is already up to date here, so receivers can look the profile up by its new name;
    // the file is written only afterwards.
    emit profileRenamed(oldName, profile);

    // The new file first: the old one goes only once the new one exists.
    if (writeProfileFile(profile)) {
        // The store's entry under the old name goes once the password is
        // saved under the new one.
        if (profileFilePath(oldName) != profileFilePath(newName)) {
            // Only when the paths differ: if both names lead to one path, this would delete the
            // file just written.
            removeProfileFile(oldName);
        }
    } else {
        kLogger.warning() << "rename: could not write" << profileFilePath(profile)
                          << "- the old file stays";
    }
}

void BroadcastSettings::onConnectionStatusChanged(int newStatus) {
    Q_UNUSED(newStatus);
}
