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

// The settings file holds keys and passwords: it and its folder are for
// their owner only, also where an older file was readable by others.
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
    ASSERT_TRUE(QFile::setPermissions(folder,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                    QFileDevice::ReadOther | QFileDevice::ExeOther));
    {
        UserSettings settings(settingsFile);
        ASSERT_TRUE(settings.save());
        EXPECT_EQ(QStringLiteral("secret"),
                settings.getValueString(ConfigKey("[TagFetcher]", "AcoustIdClientKey")));
    }
    EXPECT_EQ(QFileDevice::Permissions(), QFileInfo(settingsFile).permissions() & kGroupOrOther);
    EXPECT_EQ(QFileDevice::Permissions(), QFileInfo(folder).permissions() & kGroupOrOther);
}

} // namespace
