/*
 * Typed values go through the settings store as text: a setter writes an integer or boolean as
 * digits, and a typed getter parses them back or returns the caller's default when it cannot. The
 * tests that share one key rely on it being unset when each of them starts. Two tests also save
 * the store and read it back, so they cover the settings file as well as the values in memory.
 */
#include <gtest/gtest.h>

#include <QString>

#include "preferences/usersettings.h"
#include "test/tarvotest.h"

namespace {

class ConfigObjectTest : public TarvoTest {};

const ConfigKey kKey(QStringLiteral("[Test]"), QStringLiteral("test"));

TEST_F(ConfigObjectTest, SetValue_Overwrite) {
    config()->setValue(kKey, QString("asdf"));
    config()->setValue(kKey, QString("zxcv"));
    EXPECT_QSTRING_EQ("zxcv", config()->getValue<QString>(kKey));
}

TEST_F(ConfigObjectTest, SetValue_QString) {
    config()->setValue(kKey, QString("asdf"));
    EXPECT_QSTRING_EQ("asdf", config()->getValue<QString>(kKey));
}

// A key that was never set reads as a null string, while a key set to empty text reads as empty
// but not null. Only the missing key lets a string default through.
TEST_F(ConfigObjectTest, SetValue_QString_NullVsEmpty) {
    EXPECT_TRUE(config()->getValue<QString>(kKey).isNull());

    config()->setValue(kKey, QString(""));
    const QString withDefault = config()->getValue(kKey, QString("asdf"));
    EXPECT_TRUE(withDefault.isEmpty());
    EXPECT_FALSE(withDefault.isNull());

    // The distinction must survive the file too: an entry without text may not come back as a
    // missing key.
    saveAndReloadSettings();
    const QString reloaded = config()->getValue<QString>(kKey);
    EXPECT_TRUE(reloaded.isEmpty());
    EXPECT_FALSE(reloaded.isNull());
}

TEST_F(ConfigObjectTest, GetValue_QString) {
    EXPECT_QSTRING_EQ("zxcv", config()->getValue(kKey, QString("zxcv")));
    config()->setValue(kKey, QString("asdf"));
    EXPECT_QSTRING_EQ("asdf", config()->getValue(kKey, QString("zxcv")));
}

TEST_F(ConfigObjectTest, SetValue_Integer) {
    config()->setValue(kKey, 5);
    EXPECT_QSTRING_EQ("5", config()->getValue<QString>(kKey));
}

TEST_F(ConfigObjectTest, GetValue_Integer) {
    EXPECT_EQ(5, config()->getValue(kKey, 5));
    struct Case {
        const char* stored;
        int expected;
    };
    // Empty text, non-numeric text and numbers one step outside the 32-bit range (2147483647 + 1
    // and -2147483648 - 1) give the default 5. The stored 4 and -4 differ from it, so they show
    // that parsing took place.
    for (const Case c : {Case{"", 5},
                 Case{"asdf", 5},
                 Case{"2147483648", 5},
                 Case{"-2147483649", 5},
                 Case{"4", 4},
                 Case{"-4", -4}}) {
        SCOPED_TRACE(c.stored);
        config()->setValue(kKey, QString(c.stored));
        EXPECT_EQ(c.expected, config()->getValue(kKey, 5));
    }
}

TEST_F(ConfigObjectTest, SetValue_Bool) {
    config()->setValue(kKey, true);
    EXPECT_QSTRING_EQ("1", config()->getValue<QString>(kKey));
    config()->setValue(kKey, false);
    EXPECT_QSTRING_EQ("0", config()->getValue<QString>(kKey));
}

TEST_F(ConfigObjectTest, GetValue_Bool) {
    EXPECT_TRUE(config()->getValue(kKey, true));
    struct Case {
        const char* stored;
        bool defaultValue;
        bool expected;
    };
    // Where the text is a number, the default is the opposite of the expected result, so a default
    // returned by mistake would fail. The 5 shows that a number other than 1 also counts as true.
    for (const Case c : {Case{"", true, true},
                 Case{"asdf", true, true},
                 Case{"0", true, false},
                 Case{"5", false, true}}) {
        SCOPED_TRACE(c.stored);
        config()->setValue(kKey, QString(c.stored));
        EXPECT_EQ(c.expected, config()->getValue(kKey, c.defaultValue));
    }
}

TEST_F(ConfigObjectTest, Exists) {
    EXPECT_FALSE(config()->exists(kKey));
    config()->setValue(kKey, 5);
    EXPECT_TRUE(config()->exists(kKey));
}

TEST_F(ConfigObjectTest, GetValueString) {
    config()->setValue(ConfigKey("[Test]", "foo"), 5);
    EXPECT_QSTRING_EQ("5", config()->getValueString(ConfigKey("[Test]", "foo")));
    EXPECT_QSTRING_EQ("6", config()->getValue(ConfigKey("[Test]", "bar"), "6"));
}

TEST_F(ConfigObjectTest, Save) {
    for (int i = 0; i < 10; ++i) {
        config()->setValue(ConfigKey(QString("[Test%1]").arg(i), QString("control%1").arg(i)), i);
    }
    config()->save();

    // The new settings object replaces the old one and reads the saved file, so save() has to come
    // first. The stored values are 0 to 9, so the default -1 can only mean a lost entry.
    m_pConfig = UserSettingsPointer::create(testDataDir().filePath("test.cfg"));
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(i,
                config()->getValue(
                        ConfigKey(QString("[Test%1]").arg(i), QString("control%1").arg(i)),
                        -1));
    }
}

} // namespace
