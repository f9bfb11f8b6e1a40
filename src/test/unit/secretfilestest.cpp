#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "preferences/usersettings.h"

namespace {

constexpr QFileDevice::Permissions kGroupOrOther = QFileDevice::ReadGroup |
        QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
        QFileDevice::WriteOther | QFileDevice::ExeOther;

// The settings file holds keys and passwords: it is for its owner only,
// also where an older file was readable by others, and so is the folder
// that the save makes. A folder that exists is the user's: its mode stays.
TEST(SecretFilesTest, SettingsAreForTheirOwnerOnly) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(QStringLiteral("settings"));
    const QString settingsFile = QDir(folder).filePath(QStringLiteral("tarvo.cfg"));
    {
        UserSettings settings(settingsFile);
        settings.set(ConfigKey("[TagFetcher]", "AcoustIdClientKey"), ConfigValue("secret"));
        ASSERT_TRUE(settings.save());
    }
    EXPECT_EQ(QFileDevice::Permissions(), QFileInfo(settingsFile).permissions() & kGroupOrOther);
    EXPECT_EQ(QFileDevice::Permissions(), QFileInfo(folder).permissions() & kGroupOrOther);

    ASSERT_TRUE(QFile::setPermissions(settingsFile,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                    QFileDevice::ReadOther));
    const QFileDevice::Permissions usersFolder = QFileDevice::ReadOwner |
            QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
            QFileDevice::WriteUser | QFileDevice::ExeUser | QFileDevice::ReadOther |
            QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(folder, usersFolder));
    {
        UserSettings settings(settingsFile);
        ASSERT_TRUE(settings.save());
        EXPECT_EQ(QStringLiteral("secret"),
                settings.getValueString(ConfigKey("[TagFetcher]", "AcoustIdClientKey")));
    }
    EXPECT_EQ(QFileDevice::Permissions(), QFileInfo(settingsFile).permissions() & kGroupOrOther);
    EXPECT_EQ(usersFolder, QFileInfo(folder).permissions());
}

} // namespace
