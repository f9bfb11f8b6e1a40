/*
 * Checks a spin box that shows and reads hex numbers, first through its conversion functions and
 * the line edit inside it, and last through simulated key presses. The first two tests reach the
 * protected conversions by way of a subclass; the third uses the plain class and sees only what a
 * user would.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "test/tarvotest.h"
#include "widget/hexspinbox.h"

namespace {

// Reaches the protected conversions.
class TestHexSpinBox : public HexSpinBox {
  public:
    using HexSpinBox::textFromValue;
    using HexSpinBox::validate;
    using HexSpinBox::valueFromText;
};

TEST(HexSpinBoxTest, ShowsValuesAsPrefixedUpperCaseHex) {
    TestHexSpinBox box;
    EXPECT_EQ(0, box.minimum());
    EXPECT_EQ(255, box.maximum());
    struct Case {
        int value;
        const char* text;
    };
    for (const Case c : {Case{0, "0x00"}, Case{10, "0x0A"}, Case{171, "0xAB"}, Case{255, "0xFF"}}) {
        SCOPED_TRACE(c.value);
        EXPECT_QSTRING_EQ(c.text, box.textFromValue(c.value));
        box.setValue(c.value);
        EXPECT_QSTRING_EQ(c.text, box.findChild<QLineEdit*>()->text());
    }
}

TEST(HexSpinBoxTest, ReadsAndValidatesHex) {
    TestHexSpinBox box;
    struct Case {
        const char* text;
        QValidator::State state;
        int value;
    };
    // The prefix may be in either case. A beginning that can still grow into a number, even the
    // empty text, is Intermediate, so that typing can go on. Reading is more lenient than
    // validating: 1F is Invalid, yet gives 31.
    for (const Case c : {Case{"0x1f", QValidator::Acceptable, 31},
                 Case{"0X1f", QValidator::Acceptable, 31},
                 Case{"0xAB", QValidator::Acceptable, 171},
                 Case{"0x", QValidator::Intermediate, 0},
                 Case{"0", QValidator::Intermediate, 0},
                 Case{"", QValidator::Intermediate, 0},
                 Case{"1F", QValidator::Invalid, 31},
                 Case{"0xG", QValidator::Invalid, 0},
                 Case{"x1", QValidator::Invalid, 0}}) {
        SCOPED_TRACE(c.text);
        // validate takes text and position by reference, so both must be variables.
        QString input = QString::fromLatin1(c.text);
        int pos = input.size();
        EXPECT_EQ(c.state, box.validate(input, pos));
        EXPECT_EQ(c.value, box.valueFromText(QString::fromLatin1(c.text)));
    }
}

TEST(HexSpinBoxTest, TypedHexIsCommitted) {
    HexSpinBox box;
    box.findChild<QLineEdit*>()->selectAll();
    QTest::keyClick(&box, Qt::Key_Backspace);
    // "1" is refused before the prefix; "g" is no hex digit.
    QTest::keyClicks(&box, QStringLiteral("10X7gc"));
    EXPECT_QSTRING_EQ("0X7c", box.findChild<QLineEdit*>()->text());
    QTest::keyClick(&box, Qt::Key_Return);
    // 7 * 16 + 12 = 124. Return also rewrites the typed 0X7c in the box's own spelling.
    EXPECT_EQ(124, box.value());
    EXPECT_QSTRING_EQ("0x7C", box.findChild<QLineEdit*>()->text());
    QTest::keyClick(&box, Qt::Key_Up);
    EXPECT_EQ(125, box.value());
    EXPECT_QSTRING_EQ("0x7D", box.findChild<QLineEdit*>()->text());
}

} // namespace
