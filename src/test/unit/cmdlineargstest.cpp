#include <gtest/gtest.h>

#include <QStringList>

#include "util/cmdlineargs.h"

namespace {

TEST(CommandLineArgsTest, SettingsPathEndsWithSlash) {
    const CommandLineArgs args;
    EXPECT_FALSE(args.getSettingsPathSet());
    EXPECT_TRUE(args.getSettingsPath().endsWith(QChar('/')));
    EXPECT_EQ(1, args.getLogLevel());
}

TEST(CommandLineArgsTest, ParsesFlagsPathsAndFiles) {
    CommandLineArgs args;
    ASSERT_TRUE(args.parse({QStringLiteral("/usr/bin/tarvo"),
            QStringLiteral("--developer"),
            QStringLiteral("--safeMode"),
            QStringLiteral("--controllerDebug"),
            QStringLiteral("--log-level"),
            QStringLiteral("3"),
            QStringLiteral("--settingsPath"),
            QStringLiteral("/tmp/settings"),
            QStringLiteral("--resourcePath"),
            QStringLiteral("/tmp/res"),
            QStringLiteral("--unknownOption"),
            QStringLiteral("a.mp3"),
            QStringLiteral("b.flac")}));
    EXPECT_TRUE(args.getDeveloper());
    EXPECT_TRUE(args.getSafeMode());
    EXPECT_TRUE(args.getControllerDebug());
    EXPECT_EQ(3, args.getLogLevel());
    EXPECT_EQ(QStringLiteral("/tmp/settings/"), args.getSettingsPath());
    EXPECT_TRUE(args.getSettingsPathSet());
    EXPECT_EQ(QStringLiteral("/tmp/res"), args.getResourcePath());
    EXPECT_EQ((QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.flac")}),
            args.getMusicFiles());

    // A new parse starts from the defaults again.
    ASSERT_TRUE(args.parse({QStringLiteral("tarvo")}));
    EXPECT_FALSE(args.getDeveloper());
    EXPECT_TRUE(args.getMusicFiles().isEmpty());
}

TEST(CommandLineArgsTest, MalformedOptionsKeepEverything) {
    CommandLineArgs args;
    ASSERT_TRUE(args.parse({QStringLiteral("tarvo"), QStringLiteral("--developer")}));
    for (const QStringList& arguments : {
                 QStringList{QStringLiteral("tarvo"), QStringLiteral("--log-level")},
                 QStringList{QStringLiteral("tarvo"), QStringLiteral("--log-level"), QStringLiteral("x")},
                 QStringList{QStringLiteral("tarvo"), QStringLiteral("--safeMode"),
                         QStringLiteral("--pluginPath")},
         }) {
        SCOPED_TRACE(qPrintable(arguments.join(' ')));
        EXPECT_FALSE(args.parse(arguments));
        EXPECT_TRUE(args.getDeveloper());
        EXPECT_FALSE(args.getSafeMode());
        EXPECT_TRUE(args.getPluginPath().isEmpty());
    }
}

} // namespace
