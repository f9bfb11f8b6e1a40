#include <gtest/gtest.h>

#include "preferences/usersettings.h"
#include "test/tarvotest.h"

namespace {

class ConfigObjectWriteTest : public TarvoTest {};

// A write happens only where the typed reader with the default would give
// something else; the entry otherwise stays as it was, text and all.
TEST_F(ConfigObjectWriteTest, SetValueIfChangedWritesOnlyWhatReadsOtherwise) {
    const ConfigKey key("[Test]", "item");
    struct Case {
        const char* stored; // null: no entry
        double value;
        double defaultValue;
        bool written;
        const char* after; // null: no entry
    };
    for (const Case c : {Case{nullptr, 4.0, 4.0, false, nullptr},
                 Case{nullptr, 2.5, 4.0, true, "2.5"},
                 Case{"4.0", 4.0, 1.0, false, "4.0"},
                 Case{"4.0", 3.0, 1.0, true, "3"},
                 // Unreadable text reads as the default.
                 Case{"abc", 1.0, 1.0, false, "abc"},
                 Case{"abc", 2.0, 1.0, true, "2"}}) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        config()->remove(key);
        if (c.stored) {
            config()->setValue(key, QString::fromLatin1(c.stored));
        }
        EXPECT_EQ(c.written, config()->setValueIfChanged(key, c.value, c.defaultValue));
        EXPECT_EQ(c.after != nullptr, config()->exists(key));
        if (c.after) {
            EXPECT_QSTRING_EQ(QString::fromLatin1(c.after), config()->getValueString(key));
        }
    }

    // Texts compare as texts; an empty stored text is a value of its own.
    config()->remove(key);
    EXPECT_FALSE(config()->setValueIfChanged(key, QString(), QString()));
    EXPECT_FALSE(config()->exists(key));
    config()->setValue(key, QString(""));
    EXPECT_TRUE(config()->setValueIfChanged(key, QString("x"), QString("x")));
    EXPECT_QSTRING_EQ("x", config()->getValueString(key));
}

} // namespace
