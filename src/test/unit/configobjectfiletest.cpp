/*
 * Checks how settings travel between memory and disk, how keys and values turn into text, and
 * where the resource folder is found. Constructing a UserSettings on a path already reads the
 * file, so the file tests change entries, call save(), and compare either the raw bytes or what a
 * second UserSettings reads from the same path. The failure cases use a missing file, a directory
 * in place of the file and a size limit, and look at the return value, the entries in memory and
 * what is left on disk.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <unistd.h>

#include "preferences/buildresourcedir.h"
#include "preferences/configkey.h"
#include "preferences/resourcepath.h"
#include "preferences/usersettings.h"
#include "test/tarvotest.h"
#include "test/unit/filesizelimit.h"
#include "test/unit/messagecapture.h"
#include "util/cmdlineargs.h"

namespace {

// The helpers go through plain QFile in binary mode, so the bytes are judged independently of the
// parser and writer under test.
class ConfigObjectFileTest : public TarvoTest {
  protected:
    // The file is closed when the local QFile goes out of scope, so the content is on disk before
    // the caller opens the returned path. EXPECT is used because a gtest ASSERT cannot leave a
    // function that returns a value.
    QString writeFile(const QString& name, const QByteArray& content) {
        const QString path = testDataDir().filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }
    // A file that cannot be opened gives the same empty array as an empty file, so comparisons
    // should expect non-empty content.
    static QByteArray readFile(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return QByteArray();
        }
        return file.readAll();
    }
};

TEST_F(ConfigObjectFileTest, ParseRules) {
    // An item ends at the first whitespace after it; the value is trimmed outside but keeps its
    // inner spaces. A line is a group only if the closing bracket ends it: "[Inner Space]" opens
    // one, while "[NotAGroup] trailing" is an item of [Group]. "#" starts no comment, and the
    // later of two equal items wins.
    const QString path = writeFile("parse.cfg",
            "orphan 1\n"
            "   \n"
            "[Group]\r\n"
            "  plain   value with  inner  spaces  \n"
            "\titem\ttabbed\n"
            "itemonly\n"
            "# 5\n"
            "dup first\n"
            "dup second\n"
            "[NotAGroup] trailing\n"
            "[Inner Space]\n"
            "x 1\n");
    UserSettings settings(path);

    struct Case {
        const char* group;
        const char* item;
        const char* value;
    };
    for (const Case c : {Case{"[Group]", "plain", "value with  inner  spaces"},
                 Case{"[Group]", "item", "tabbed"},
                 Case{"[Group]", "itemonly", ""},
                 Case{"[Group]", "#", "5"},
                 Case{"[Group]", "dup", "second"},
                 Case{"[Group]", "[NotAGroup]", "trailing"},
                 Case{"[Inner Space]", "x", "1"}}) {
        SCOPED_TRACE(c.item);
        const ConfigKey key(c.group, c.item);
        EXPECT_TRUE(settings.exists(key));
        const QString value = settings.getValueString(key);
        // Qt compares null and empty strings as equal, so "itemonly" needs this separate check
        // that its value is empty but not null.
        EXPECT_FALSE(value.isNull());
        EXPECT_QSTRING_EQ(c.value, value);
    }
    // Nothing before the first group line is read, under any group.
    EXPECT_FALSE(settings.exists(ConfigKey("", "orphan")));
    EXPECT_FALSE(settings.exists(ConfigKey("[Group]", "orphan")));
}

TEST_F(ConfigObjectFileTest, UnreadableFileKeepsStoreAndReturnsFalse) {
    UserSettings settings(testDataDir().filePath("missing.cfg"));
    EXPECT_FALSE(settings.exists(ConfigKey("[A]", "a")));
    settings.setValue(ConfigKey("[A]", "a"), 1);
    // The entry was set after construction, so a failing parse() that cleared the store first
    // would lose it.
    EXPECT_FALSE(settings.parse());
    EXPECT_EQ(1, settings.getValue(ConfigKey("[A]", "a"), 0));

    // Braces are needed here: with parentheses the line would declare a function.
    UserSettings unnamed{QString()};
    EXPECT_FALSE(unnamed.parse());
    EXPECT_TRUE(unnamed.getSettingsPath().isNull());
    EXPECT_FALSE(unnamed.save());
}

TEST_F(ConfigObjectFileTest, SaveWritesGroupsInKeyOrder) {
    const QString path = testDataDir().filePath("order.cfg");
    UserSettings settings(path);
    // Entries go in out of order. The output sorts by code unit, so "[B]" comes before "[a]" and
    // "[a]" before "[b]", and item "B" before "a". Each group is preceded by an empty line.
    settings.setValue(ConfigKey("[b]", "x"), 1);
    settings.setValue(ConfigKey("[a]", "a"), QString("lower"));
    settings.setValue(ConfigKey("[a]", "B"), QString("upper"));
    settings.setValue(ConfigKey("[B]", "y"), 0.1234567);
    ASSERT_TRUE(settings.save());
    EXPECT_EQ(QByteArray("\n[B]\ny 0.123457\n"
                         "\n[a]\nB upper\na lower\n"
                         "\n[b]\nx 1\n"),
            readFile(path));
}

TEST_F(ConfigObjectFileTest, SaveRoundTripsNullAndEmptyAsEmpty) {
    const QString path = testDataDir().filePath("null.cfg");
    UserSettings settings(path);
    const ConfigKey nullKey("[T]", "null");
    const ConfigKey emptyKey("[T]", "empty");
    settings.set(nullKey, ConfigValue());
    settings.set(emptyKey, ConfigValue(QString("")));
    EXPECT_TRUE(settings.exists(nullKey));
    // The entry exists, yet a null value reads as the caller's default, for numbers and texts
    // alike.
    EXPECT_EQ(7, settings.getValue(nullKey, 7));
    EXPECT_QSTRING_EQ("d", settings.getValue(nullKey, QString("d")));
    ASSERT_TRUE(settings.save());

    // The text format has no way to mark null, so after reloading both entries are empty and
    // non-null.
    UserSettings reloaded(path);
    for (const ConfigKey& key : {nullKey, emptyKey}) {
        SCOPED_TRACE(qPrintable(key.item));
        EXPECT_TRUE(reloaded.exists(key));
        EXPECT_FALSE(reloaded.getValueString(key).isNull());
        EXPECT_TRUE(reloaded.getValueString(key).isEmpty());
    }
}

TEST_F(ConfigObjectFileTest, SaveCreatesMissingDirectories) {
    const QString path = testDataDir().filePath("a/b/c/settings.cfg");
    UserSettings settings(path);
    settings.setValue(ConfigKey("[X]", "y"), 2);
    ASSERT_TRUE(settings.save());
    // A second object has only the file to read from, which shows that the value got to disk and
    // not just into memory.
    UserSettings reloaded(path);
    EXPECT_EQ(2, reloaded.getValue(ConfigKey("[X]", "y"), 0));
    // The settings path is the folder that holds the file, not the file itself.
    EXPECT_QSTRING_EQ(testDataDir().filePath("a/b/c"), reloaded.getSettingsPath());
}

TEST_F(ConfigObjectFileTest, SaveReplacesTheFileInsteadOfTruncatingIt) {
    const QString path = writeFile("replace.cfg", "\n[Old]\nkey old\n");
    // A hard link keeps the old file's contents visible: writing in place
    // would change what it shows, replacing the file leaves it alone.
    const QString oldName = testDataDir().filePath("replace-old.cfg");
    // Both names now refer to the same file data. Only a new file moved over the first name can
    // separate them.
    ASSERT_EQ(0, ::link(QFile::encodeName(path).constData(),
                         QFile::encodeName(oldName).constData()));

    // Construction reads the [Old] entry, which is why the saved file holds both groups.
    UserSettings settings(path);
    settings.setValue(ConfigKey("[New]", "key"), QString("new"));
    ASSERT_TRUE(settings.save());

    EXPECT_EQ(QByteArray("\n[New]\nkey new\n\n[Old]\nkey old\n"), readFile(path));
    EXPECT_EQ(QByteArray("\n[Old]\nkey old\n"), readFile(oldName));
}

TEST_F(ConfigObjectFileTest, AWriteThatFailsMidwayLeavesTheOldFile) {
    const QByteArray old = "\n[Old]\nkey old\n";
    const QString path = writeFile("full.cfg", old);
    UserSettings settings(path);
    // The full output would be 127 bytes: 15 for the old group and 112 for the new one. That is
    // above the limit of 64, so the write begins but cannot finish.
    settings.setValue(ConfigKey("[New]", "key"), QString(100, QChar('x')));
    {
        FileSizeLimit limit(64);
        // Without an active limit save() would succeed and the test would say nothing about failed
        // writes.
        ASSERT_TRUE(limit.isActive());
        EXPECT_FALSE(settings.save());
    }
    EXPECT_EQ(old, readFile(path));
}

TEST_F(ConfigObjectFileTest, UnwritableFileIsReportedAndChangesNothing) {
    // A directory in place of the file cannot be opened for writing.
    const QString path = testDataDir().filePath("isadir.cfg");
    ASSERT_TRUE(QDir().mkpath(path));
    UserSettings settings(path);
    settings.setValue(ConfigKey("[X]", "y"), 3);
    EXPECT_FALSE(settings.save());
    // A failed save() leaves the entry in memory, so a later attempt can still write it.
    EXPECT_EQ(3, settings.getValue(ConfigKey("[X]", "y"), 0));
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST_F(ConfigObjectFileTest, FailuresAndPathsAreBareDebugLines) {
    const QString missing = testDataDir().filePath("missing.cfg");
    const QString directory = testDataDir().filePath("isadir.cfg");
    ASSERT_TRUE(QDir().mkpath(directory));
    {
        // Closed debug gate (the start level): nothing is written.
        MessageCapture log;
        UserSettings unread(missing);
        UserSettings unwritable(directory);
        EXPECT_FALSE(unwritable.save());
        EXPECT_TRUE(log.messages().isEmpty()) << qPrintable(log.messages().join('\n'));
    }
    const LogLevelScope debugLevel(3);
    // The capture has to exist before the settings objects, because their constructors already
    // log.
    MessageCapture log;
    UserSettings unread(missing);
    UserSettings unwritable(directory);
    EXPECT_FALSE(unwritable.save());
    // The bare texts, without a logger name in front.
    EXPECT_EQ(2, log.countStartingWith("Loading resources from "));
    // Each constructor tries to load its path, and the missing file and the directory both fail to
    // read, hence two of each message. The single save() adds the one write failure.
    EXPECT_EQ(2, log.countStartingWith("ConfigObject: Could not read "));
    EXPECT_EQ(1, log.countStartingWith("Could not write file "));
}

TEST(ConfigKeyTest, ParseCommaSeparated) {
    struct Case {
        const char* text;
        const char* group;
        const char* item;
    };
    // The split is at the first comma, so "a,b,c" gives item "b,c". Text without a comma becomes
    // both group and item, and a leading comma gives an empty group.
    for (const Case c : {Case{"[Master],volume", "[Master]", "volume"},
                 Case{"a,b,c", "a", "b,c"},
                 Case{"abc", "abc", "abc"},
                 Case{",x", "", "x"}}) {
        SCOPED_TRACE(c.text);
        const ConfigKey key = ConfigKey::parseCommaSeparated(c.text);
        EXPECT_QSTRING_EQ(c.group, key.group);
        EXPECT_QSTRING_EQ(c.item, key.item);
    }
}

TEST(ConfigKeyTest, OrderIsByGroupThenItemInCodeUnits) {
    // The group decides first: "z" against "a" does not matter once "[A]" sorts before "[B]".
    EXPECT_TRUE(ConfigKey("[A]", "z") < ConfigKey("[B]", "a"));
    EXPECT_TRUE(ConfigKey("[a]", "B") < ConfigKey("[a]", "a"));
    // A key must not be less than itself, as ordered containers require a strict order.
    EXPECT_FALSE(ConfigKey("[a]", "a") < ConfigKey("[a]", "a"));
    EXPECT_TRUE(ConfigKey().isEmpty());
    EXPECT_TRUE(ConfigKey("", "").isEmpty());
    EXPECT_FALSE(ConfigKey("", "").isNull());
    QString debugForm;
    // The temporary QDebug writes into the string and is gone at the end of the statement. Its
    // automatic spacing can leave a blank at the end, hence trimmed() below.
    QDebug(&debugForm) << ConfigKey("[Master]", "volume");
    EXPECT_QSTRING_EQ("[Master],volume", debugForm.trimmed());
    // Equal keys hash equally, also when built from different strings.
    EXPECT_EQ(qHash(ConfigKey("[G]", "i")), qHash(ConfigKey(QString("[G]"), QString("i"))));
}

TEST(ConfigValueTest, NumbersAsText) {
    // Doubles keep six significant digits, and from a million on they switch to the exponent form,
    // so storing a double as text can lose precision.
    EXPECT_QSTRING_EQ("0.333333", ConfigValue(1.0 / 3.0).value);
    EXPECT_QSTRING_EQ("0.123457", ConfigValue(0.1234567).value);
    EXPECT_QSTRING_EQ("1e+06", ConfigValue(1000000.0).value);
    EXPECT_QSTRING_EQ("-42", ConfigValue(-42).value);
    EXPECT_TRUE(ConfigValue().value.isNull());
}

// The folder the build names comes first while it is a directory,
// wherever the program is; without one (or when it is gone) res/ beside
// the program, then beside a "_build" folder, then the program's folder.
TEST(ConfigObjectResourcePathTest, FindsTheBuildsResOrResBesideProgramOrBuildDirectory) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QDir dir(root.path());
    ASSERT_TRUE(dir.mkpath("withres/res"));
    ASSERT_TRUE(dir.mkpath("repo/res"));
    ASSERT_TRUE(dir.mkpath("repo/_x_build"));
    ASSERT_TRUE(dir.mkpath("repo/plain"));
    ASSERT_TRUE(dir.mkpath("nores/_y_build"));
    ASSERT_TRUE(dir.mkpath("source/res"));
    ASSERT_TRUE(dir.mkpath("_asan"));
    // A file named "res" is not a resource directory.
    ASSERT_TRUE(dir.mkpath("fileres/_z_build"));
    for (const char* file : {"fileres/res", "fileres/_z_build/res", "plainfile"}) {
        QFile resFile(dir.filePath(file));
        ASSERT_TRUE(resFile.open(QIODevice::WriteOnly));
    }

    struct Case {
        const char* programDir;
        const char* buildResources; // "" for none
        const char* expected;
    };
    // "repo/_x_build" and "repo/plain" both sit beside repo/res, but only the "_build" name makes
    // the search look there. In "fileres" both candidates are plain files, so the program's folder
    // is returned. A build folder that is gone or is a file counts as none.
    for (const Case c : {Case{"withres", "", "withres/res"},
                 Case{"repo/_x_build", "", "repo/res"},
                 Case{"repo/plain", "", "repo/plain"},
                 Case{"nores/_y_build", "", "nores/_y_build"},
                 Case{"fileres/_z_build", "", "fileres/_z_build"},
                 Case{"_asan", "source/res", "source/res"},
                 Case{"withres", "source/res", "source/res"},
                 Case{"_asan", "gone/res", "_asan"},
                 Case{"withres", "gone/res", "withres/res"},
                 Case{"withres", "plainfile", "withres/res"},
                 Case{"", "source/res", "source/res"}}) {
        SCOPED_TRACE(std::string(c.programDir) + " " + c.buildResources);
        // An empty name must become a null string, since dir.filePath("") would give the root
        // folder instead of no folder.
        const QString programDir = *c.programDir ? dir.filePath(c.programDir) : QString();
        const QString buildResources =
                *c.buildResources ? dir.filePath(c.buildResources) : QString();
        EXPECT_QSTRING_EQ(dir.absoluteFilePath(c.expected),
                findResourceDirectory(programDir, buildResources));
    }
    // With neither a program folder nor an existing build folder there is nothing to fall back on,
    // and the result is empty.
    EXPECT_TRUE(findResourceDirectory(QString()).isEmpty());
    EXPECT_TRUE(findResourceDirectory(QString(), dir.filePath("gone/res")).isEmpty());
}

// The programs of every build folder find the source tree's resources.
TEST(ConfigObjectResourcePathTest, TheBuildsResourceFolderIsTheSourceTrees) {
    // Only the program name is passed, so no option on the command line takes part in the path
    // computed next.
    CommandLineArgs::instance().parse({QStringLiteral("tarvo")});
    const QString path = computeResourcePath();
    EXPECT_QSTRING_EQ(QDir(QStringLiteral(TARVO_BUILD_RESOURCE_DIR)).absolutePath() + '/', path);
    // The path already ends with a slash, so names are appended directly.
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("skins")).isDir());
}

TEST_F(ConfigObjectFileTest, ResourcePathEndsWithSlash) {
    EXPECT_TRUE(config()->getResourcePath().endsWith('/'));
    // Unlike the resource path, the settings path has no slash at the end; code that joins a file
    // name to it must add one.
    EXPECT_QSTRING_EQ(testDataDir().absolutePath(), config()->getSettingsPath());
}

} // namespace
