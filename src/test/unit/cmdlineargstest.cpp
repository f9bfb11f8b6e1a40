/*
 * Checks how parse() turns a list of arguments into the flags, paths and music files that the
 * getters return. The first element is the program name, so the tests put one in front of the real
 * arguments. Without a second argument parse() passes over unknown options, while with
 * UnknownOptions::Reject it returns false and getParseError() gives the reason. Repeated calls on
 * one object matter too: a successful parse replaces the earlier result, and a failed one leaves
 * it in place.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "util/cmdlineargs.h"

namespace {

TEST(CommandLineArgsTest, SettingsPathEndsWithSlash) {
    const CommandLineArgs args;
    // The default path ends with a slash as well, so getSettingsPathSet() is what tells a given
    // path from the default.
    EXPECT_FALSE(args.getSettingsPathSet());
    EXPECT_TRUE(args.getSettingsPath().endsWith(QChar('/')));
    EXPECT_EQ(1, args.getLogLevel());
}

TEST(CommandLineArgsTest, ParsesFlagsPathsAndFiles) {
    CommandLineArgs args;
    // The unknown option does not take the argument after it as a value: a.mp3 follows it directly
    // and still comes first in the file list.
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
    // The settings path gets a slash when it lacks one, but the resource path below stays as
    // typed.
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
    // The default of this flag is false, so setting it first lets the loop tell kept values from
    // reset ones.
    ASSERT_TRUE(args.parse({QStringLiteral("tarvo"), QStringLiteral("--developer")}));
    // These lists lack a value, give a word for a number, or fail after a valid flag. In the last
    // one --safeMode comes before the error and still has no effect, so the flags of a failed
    // parse are not taken over.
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

TEST(CommandLineArgsTest, DashedAndCamelCaseSpellingsSetTheSameField) {
    struct Case {
        QStringList options;
        // A plain function pointer is enough because the lambdas below capture nothing; one with a
        // capture would not convert.
        QString (*read)(const CommandLineArgs&);
    };
    const Case cases[] = {
            {{QStringLiteral("--settings-path"), QStringLiteral("--settingsPath")},
                    [](const CommandLineArgs& a) { return a.getSettingsPath(); }},
            {{QStringLiteral("--resource-path"), QStringLiteral("--resourcePath")},
                    [](const CommandLineArgs& a) { return a.getResourcePath(); }},
            {{QStringLiteral("--plugin-path"), QStringLiteral("--pluginPath")},
                    [](const CommandLineArgs& a) { return a.getPluginPath(); }},
            {{QStringLiteral("--timeline-path"), QStringLiteral("--timelinePath")},
                    [](const CommandLineArgs& a) { return a.getTimelinePath(); }},
            {{QStringLiteral("--locale")},
                    [](const CommandLineArgs& a) { return a.getLocale(); }},
    };
    for (const Case& c : cases) {
        for (const QString& option : c.options) {
            SCOPED_TRACE(option.toStdString());
            CommandLineArgs args;
            // Reject makes an unknown spelling fail here instead of being skipped. The value
            // already ends with a slash, so one expectation fits the settings path and the fields
            // that get no slash. The file after it shows that the option takes exactly one value.
            ASSERT_TRUE(args.parse({QStringLiteral("tarvo"), option, QStringLiteral("/x/y/"),
                                           QStringLiteral("song.ogg")},
                    CommandLineArgs::UnknownOptions::Reject));
            EXPECT_EQ(QStringLiteral("/x/y/"), c.read(args));
            EXPECT_EQ(QStringList{QStringLiteral("song.ogg")}, args.getMusicFiles());
        }
    }
    CommandLineArgs args;
    // Asking for help or the version is no error and does not end parsing: both are plain flags.
    ASSERT_TRUE(args.parse({QStringLiteral("tarvo"), QStringLiteral("--safe-mode"),
            QStringLiteral("--developer"), QStringLiteral("--help"), QStringLiteral("--version")}));
    EXPECT_TRUE(args.getSafeMode());
    EXPECT_TRUE(args.getDeveloper());
    EXPECT_TRUE(args.getHelp());
    EXPECT_TRUE(args.getVersion());
}

TEST(CommandLineArgsTest, TheProgramRefusesWhatItDoesNotKnowAndSaysWhy) {
    struct Case {
        QStringList arguments;
        const char* error;
    };
    const Case cases[] = {
            {{QStringLiteral("--bogus")}, "Unknown option --bogus"},
            {{QStringLiteral("a.mp3"), QStringLiteral("--settings-path")},
                    "The option --settings-path needs a value (DIR)"},
            {{QStringLiteral("--log-level"), QStringLiteral("loud")}, "Invalid log level loud"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        CommandLineArgs args;
        EXPECT_FALSE(args.parse(QStringList{QStringLiteral("tarvo")} + c.arguments,
                CommandLineArgs::UnknownOptions::Reject));
        EXPECT_EQ(QString::fromLatin1(c.error), args.getParseError());
        // In the second case a.mp3 comes before the failing option, and still no partial file list
        // is left.
        EXPECT_TRUE(args.getMusicFiles().isEmpty());
    }
    // After "--" every argument is a file, one that looks like an option too.
    CommandLineArgs args;
    // The "--" itself is not a file and does not appear in the list.
    ASSERT_TRUE(args.parse({QStringLiteral("tarvo"), QStringLiteral("--"),
                                   QStringLiteral("--bogus"), QStringLiteral("-b.wav")},
            CommandLineArgs::UnknownOptions::Reject));
    EXPECT_EQ((QStringList{QStringLiteral("--bogus"), QStringLiteral("-b.wav")}),
            args.getMusicFiles());
    EXPECT_TRUE(args.getParseError().isEmpty());
    // The help lists the dashed spellings only.
    const QString help = CommandLineArgs::helpText(QStringLiteral("tarvo"));
    EXPECT_TRUE(help.contains(QStringLiteral("--settings-path DIR")));
    EXPECT_FALSE(help.contains(QStringLiteral("--settingsPath")));
}

} // namespace
