/*
 * Checks how tempo and year texts are turned into track metadata, both by direct calls to the
 * parsers and by way of ID3v2 tags built in memory. The tempo tests go through the fixture's
 * helpers, which take an input with its expected outcome. The year test writes metadata into a tag
 * and reads it back into a second object, since the result depends on the tag version. No audio
 * file is needed.
 */
#include <gtest/gtest.h>

#include <QDebug>
#include <QString>

#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/textidentificationframe.h>

#include "test/tarvotest.h"
#include "track/bpm.h"
#include "track/trackmetadata.h"
#include "track/trackmetadataid3v2.h"

namespace {

using tarvo::Bpm;
using tarvo::TrackMetadata;

class MetadataTest : public testing::Test {
  protected:
    // The argument is both the input and the expected result, so this asserts that normalizing
    // leaves the value as it is. The comparison is exact, except that 0.0 and -0.0 count as equal.
    void expectBpmNormalized(double normalizedValue) {
        EXPECT_EQ(normalizedValue, Bpm::normalizeValue(normalizedValue));
    }

    void expectBpmParsed(const QString& inputValue, bool expectedResult, double expectedValue) {
        // Starts as false, so a parser that did not report success would fail the valid cases.
        bool actualResult = false;
        const double actualValue = Bpm::valueFromString(inputValue, &actualResult);
        EXPECT_EQ(expectedResult, actualResult) << qPrintable(inputValue);
        // The value is checked for rejected input too: callers of this helper expect 0.0 there.
        EXPECT_DOUBLE_EQ(expectedValue, actualValue) << qPrintable(inputValue);
    }

    void expectBpmFromTbpmFrame(const char* inputValue, double expectedValue) {
        TagLib::ID3v2::Tag tag;
        // The version is set before the import, which receives only the tag and so has to take the
        // version from its header.
        tag.header()->setMajorVersion(3);
        auto* pFrame = new TagLib::ID3v2::TextIdentificationFrame("TBPM", TagLib::String::Latin1);
        pFrame->setText(TagLib::String(inputValue, TagLib::String::UTF8));
        tag.addFrame(pFrame); // owned by the tag from here on
        TrackMetadata trackMetadata;
        tarvo::taglib::importTrackMetadataFromID3v2Tag(&trackMetadata, tag);
        EXPECT_DOUBLE_EQ(expectedValue, trackMetadata.getTrackInfo().getBpm().getValue())
                << inputValue;
    }
};

TEST_F(MetadataTest, ParseBpmPrecision) {
    expectBpmParsed("128.1234", true, 128.1234);
    expectBpmFromTbpmFrame("200", 200.0);
    // Whole numbers too large for a tempo are expected to be read as if their decimal point were
    // lost: 600 becomes 60.0, 1256 becomes 125.6 and 14525, two places off, becomes 145.25. The
    // 200 above stays as it is.
    expectBpmFromTbpmFrame("600", 60.0);
    expectBpmFromTbpmFrame("1256", 125.6);
    expectBpmFromTbpmFrame("14525", 145.25);
}

TEST_F(MetadataTest, ParseBpmValidRange) {
    // Covers 0.00 to 300.00 in steps of 0.01, bare and with blanks around the number. Zero counts
    // as a valid text here, so only the success flag tells it from a failed parse.
    for (int i = 0; i <= 30000; ++i) {
        const double expectedValue = static_cast<double>(i) * 0.01;
        const QString bare = QString("%1").arg(expectedValue);
        const QString padded = QString("  %1 ").arg(expectedValue);
        expectBpmParsed(bare, true, expectedValue);
        expectBpmParsed(padded, true, expectedValue);
    }
}

TEST_F(MetadataTest, ParseBpmInvalid) {
    expectBpmParsed("", false, 0.0);
    expectBpmParsed("abcde", false, 0.0);
    // A leading number does not make the text valid: the unit after it has the whole text
    // rejected.
    expectBpmParsed("0 dBA", false, 0.0);
}

TEST_F(MetadataTest, NormalizeBpm) {
    expectBpmNormalized(0.0);
    expectBpmNormalized(0.0);
    // Negative whole numbers and values above 300 must also come back unchanged.
    expectBpmNormalized(-1.0);
    expectBpmNormalized(1.0);
    expectBpmNormalized(-0.0);
    expectBpmNormalized(300.0);
    expectBpmNormalized(299.0);
    expectBpmNormalized(301.0);
    expectBpmNormalized(-300.0);
}

TEST_F(MetadataTest, ID3v2Year) {
    // Mixes outer blanks, dates without a day, a week date, blanks around the hyphens, and times
    // with or without text after them.
    const char* const kYears[] = {
            " 1987  ",
            " 2001-01-01",
            "1997-12",
            "1977-W43",
            "2002 -12 - 31 ",
            "2015 -02 - 04T 18:43",
            "2015 -02 - 04  18:43",
            "2015 -02 - 04  18:43 followed by arbitrary text",
    };
    for (const unsigned int majorVersion : {3u, 4u}) {
        qDebug() << "majorVersion" << majorVersion;
        for (const char* yearText : kYears) {
            const QString year(yearText);
            TagLib::ID3v2::Tag tag;
            tag.header()->setMajorVersion(majorVersion);
            {
                // The exporting object lives in its own scope and a new one does the import, so
                // the year compared below can only have come through the tag.
                TrackMetadata trackMetadata;
                trackMetadata.refTrackInfo().setYear(year);
                tarvo::taglib::exportTrackMetadataIntoID3v2Tag(&tag, trackMetadata);
            }
            TrackMetadata trackMetadata;
            tarvo::taglib::importTrackMetadataFromID3v2Tag(&trackMetadata, tag);
            const QString actualYear = trackMetadata.getTrackInfo().getYear();
            if (majorVersion == 3) {
                // For version 3 the text may come back rewritten: as a formatted date if it parses
                // as a full date, otherwise as the reformatted year. The expected text comes from
                // the same TrackMetadata helpers, so this checks that the round trip agrees with
                // them, not with fixed strings.
                const QDate expectedDate = TrackMetadata::parseDate(year);
                if (expectedDate.isValid()) {
                    EXPECT_QSTRING_EQ(TrackMetadata::formatDate(expectedDate), actualYear);
                } else {
                    EXPECT_QSTRING_EQ(TrackMetadata::reformatYear(year), actualYear);
                }
            } else {
                // Version 4 must return the text unchanged, blanks included.
                EXPECT_QSTRING_EQ(year, actualYear);
            }
        }
    }
}

TEST_F(MetadataTest, CalendarYear) {
    EXPECT_EQ(2014, TrackMetadata::parseCalendarYear("2014-04-29T07:00:00Z"));
    EXPECT_EQ(2014, TrackMetadata::parseCalendarYear("2014-04-29"));
    EXPECT_EQ(2014, TrackMetadata::parseCalendarYear("2014"));
    EXPECT_EQ(2015, TrackMetadata::parseCalendarYear("2015-02"));
    EXPECT_EQ(1997, TrackMetadata::parseCalendarYear("1997-W43"));
    // The lowest year accepted here is 1; 0, negative numbers and plain words give the invalid
    // marker.
    EXPECT_EQ(1, TrackMetadata::parseCalendarYear("1"));
    EXPECT_EQ(TrackMetadata::kCalendarYearInvalid, TrackMetadata::parseCalendarYear("0"));
    EXPECT_EQ(TrackMetadata::kCalendarYearInvalid, TrackMetadata::parseCalendarYear("-1"));
    EXPECT_EQ(TrackMetadata::kCalendarYearInvalid, TrackMetadata::parseCalendarYear("year"));

    // Formatting takes the same kinds of text and returns the year alone; where parsing gives the
    // invalid marker, the result is an empty string.
    EXPECT_QSTRING_EQ("2014", TrackMetadata::formatCalendarYear("2014-04-29T07:00:00Z"));
    EXPECT_QSTRING_EQ("2014", TrackMetadata::formatCalendarYear("2014-04-29"));
    EXPECT_QSTRING_EQ("2014", TrackMetadata::formatCalendarYear("2014"));
    EXPECT_QSTRING_EQ("2015", TrackMetadata::formatCalendarYear("2015-02"));
    EXPECT_QSTRING_EQ("1997", TrackMetadata::formatCalendarYear("1997-W43"));
    EXPECT_QSTRING_EQ("", TrackMetadata::formatCalendarYear("0"));
    EXPECT_QSTRING_EQ("", TrackMetadata::formatCalendarYear("-1"));
    EXPECT_QSTRING_EQ("", TrackMetadata::formatCalendarYear("year"));
}

} // namespace
