/*
 * Drives WBeatSpinBox from three sides: direct calls to its text conversion and validation, key
 * presses as a user would make them, and changes of the control it is bound to. Typed text stays
 * in the field until Enter or a step turns it into a value, which then goes to the control; a
 * change of the control comes back into the box and its text. The loops reuse one box, so a case
 * that depends on the starting value sets the control first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "control/controlobject.h"
#include "test/tarvotest.h"
#include "util/cmdlineargs.h"
#include "widget/wbeatspinbox.h"

namespace {

const ConfigKey kBeatsKey(QStringLiteral("[Test]"), QStringLiteral("beats"));

// A beat spin box as the skin makes it (5 decimals, 1/32 to 512 beats) on
// the control "[Test]" "beats", in the C locale.
class WBeatSpinBoxTest : public TarvoTest {
  protected:
    WBeatSpinBoxTest()
            : m_control(kBeatsKey) {
        // Set before the box is made, because a box takes its first value from the control.
        m_control.set(1.0);
        m_pBox = makeBox(kBeatsKey);
    }

    static std::unique_ptr<WBeatSpinBox> makeBox(const ConfigKey& key) {
        auto pBox = std::make_unique<WBeatSpinBox>(nullptr, key, 5, 0.03125, 512.0);
        // Fixes the decimal point to "." so that the expected texts do not depend on the machine's
        // language.
        pBox->setLocale(QLocale::c());
        return pBox;
    }

    QString text() const {
        // The spin box keeps its line edit accessor protected, so the edit is looked up as a child
        // object.
        return m_pBox->findChild<QLineEdit*>()->text();
    }

    // Empties the field and types the keys one by one, as a user would; the
    // field's text shows which of them were taken.
    static void type(WBeatSpinBox* pBox, const QString& keys) {
        // Clearing works because an empty text counts as Intermediate; if the validator refused
        // it, the old text would stay in front of the typed keys.
        pBox->findChild<QLineEdit*>()->selectAll();
        QTest::keyClick(pBox, Qt::Key_Backspace);
        QTest::keyClicks(pBox, keys);
    }

    static void typeAndCommit(WBeatSpinBox* pBox, const QString& keys) {
        type(pBox, keys);
        QTest::keyClick(pBox, Qt::Key_Return);
    }

    ControlObject m_control;
    std::unique_ptr<WBeatSpinBox> m_pBox;
};

TEST_F(WBeatSpinBoxTest, ValuesShowAsFractionsOrNumbers) {
    struct Case {
        double value;
        const char* text;
    };
    // Fractions are matched within the box's five decimals, so 0.33333 shows as 1/3. A third after
    // a whole number is not turned into a fraction: 1.33333 shows as 1.3333. Nor are 0.3 and the
    // negative -0.5.
    for (const Case c : {Case{0.5, "1/2"},
                 Case{1.5, "1 1/2"},
                 Case{2.25, "2 1/4"},
                 Case{0.03125, "1/32"},
                 Case{0.96875, "31/32"},
                 Case{3.4375, "3 7/16"},
                 Case{0.33333, "1/3"},
                 Case{0.66667, "2/3"},
                 Case{1.33333, "1.3333"},
                 Case{4.0, "4"},
                 Case{0.3, "0.3"},
                 Case{512.0, "512"},
                 Case{-0.5, "-0.5"}}) {
        SCOPED_TRACE(c.value);
        EXPECT_QSTRING_EQ(c.text, m_pBox->textFromValue(c.value));
    }
}

TEST_F(WBeatSpinBoxTest, ValidatesWhileTyping) {
    struct Case {
        const char* input;
        QValidator::State state;
    };
    // Invalid text is refused as it is typed, while Intermediate text may stay because more keys
    // can complete it: "1 1" can still become "1 1/2". No further key can repair "1 2 3" or
    // "1.5/2".
    for (const Case c : {Case{"", QValidator::Intermediate},
                 Case{"4", QValidator::Acceptable},
                 Case{"0.25", QValidator::Acceptable},
                 Case{"3/4", QValidator::Acceptable},
                 Case{"1 1/2", QValidator::Acceptable},
                 Case{"1/", QValidator::Intermediate},
                 // The locale reads a number with a trailing blank.
                 Case{"1 ", QValidator::Acceptable},
                 Case{"1 1", QValidator::Intermediate},
                 Case{"/2", QValidator::Intermediate},
                 Case{"1 2 3", QValidator::Invalid},
                 Case{"1/2/3", QValidator::Invalid},
                 Case{"a", QValidator::Invalid},
                 Case{"-1", QValidator::Invalid},
                 Case{"1.5 1/2", QValidator::Invalid},
                 Case{"1.5/2", QValidator::Invalid},
                 Case{"1/2.5", QValidator::Invalid},
                 // A zero denominator names no length.
                 Case{"1/0", QValidator::Invalid},
                 Case{"0/0", QValidator::Invalid},
                 Case{"1 1/0", QValidator::Invalid},
                 Case{"3/00", QValidator::Invalid}}) {
        SCOPED_TRACE(c.input);
        // validate() takes text and cursor position by non-const reference, so it needs variables
        // of its own.
        QString input = QString::fromLatin1(c.input);
        int pos = input.size();
        EXPECT_EQ(c.state, m_pBox->validate(input, pos));
    }
}

TEST_F(WBeatSpinBoxTest, TypedFractionsAreCommittedOnEnter) {
    struct Case {
        const char* keys;
        double value;
        const char* text;
    };
    // Entries are rounded to five decimals and held to the range: "1 1/3" is stored as 1.33333,
    // "0.333333" as 0.33333, which then shows as 1/3, and "1000" ends at 512. The field is
    // rewritten from the stored value.
    for (const Case c : {Case{"1 1/2", 1.5, "1 1/2"},
                 Case{"3/4", 0.75, "3/4"},
                 Case{"1 1/3", 1.33333, "1.3333"},
                 Case{"1/3", 0.33333, "1/3"},
                 Case{"8", 8.0, "8"},
                 Case{"0.333333", 0.33333, "1/3"},
                 Case{"1000", 512.0, "512"}}) {
        SCOPED_TRACE(c.keys);
        typeAndCommit(m_pBox.get(), QString::fromLatin1(c.keys));
        EXPECT_DOUBLE_EQ(c.value, m_control.get());
        EXPECT_DOUBLE_EQ(c.value, m_pBox->value());
        EXPECT_QSTRING_EQ(c.text, text());
    }
}

TEST_F(WBeatSpinBoxTest, TypingWritesNothingBeforeEnter) {
    type(m_pBox.get(), QStringLiteral("16"));
    EXPECT_EQ(1.0, m_control.get());
    QTest::keyClick(m_pBox.get(), Qt::Key_Enter);
    EXPECT_EQ(16.0, m_control.get());
}

TEST_F(WBeatSpinBoxTest, RefusedKeysAreNotTaken) {
    type(m_pBox.get(), QStringLiteral("2x-"));
    EXPECT_QSTRING_EQ("2", text());
    type(m_pBox.get(), QStringLiteral("1 2 3"));
    // The second blank is refused, so the 3 lands directly behind the 2.
    EXPECT_QSTRING_EQ("1 23", text());
}

TEST_F(WBeatSpinBoxTest, ZeroDenominatorIsRefused) {
    for (const char* keys : {"1/0", "0/0", "2 1/0"}) {
        SCOPED_TRACE(keys);
        m_control.set(2.0);
        const QString typed = QString::fromLatin1(keys);
        type(m_pBox.get(), typed);
        // The last key was refused at once.
        EXPECT_QSTRING_EQ(typed.left(typed.size() - 1), text());
        // The field now holds an unfinished text such as "1/", and Return on it must leave both
        // control and box at 2.
        QTest::keyClick(m_pBox.get(), Qt::Key_Return);
        EXPECT_EQ(2.0, m_control.get());
        EXPECT_EQ(2.0, m_pBox->value());
    }
    // Read as text, a zero denominator keeps the current value.
    EXPECT_EQ(2.0, m_pBox->valueFromText(QStringLiteral("1/0")));
    EXPECT_EQ(2.0, m_pBox->valueFromText(QStringLiteral("0/0")));
}

TEST_F(WBeatSpinBoxTest, StepsDoubleAndHalveWithinTheRange) {
    struct Case {
        double start;
        int key;
        double expected;
    };
    // A step that would leave the range is dropped as a whole and not cut to the limit: ten
    // doublings of 1 give 1024, so the value stays 1 and does not become 512. From 0.25 they give
    // 256, which fits.
    for (const Case c : {Case{0.5, Qt::Key_Up, 1.0},
                 Case{3.0, Qt::Key_Down, 1.5},
                 Case{0.03125, Qt::Key_Down, 0.03125},
                 Case{512.0, Qt::Key_Up, 512.0},
                 Case{256.0, Qt::Key_Up, 512.0},
                 // Ten steps: 1 x 1024 is above the maximum.
                 Case{1.0, Qt::Key_PageUp, 1.0},
                 Case{0.25, Qt::Key_PageUp, 256.0}}) {
        SCOPED_TRACE(c.start);
        SCOPED_TRACE(c.key);
        m_control.set(c.start);
        QTest::keyClick(m_pBox.get(), static_cast<Qt::Key>(c.key));
        EXPECT_EQ(c.expected, m_control.get());
        EXPECT_EQ(c.expected, m_pBox->value());
    }
}

TEST_F(WBeatSpinBoxTest, StepsFromTheTypedValue) {
    type(m_pBox.get(), QStringLiteral("3/4"));
    // The step reads the uncommitted text first: 3/4 doubled is 1.5, whereas a step from the old
    // value 1 would give 2. It also writes to the control without Enter.
    QTest::keyClick(m_pBox.get(), Qt::Key_Up);
    EXPECT_EQ(1.5, m_control.get());
    EXPECT_QSTRING_EQ("1 1/2", text());
    EXPECT_QSTRING_EQ("1 1/2", m_pBox->findChild<QLineEdit*>()->selectedText());
}

TEST_F(WBeatSpinBoxTest, FollowsTheControl) {
    m_control.set(0.125);
    EXPECT_EQ(0.125, m_pBox->value());
    EXPECT_QSTRING_EQ("1/8", text());
    // Clamped to the range.
    m_control.set(0.0);
    EXPECT_EQ(0.03125, m_pBox->value());
    // A new box starts from the control's value.
    m_control.set(6.0);
    EXPECT_EQ(6.0, makeBox(kBeatsKey)->value());
}

TEST_F(WBeatSpinBoxTest, WithoutControlEditsItsOwnValue) {
    // No control has this key, so the box starts at its minimum and keeps the value itself. Typing
    // and stepping work as usual: 2, then 4, then down twice to 1.
    const auto pBox = makeBox(ConfigKey(QStringLiteral("[Test]"), QStringLiteral("missing")));
    EXPECT_EQ(0.03125, pBox->value());
    typeAndCommit(pBox.get(), QStringLiteral("2"));
    EXPECT_EQ(2.0, pBox->value());
    QTest::keyClick(pBox.get(), Qt::Key_Up);
    EXPECT_EQ(4.0, pBox->value());
    QTest::keyClick(pBox.get(), Qt::Key_Down);
    QTest::keyClick(pBox.get(), Qt::Key_Down);
    EXPECT_EQ(1.0, pBox->value());
    EXPECT_EQ(1.0, m_control.get());
}

TEST_F(WBeatSpinBoxTest, DeveloperTooltipIsBuiltOnATooltipEvent) {
    CommandLineArgs::instance().parse({QStringLiteral("tarvo"), QStringLiteral("--developer")});
    m_pBox->setBaseTooltip(QStringLiteral("Loop size"));
    QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
    QApplication::sendEvent(m_pBox.get(), &event);
    // The flags are global, so the program's own arguments are parsed again right after the event;
    // otherwise later tests would run in developer mode.
    CommandLineArgs::instance().parse(QCoreApplication::arguments());
    EXPECT_TRUE(m_pBox->toolTip().startsWith(QStringLiteral("ClassName: WBeatSpinBox\n")))
            << m_pBox->toolTip().toStdString();
    EXPECT_TRUE(m_pBox->toolTip().endsWith(QStringLiteral("Tooltip: \"Loop size\"")));
}

} // namespace
