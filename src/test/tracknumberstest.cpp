/*
 * Checks how track numbers such as "7/12" are read from text, written back as text and split into
 * their two halves. The fixture's helpers do the checking, and each test is a table of inputs
 * passed to one of them. Parsing is judged by both the result code and the numbers left in the
 * output, since these are independent: rejected text can still yield numbers. Writing and
 * splitting are also checked in reverse, by parsing or joining the result again.
 */
#include <gtest/gtest.h>

#include <QDebug>
#include <QString>

#include "test/tarvotest.h"
#include "track/tracknumbers.h"

namespace {

class TrackNumbersTest : public testing::Test {
  protected:
    static TrackNumbers parse(const QString& inputValue, TrackNumbers::ParseResult* pResult) {
        TrackNumbers actualTrackNumbers;
        *pResult = TrackNumbers::parseFromString(inputValue, &actualTrackNumbers);
        qDebug() << "parseFromString():" << inputValue << "->" << actualTrackNumbers.toString();
        return actualTrackNumbers;
    }

    void parseFromStringEmpty(const QString& inputValue) {
        TrackNumbers::ParseResult actualParseResult;
        const TrackNumbers actualTrackNumbers = parse(inputValue, &actualParseResult);
        EXPECT_EQ(TrackNumbers::ParseResult::EMPTY, actualParseResult) << qPrintable(inputValue);
        // Blank text is not an error: it has its own result code, and the numbers stay valid and
        // equal to a default-constructed value.
        EXPECT_TRUE(actualTrackNumbers.isValid()) << qPrintable(inputValue);
        EXPECT_EQ(TrackNumbers(), actualTrackNumbers) << qPrintable(inputValue);
    }

    TrackNumbers parseFromStringValid(const QString& inputValue, const TrackNumbers& expectedResult) {
        TrackNumbers::ParseResult actualParseResult;
        const TrackNumbers actualTrackNumbers = parse(inputValue, &actualParseResult);
        EXPECT_EQ(TrackNumbers::ParseResult::VALID, actualParseResult) << qPrintable(inputValue);
        EXPECT_TRUE(actualTrackNumbers.isValid()) << qPrintable(inputValue);
        EXPECT_EQ(expectedResult, actualTrackNumbers) << qPrintable(inputValue);
        return actualTrackNumbers;
    }

    // Does not check isValid(), because rejected text can leave valid numbers: "1/a" gives 1 and
    // 0, the same value that "1 / 0" gives as VALID.
    TrackNumbers parseFromStringInvalid(const QString& inputValue, const TrackNumbers& expectedResult) {
        TrackNumbers::ParseResult actualParseResult;
        const TrackNumbers actualTrackNumbers = parse(inputValue, &actualParseResult);
        EXPECT_EQ(TrackNumbers::ParseResult::INVALID, actualParseResult) << qPrintable(inputValue);
        EXPECT_EQ(expectedResult, actualTrackNumbers) << qPrintable(inputValue);
        return actualTrackNumbers;
    }

    void toString(const TrackNumbers& value, const QString& expectedResult) {
        const QString actualResult = value.toString();
        qDebug() << "toString():" << expectedResult << "->" << actualResult;
        EXPECT_QSTRING_EQ(expectedResult, actualResult);
        // Only valid values are parsed back, because the text of others loses information: -7 of
        // 12 is written "00/12", which no longer holds the -7. A valid value without text must
        // come back as EMPTY instead of VALID.
        if (value.isValid()) {
            if (actualResult.isEmpty()) {
                parseFromStringEmpty(actualResult);
            } else {
                parseFromStringValid(actualResult, value);
            }
        }
    }

    void splitAndJointStrings(const QString& inputValue,
            const QString& expectedTrackNumber,
            const QString& expectedTrackTotal) {
        QString actualTrackNumber;
        QString actualTrackTotal;
        TrackNumbers::splitString(inputValue, &actualTrackNumber, &actualTrackTotal);
        qDebug() << "splitString():" << inputValue << "->" << actualTrackNumber << actualTrackTotal;
        EXPECT_QSTRING_EQ(expectedTrackNumber, actualTrackNumber);
        EXPECT_QSTRING_EQ(expectedTrackTotal, actualTrackTotal);
        // Joining must restore the input exactly, blanks included, so splitting may not trim.
        EXPECT_QSTRING_EQ(inputValue, TrackNumbers::joinStrings(actualTrackNumber, actualTrackTotal));
    }
};

TEST_F(TrackNumbersTest, ParseFromStringEmpty) {
    parseFromStringEmpty("");
    parseFromStringEmpty(" \t \n   ");
}

TEST_F(TrackNumbersTest, ParseFromStringValid) {
    parseFromStringValid("0", TrackNumbers(0, 0));
    parseFromStringValid("0/0", TrackNumbers(0, 0));
    parseFromStringValid("1 / 0", TrackNumbers(1, 0));
    parseFromStringValid(" 1\t/\t2  ", TrackNumbers(1, 2));
    // A number above the total is accepted, and leading zeros are dropped.
    parseFromStringValid("12/7", TrackNumbers(12, 7));
    parseFromStringValid("01234/12345", TrackNumbers(1234, 12345));
}

TEST_F(TrackNumbersTest, ParseFromStringInvalid) {
    // Negative numbers are rejected but still handed over as read.
    parseFromStringInvalid("-2", TrackNumbers(-2, 0));
    parseFromStringInvalid("1/ -1", TrackNumbers(1, -1));
    parseFromStringInvalid("-2 / 1", TrackNumbers(-2, 1));
    parseFromStringInvalid("-3/-4", TrackNumbers(-3, -4));
    // A half that is not a number becomes 0 while the other half is kept.
    parseFromStringInvalid("1/a", TrackNumbers(1, 0));
    parseFromStringInvalid("a /1", TrackNumbers(0, 1));
    // Without a slash the whole text is the track number, so "3 of 10" gives 0, not 3.
    parseFromStringInvalid("B3", TrackNumbers(0, 0));
    parseFromStringInvalid("3 of 10", TrackNumbers(0, 0));
    parseFromStringInvalid("3-10", TrackNumbers(0, 0));
    parseFromStringInvalid("3.10", TrackNumbers(0, 0));
    // The first slash divides the text: the total is then "/10", which is not a number and becomes
    // 0.
    parseFromStringInvalid("3//10", TrackNumbers(3, 0));
    parseFromStringInvalid("Track 6", TrackNumbers(0, 0));
    parseFromStringInvalid("Track 6/10", TrackNumbers(0, 10));
}

TEST_F(TrackNumbersTest, ToString) {
    toString(TrackNumbers(0, 0), "");
    toString(TrackNumbers(0, 0), "");
    toString(TrackNumbers(-3, 0), "");
    toString(TrackNumbers(1, 0), "1");
    toString(TrackNumbers(12, 0), "12");
    toString(TrackNumbers(1, 0), "1");
    toString(TrackNumbers(12, 0), "12");
    toString(TrackNumbers(0, 1), "0/1");
    // The number is padded with zeros to the width of the total: two digits for 12, three for 123.
    // A negative number is written as 0.
    toString(TrackNumbers(0, 12), "00/12");
    toString(TrackNumbers(7, 12), "07/12");
    toString(TrackNumbers(-7, 12), "00/12");
    toString(TrackNumbers(-7, 123), "000/123");
    toString(TrackNumbers(63, 100), "063/100");
    // A negative total counts as no total, so there is neither a slash nor padding.
    toString(TrackNumbers(7, -12), "7");
    toString(TrackNumbers(12, 7), "12/7");
    toString(TrackNumbers(12, 34), "12/34");
}

TEST_F(TrackNumbersTest, SplitAndJoinStrings) {
    splitAndJointStrings("", "", "");
    // Without a slash the total is empty, and joining must not add one.
    splitAndJointStrings(" 01 \n", " 01 \n", "");
    splitAndJointStrings(" 1 \n /\t 10  ", " 1 \n ", "\t 10  ");
    // Later slashes stay in the total.
    splitAndJointStrings(" 01 \n /\t 10 // 2 ", " 01 \n ", "\t 10 // 2 ");
    splitAndJointStrings("\n /\t 10 // 2 ", "\n ", "\t 10 // 2 ");
    splitAndJointStrings("/\t 10 // 2 ", "", "\t 10 // 2 ");
}

} // namespace
