/*
 * Checks how a set of broadcast profiles is kept as files in a folder, with passwords in a
 * credential store, and how a table model presents such profiles. The settings tests write profile
 * files first and construct the settings object afterwards, so that it finds them in the folder.
 * They then compare the profiles in memory, the file names on disk and the entries of the fake
 * store. The model tests need no folder: they put profiles straight into the model, change them
 * and watch the signals that the model sends.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "preferences/broadcastsettings.h"
#include "preferences/broadcastsettingsmodel.h"
#include "test/unit/fakecredentialstore.h"

namespace {

class BroadcastSettingsTest : public testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test works on a folder that
        // does not exist.
        ASSERT_TRUE(m_dir.isValid());
        // Installed before any profile exists, so that passwords end up where the tests can look
        // at the entries.
        m_pStore = FakeCredentialStore::install();
        m_pConfig = UserSettingsPointer(new UserSettings(m_dir.filePath("test.cfg")));
    }
    void TearDown() override {
        FakeCredentialStore::uninstall();
    }

    // Spells out the location on its own instead of asking the settings, because profile files
    // have to be written before a settings object exists.
    QString folder() const {
        return m_dir.filePath("broadcast_profiles");
    }
    QStringList files() const {
        return QDir(folder()).entryList(QDir::Files, QDir::Name);
    }
    // May be called repeatedly, since mkpath also succeeds when the folder is already there. The
    // name goes into the path as it is, so pass only names that are valid file names. The
    // assertion leaves this helper, not the calling test.
    void writeProfile(const QString& name) const {
        QDir().mkpath(folder());
        BroadcastProfile profile(name);
        ASSERT_TRUE(profile.save(folder() + "/" + name + ".bcp.xml"));
    }
    // Keeps the order of the list, so a comparison with the result checks the sorting too.
    static QStringList names(const QList<BroadcastProfilePtr>& profiles) {
        QStringList result;
        for (const auto& profile : profiles) {
            result << profile->getProfileName();
        }
        return result;
    }

    QTemporaryDir m_dir;
    std::shared_ptr<FakeCredentialStore> m_pStore;
    UserSettingsPointer m_pConfig;
};

TEST_F(BroadcastSettingsTest, FilePathsLieInTheProfilesFolder) {
    BroadcastSettings settings(m_pConfig);
    EXPECT_EQ(m_pConfig->getSettingsPath() + "/broadcast_profiles", settings.profileFolder());
    // The slash becomes a space between the two spaces already there, which makes three in a row.
    EXPECT_EQ(QDir(folder()).absoluteFilePath("Radio1   MP3 128k.bcp.xml"),
            settings.profileFilePath("Radio1 / MP3 128k"));
    // The final dot of the name meets the dot of the extension: "end..bcp.xml" has its pair of
    // dots replaced by one space.
    EXPECT_EQ(QDir(folder()).absoluteFilePath("end bcp.xml"),
            settings.profileFilePath("end."));
    EXPECT_EQ(QString(), settings.profileFilePath(BroadcastProfilePtr()));
    EXPECT_FALSE(settings.writeProfileFile(BroadcastProfilePtr()));
    EXPECT_FALSE(settings.removeProfileFile("no such profile"));
}

TEST_F(BroadcastSettingsTest, AnEmptyFolderGetsTheFirstConnection) {
    BroadcastSettings settings(m_pConfig);
    // The profile is created and written to disk without a save call, so tests that write no files
    // can count on "Connection 1".
    EXPECT_EQ(QStringList{"Connection 1"}, names(settings.profiles()));
    EXPECT_EQ(QStringList{"Connection 1.bcp.xml"}, files());
}

TEST_F(BroadcastSettingsTest, ProfilesAreReadFromTheFolderInNameOrder) {
    // Names that differ only in case are separate profiles, which needs a file system that tells
    // case apart. Capitals sort first: "Beta", then "alpha", then "beta".
    writeProfile("beta");
    writeProfile("Beta");
    writeProfile("alpha");
    // The content is a valid profile, so only the missing ".bcp.xml" ending can keep this file out
    // of the list.
    QFile::copy(folder() + "/alpha.bcp.xml", folder() + "/not-a-profile.xml");
    BroadcastSettings settings(m_pConfig);
    EXPECT_EQ((QStringList{"Beta", "alpha", "beta"}), names(settings.profiles()));
}

TEST_F(BroadcastSettingsTest, RenameMovesTheFileAndThePassword) {
    writeProfile("old");
    BroadcastSettings settings(m_pConfig);
    BroadcastProfilePtr profile = settings.getProfileByName("old");
    ASSERT_TRUE(profile);
    // Neither value is saved explicitly. Finding both after loading the new file shows that the
    // rename stores the current values.
    profile->setPassword("secret");
    profile->setHost("host.example.net");
    QSignalSpy renamedSpy(&settings, &BroadcastSettings::profileRenamed);

    // The rename is asked of the profile, not of the settings, which learn of it through the
    // profile's name change signal.
    profile->setProfileName("new");

    ASSERT_EQ(1, renamedSpy.count());
    EXPECT_EQ(QString("old"), renamedSpy.at(0).at(0).toString());
    EXPECT_FALSE(settings.getProfileByName("old"));
    EXPECT_EQ(profile, settings.getProfileByName("new"));
    EXPECT_EQ(QStringList{"new.bcp.xml"}, files());
    BroadcastProfilePtr loaded = BroadcastProfile::loadFromFile(folder() + "/new.bcp.xml");
    EXPECT_EQ(QString("host.example.net"), loaded->getHost());
    EXPECT_EQ(QString("secret"), loaded->getPassword());
    EXPECT_FALSE(m_pStore->entries().contains("old"));
}

// The old file may go only once the new one is written, or a failed write would lose the profile.
// The directory occupies the exact path of the new file, so the write fails whatever rights the
// user has.
TEST_F(BroadcastSettingsTest, RenameThatCannotWriteKeepsTheOldFile) {
    writeProfile("old");
    BroadcastSettings settings(m_pConfig);
    // A folder where the new file would go.
    ASSERT_TRUE(QDir().mkpath(folder() + "/new.bcp.xml"));
    settings.getProfileByName("old")->setProfileName("new");
    EXPECT_TRUE(QFile::exists(folder() + "/old.bcp.xml"));
}

TEST_F(BroadcastSettingsTest, RenameRefusesInvalidAndTakenNames) {
    writeProfile("one");
    writeProfile("two");
    BroadcastSettings settings(m_pConfig);
    BroadcastProfilePtr one = settings.getProfileByName("one");
    QSignalSpy renamedSpy(&settings, &BroadcastSettings::profileRenamed);
    // A taken name, one with a slash, one leading out of the folder, an empty one and one of
    // blanks only. Each refusal leaves "one" in place, so the next round starts from the same
    // state.
    for (const QString& name : {QString("two"), QString("a/b"), QString("../x"), QString(""),
                 QString("  ")}) {
        SCOPED_TRACE(name.toStdString());
        one->setProfileName(name);
        EXPECT_EQ(QString("one"), one->getProfileName());
    }
    EXPECT_EQ(0, renamedSpy.count());
    EXPECT_EQ((QStringList{"one.bcp.xml", "two.bcp.xml"}), files());
    EXPECT_EQ(one, settings.getProfileByName("one"));
}

TEST_F(BroadcastSettingsTest, RenameOfAProfileNotInTheSetChangesNothing) {
    BroadcastSettings settings(m_pConfig);
    const QStringList before = files();
    BroadcastProfile stranger("stranger");
    // Connected by hand, so that the slot receives a name change from a profile that the settings
    // do not hold.
    QObject::connect(&stranger, SIGNAL(profileNameChanged(QString, QString)),
            &settings, SLOT(onProfileNameChanged(QString, QString)));
    stranger.setProfileName("other");
    EXPECT_EQ(before, files());
    EXPECT_FALSE(settings.getProfileByName("other"));
}

TEST_F(BroadcastSettingsTest, AddRefusesInvalidAndTakenNames) {
    BroadcastSettings settings(m_pConfig);
    QSignalSpy addedSpy(&settings, &BroadcastSettings::profileAdded);
    EXPECT_FALSE(settings.addProfile(BroadcastProfilePtr()));
    // Taken already, because the empty folder was given a profile of this name.
    EXPECT_FALSE(settings.addProfile(std::make_shared<BroadcastProfile>("Connection 1")));
    EXPECT_FALSE(settings.addProfile(std::make_shared<BroadcastProfile>("../up")));
    EXPECT_FALSE(settings.addProfile(std::make_shared<BroadcastProfile>("")));
    EXPECT_EQ(0, addedSpy.count());
    EXPECT_TRUE(settings.addProfile(std::make_shared<BroadcastProfile>("Connection 2")));
    EXPECT_EQ(1, addedSpy.count());
    EXPECT_EQ((QStringList{"Connection 1.bcp.xml", "Connection 2.bcp.xml"}), files());
}

TEST_F(BroadcastSettingsTest, DeleteRemovesFileAndPassword) {
    BroadcastSettings settings(m_pConfig);
    BroadcastProfilePtr profile = settings.getProfileByName("Connection 1");
    profile->setPassword("pw");
    settings.saveAll();
    // Without this check, the empty store at the end could also mean that the password had never
    // been stored.
    ASSERT_TRUE(m_pStore->entries().contains("Connection 1"));
    QSignalSpy removedSpy(&settings, &BroadcastSettings::profileRemoved);
    settings.deleteProfile(profile);
    EXPECT_EQ(1, removedSpy.count());
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(m_pStore->entries().isEmpty());
    // Deleting the last profile leaves the set empty; the first connection is not created again at
    // this point.
    EXPECT_TRUE(settings.profiles().isEmpty());
}

TEST_F(BroadcastSettingsTest, ApplyEditsDeletesRenamesUpdatesAndAdds) {
    writeProfile("A");
    writeProfile("B");
    writeProfile("gone");
    BroadcastSettings settings(m_pConfig);
    BroadcastProfilePtr a = settings.getProfileByName("A");
    BroadcastProfilePtr b = settings.getProfileByName("B");
    a->setHost("a.example.net");
    b->setHost("b.example.net");

    // A and B swap their names; a new profile comes; "gone" goes.
    auto editedA = std::make_shared<BroadcastProfile>("B");
    // Copies the values but leaves the name "B" that editedA was constructed with; the swap
    // depends on that.
    a->copyValuesTo(editedA);
    editedA->setPort(1111);
    auto editedB = std::make_shared<BroadcastProfile>("A");
    b->copyValuesTo(editedB);
    auto added = std::make_shared<BroadcastProfile>("C");
    added->setHost("c.example.net");

    QSignalSpy changedSpy(&settings, &BroadcastSettings::profilesChanged);
    QSignalSpy removedSpy(&settings, &BroadcastSettings::profileRemoved);
    // Each pair holds the edited values and the profile they belong to, with null marking a new
    // one. "gone" is in no pair and is therefore deleted. The swap cannot be done as two plain
    // renames, since each target name is still taken by the other profile.
    settings.applyEdits({{editedA, a}, {editedB, b}, {added, nullptr}});

    EXPECT_EQ(1, changedSpy.count());
    EXPECT_EQ(1, removedSpy.count());
    EXPECT_EQ((QStringList{"A", "B", "C"}), names(settings.profiles()));
    // The profile object stays the same under its new name, so pointers held elsewhere remain
    // usable.
    EXPECT_EQ(a, settings.getProfileByName("B"));
    EXPECT_EQ(b, settings.getProfileByName("A"));
    EXPECT_EQ(1111, a->getPort());
    EXPECT_EQ((QStringList{"A.bcp.xml", "B.bcp.xml", "C.bcp.xml"}), files());
    // a began as "A" and ended as "B", so its host must now be in B.bcp.xml.
    EXPECT_EQ(QString("a.example.net"),
            BroadcastProfile::loadFromFile(folder() + "/B.bcp.xml")->getHost());
    EXPECT_EQ(QString("b.example.net"),
            BroadcastProfile::loadFromFile(folder() + "/A.bcp.xml")->getHost());
    EXPECT_EQ(QString("c.example.net"),
            BroadcastProfile::loadFromFile(folder() + "/C.bcp.xml")->getHost());
}

class BroadcastSettingsModelTest : public testing::Test {
  protected:
    void SetUp() override {
        m_pStore = FakeCredentialStore::install();
        // Added out of order on purpose: m_profiles[0] is "b" in row 1, m_profiles[1] is "a" in
        // row 0 and m_profiles[2] is "c" in row 2.
        for (const char* name : {"b", "a", "c"}) {
            auto profile = std::make_shared<BroadcastProfile>(name);
            ASSERT_TRUE(m_model.addProfileToModel(profile));
            m_profiles << profile;
        }
    }
    void TearDown() override {
        FakeCredentialStore::uninstall();
    }
    QString cell(int row, int column) const {
        return m_model.data(m_model.index(row, column)).toString();
    }

    std::shared_ptr<FakeCredentialStore> m_pStore;
    BroadcastSettingsModel m_model;
    QList<BroadcastProfilePtr> m_profiles;
};

TEST_F(BroadcastSettingsModelTest, RowsInNameOrder) {
    EXPECT_FALSE(m_model.addProfileToModel(BroadcastProfilePtr()));
    ASSERT_EQ(3, m_model.rowCount());
    EXPECT_EQ(3, m_model.columnCount());
    EXPECT_EQ(QString("a"), cell(0, 1));
    EXPECT_EQ(QString("c"), cell(2, 1));
    EXPECT_EQ(QString("Disconnected"), cell(0, 2));
    EXPECT_EQ(QString("Enabled"), m_model.headerData(0, Qt::Horizontal).toString());
    EXPECT_EQ(QString("Name"), m_model.headerData(1, Qt::Horizontal).toString());
    EXPECT_EQ(QString("Status"), m_model.headerData(2, Qt::Horizontal).toString());
}

TEST_F(BroadcastSettingsModelTest, StatusTexts) {
    const QStringList expected{"Disconnected", "Connecting...", "Connected", "Failed",
            "Unknown", "Unknown"};
    // 4 and -1 lie just outside the known range of 0 to 3 on either side.
    const int statuses[] = {0, 1, 2, 3, 4, -1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(expected[i], BroadcastSettingsModel::connectionStatusString(statuses[i]));
    }
}

TEST_F(BroadcastSettingsModelTest, DeletingAnUnknownProfileAnnouncesNothing) {
    QSignalSpy removeSpy(&m_model, &QAbstractItemModel::rowsAboutToBeRemoved);
    m_model.deleteProfileFromModel(std::make_shared<BroadcastProfile>("stranger"));
    m_model.deleteProfileFromModel(BroadcastProfilePtr());
    EXPECT_EQ(0, removeSpy.count());
    EXPECT_EQ(3, m_model.rowCount());

    m_model.deleteProfileFromModel(m_profiles[0]);
    ASSERT_EQ(1, removeSpy.count());
    // Argument 1 of the signal is the first removed row; "b" was in row 1.
    EXPECT_EQ(1, removeSpy.at(0).at(1).toInt());
    EXPECT_EQ(2, m_model.rowCount());
    // A removed profile no longer reaches the model.
    QSignalSpy dataSpy(&m_model, &QAbstractItemModel::dataChanged);
    m_profiles[0]->relayConnectionStatus(2);
    EXPECT_EQ(0, dataSpy.count());
}

TEST_F(BroadcastSettingsModelTest, StatusChangeRefreshesTheStatusColumn) {
    QSignalSpy dataSpy(&m_model, &QAbstractItemModel::dataChanged);
    // Only "a" changes, yet the announced range spans rows 0 to 2 of the status column.
    m_profiles[1]->relayConnectionStatus(2);
    ASSERT_EQ(1, dataSpy.count());
    EXPECT_EQ(m_model.index(0, 2), dataSpy.at(0).at(0).toModelIndex());
    EXPECT_EQ(m_model.index(2, 2), dataSpy.at(0).at(1).toModelIndex());
    EXPECT_EQ(QString("Connected"), cell(0, 2));
}

TEST_F(BroadcastSettingsModelTest, RenameRefreshesTheNameColumnAndKeepsSelection) {
    QPersistentModelIndex selected(m_model.index(0, 1));  // "a"
    QSignalSpy dataSpy(&m_model, &QAbstractItemModel::dataChanged);
    // The order a, b, c becomes b, c, z, so every row shows another name and the persistent index
    // has to move from row 0 to row 2.
    m_profiles[1]->setProfileName("z");
    ASSERT_EQ(1, dataSpy.count());
    EXPECT_EQ(m_model.index(0, 1), dataSpy.at(0).at(0).toModelIndex());
    EXPECT_EQ(m_model.index(2, 1), dataSpy.at(0).at(1).toModelIndex());
    EXPECT_FALSE(m_model.getProfileByName("a"));
    EXPECT_EQ(m_profiles[1], m_model.getProfileByName("z"));
    EXPECT_EQ(2, selected.row());
    EXPECT_EQ(QString("z"), cell(2, 1));
}

TEST_F(BroadcastSettingsModelTest, EnabledColumnIsCheckable) {
    const QModelIndex index = m_model.index(0, 0);
    EXPECT_TRUE(m_model.flags(index) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(Qt::Unchecked, m_model.data(index, Qt::CheckStateRole).toInt());
    EXPECT_TRUE(m_model.setData(index, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(m_profiles[1]->getEnabled());
    // The name cannot be edited through the model.
    EXPECT_FALSE(m_model.setData(m_model.index(0, 1), "x", Qt::EditRole));
}

} // namespace
