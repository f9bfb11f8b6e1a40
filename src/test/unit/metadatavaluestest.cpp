#include <gtest/gtest.h>

#include <QLocale>

#include "track/bpm.h"
#include "track/keyutils.h"
#include "track/replaygain.h"
#include "track/trackmetadata.h"
#include "track/trackrecord.h"

// Number and date texts of the metadata values. They are stored in tags
// and in the library, so they must not depend on the user's locale.

namespace {

using tarvo::Bpm;
using tarvo::ReplayGain;
using tarvo::TrackMetadata;

// A locale with a decimal comma and group separators, for one scope.
class DecimalCommaLocale {
  public:
    DecimalCommaLocale()
            : m_previous(QLocale()) {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~DecimalCommaLocale() {
        QLocale::setDefault(m_previous);
    }

  private:
    const QLocale m_previous;
};

TEST(MetadataValuesTest, NumberTextsIgnoreTheLocale) {
    const DecimalCommaLocale germanLocale;
    ASSERT_EQ(QStringLiteral("1,5"), QLocale().toString(1.5));

    EXPECT_EQ(QStringLiteral("128.5"), Bpm::valueToString(128.5));
    EXPECT_EQ(QStringLiteral("12345.7"), Bpm::valueToString(12345.678));
    EXPECT_DOUBLE_EQ(128.5, Bpm::valueFromString("128.5"));
    bool valid = true;
    EXPECT_EQ(0.0, Bpm::valueFromString("128,5", &valid));
    EXPECT_FALSE(valid);

    EXPECT_EQ(QStringLiteral("-6.0206 dB"), ReplayGain::ratioToString(0.5));
    EXPECT_DOUBLE_EQ(ReplayGain::normalizeRatio(0.5), ReplayGain::ratioFromString("-6.0206 dB"));
    EXPECT_EQ(0.0, ReplayGain::ratioFromString("-6,0206 dB", &valid));
    EXPECT_FALSE(valid);
    EXPECT_EQ(QStringLiteral("0.123456"), ReplayGain::peakToString(0.1234564f));
    EXPECT_FLOAT_EQ(0.25f, ReplayGain::peakFromString("0.25"));
    EXPECT_EQ(QStringLiteral("2014"), TrackMetadata::formatCalendarYear("2014-04-29"));
}

TEST(MetadataValuesTest, UndefinedValuesHaveNoText) {
    EXPECT_TRUE(Bpm::valueToString(0.0).isNull());
    EXPECT_TRUE(Bpm::valueToString(-1.0).isNull());
    EXPECT_TRUE(ReplayGain::ratioToString(ReplayGain::kRatioUndefined).isNull());
    EXPECT_TRUE(ReplayGain::peakToString(ReplayGain::kPeakUndefined).isNull());
    EXPECT_EQ(QStringLiteral("0"), ReplayGain::peakToString(0.0f));
    // Not a number, however it is written.
    for (const char* text : {"inf", "nan", "1e999"}) {
        bool valid = true;
        EXPECT_EQ(0.0, Bpm::valueFromString(text, &valid)) << text;
        EXPECT_FALSE(valid) << text;
    }
}

// Texts that convert to an infinite or undefined number, or to a gain too
// large for a double, are no ReplayGain values.
TEST(MetadataValuesTest, ReplayGainRejectsNonFiniteNumbers) {
    for (const char* text : {"inf dB", "+inf", "INF dB", "nan dB", "7000 dB"}) {
        bool valid = true;
        EXPECT_EQ(ReplayGain::kRatioUndefined, ReplayGain::ratioFromString(text, &valid)) << text;
        EXPECT_FALSE(valid) << text;
    }
    for (const char* text : {"inf", "+inf", "nan", "1e39"}) {
        bool valid = true;
        EXPECT_EQ(ReplayGain::kPeakUndefined, ReplayGain::peakFromString(text, &valid)) << text;
        EXPECT_FALSE(valid) << text;
    }
}

TEST(MetadataValuesTest, ReformatYear) {
    struct Case {
        const char* year;
        const char* reformatted;
    };
    for (const Case c : {Case{" 1987  ", "1987"}, Case{"1997-W43", "1997"},
                 Case{"2014-04-29", "2014-04-29T00:00:00"}, Case{" 2014 - 04 - 29 ", "2014-04-29T00:00:00"},
                 Case{"  the   seventies ", "the seventies"},
                 // Tabs and line breaks count as blanks.
                 Case{"201\r4-05-06", "2014-05-06T00:00:00"}, Case{"2014\t-05-06", "2014-05-06T00:00:00"},
                 Case{"19\n87", "19 87"}, Case{"the\tseventies\r\n", "the seventies"},
                 Case{"19 87 - x", "19 87 - x"}}) {
        SCOPED_TRACE(c.year);
        const QString reformatted = TrackMetadata::reformatYear(c.year);
        EXPECT_EQ(QString::fromLatin1(c.reformatted), reformatted);
        // Reformatting again changes nothing.
        EXPECT_EQ(reformatted, TrackMetadata::reformatYear(reformatted));
    }
}

TEST(MetadataValuesTest, EqualityIgnoresNullVersusEmptyTexts) {
    TrackMetadata lhs;
    TrackMetadata rhs;
    rhs.refTrackInfo().setTitle(QStringLiteral(""));
    EXPECT_EQ(lhs, rhs);
    rhs.refTrackInfo().setReplayGain(ReplayGain(1.0, ReplayGain::kPeakUndefined));
    EXPECT_NE(lhs, rhs);
}

TEST(MetadataValuesTest, ResetUnsupportedValuesKeepsStoredFields) {
    TrackMetadata metadata;
    tarvo::TrackInfo& trackInfo = metadata.refTrackInfo();
    trackInfo.setTitle("title");
    trackInfo.setMood("calm");
    trackInfo.setSubtitle("sub");
    trackInfo.setMusicBrainzArtistId(QUuid::createUuid());
    metadata.refAlbumInfo().setMusicBrainzReleaseId(QUuid::createUuid());
    metadata.refAlbumInfo().setTitle("album");
    trackInfo.resetUnsupportedValues();
    metadata.refAlbumInfo().resetUnsupportedValues();
    EXPECT_EQ("title", trackInfo.getTitle());
    EXPECT_EQ("album", metadata.getAlbumInfo().getTitle());
    EXPECT_TRUE(trackInfo.getMood().isNull());
    EXPECT_TRUE(trackInfo.getSubtitle().isNull());
    EXPECT_TRUE(trackInfo.getMusicBrainzArtistId().isNull());
    EXPECT_TRUE(metadata.getAlbumInfo().getMusicBrainzReleaseId().isNull());
}

TEST(MetadataValuesTest, TrackRecordKeyText) {
    TrackRecord record;
    EXPECT_TRUE(record.updateGlobalKeyText("Am", tarvo::track::io::key::USER));
    EXPECT_FALSE(record.getMetadata().getTrackInfo().getKey().isEmpty());
    EXPECT_FALSE(record.updateGlobalKeyText("Am", tarvo::track::io::key::USER));
    EXPECT_TRUE(record.updateGlobalKeyText("C", tarvo::track::io::key::USER));
    // A text that names no key clears the keys, and counts as a change
    // also when they were empty already.
    EXPECT_TRUE(record.updateGlobalKeyText("no key", tarvo::track::io::key::USER));
    EXPECT_EQ(tarvo::track::io::key::INVALID, record.getKeys().getGlobalKey());
    EXPECT_TRUE(record.updateGlobalKeyText("no key", tarvo::track::io::key::USER));
}

} // namespace
