#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include "preferences/broadcastprofile.h"
#include "preferences/usersettings.h"

// The broadcast profiles the user configured, one file each in the folder
// "broadcast_profiles" of the settings directory. GUI thread.
class BroadcastSettings : public QObject {
    Q_OBJECT
  public:
    // An edited copy of a profile and the profile it was made from (null
    // for a profile created by the edit).
    struct ProfileEdit {
        BroadcastProfilePtr edited;
        BroadcastProfilePtr original;
    };

    // Reads every profile file of the folder; makes "Connection 1" when
    // there is none.
    explicit BroadcastSettings(UserSettingsPointer pConfig, QObject* parent = nullptr);

    QString profileFolder() const;
    QString profileFilePath(const QString& profileName) const;
    QString profileFilePath(BroadcastProfilePtr profile) const;
    bool removeProfileFile(const QString& profileName) const;
    bool writeProfileFile(BroadcastProfilePtr profile) const;

    // In name order.
    QList<BroadcastProfilePtr> profiles() const;
    BroadcastProfilePtr getProfileByName(const QString& profileName) const;

    // Refuses null profiles, invalid names and names in use. Writes the
    // profile's file and emits profileAdded.
    bool addProfile(BroadcastProfilePtr profile);
    // Removes the profile, its file and its stored password; emits
    // profileRemoved.
    void deleteProfile(BroadcastProfilePtr profile);
    void saveAll();

    // Takes over what the broadcasting page edited: profiles left out are
    // deleted, renamed ones renamed, all others updated or added; then
    // every file is written and profilesChanged emitted.
    void applyEdits(const QList<ProfileEdit>& edits);

  signals:
    void profileAdded(BroadcastProfilePtr profile);
    void profileRemoved(BroadcastProfilePtr profile);
    void profileRenamed(QString oldName, BroadcastProfilePtr profile);
    void profilesChanged();

  private slots:
    void onProfileNameChanged(QString oldName, QString newName);
    void onConnectionStatusChanged(int newStatus);

  private:
    void loadProfiles();
    void attach(BroadcastProfilePtr profile);
    void detach(BroadcastProfilePtr profile);
    // A name not used by any profile, for the first step of a rename.
    QString unusedName(const QString& base) const;

    UserSettingsPointer m_pConfig;
    QMap<QString, BroadcastProfilePtr> m_profiles;
};
