/*
 * Tests how SearchQueryParser turns the text of a search box into a query, and checks that query
 * in two ways: match() judges a Track object in memory, and toSql() gives the condition for the
 * database. The two must express the same search, so a change to one usually calls for a change to
 * the other. Except for ShortCrateFilter, which checks match() only, the tests compare the SQL
 * text literally, down to its brackets and blanks. Plain text and number tests need just a Track
 * object, while the crate tests first store crates and tracks in the collection that the parser
 * was built with.
 */
#include <gtest/gtest.h>

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include "library/crate/crate.h"
#include "library/querynode.h"
#include "library/searchqueryparser.h"
#include "test/librarytest.h"
#include "track/track.h"

namespace {

// The parser shares collection() with the tests, so crates and tracks that a test stores there are
// visible to the queries it has parsed.
class SearchQueryParserTest : public LibraryTest {
  protected:
    SearchQueryParserTest()
            : m_queryParser(collection()),
              m_crateFilterQuery(
                      "id IN (SELECT DISTINCT track_id FROM crate_tracks "
                      "JOIN crates ON crate_id=id WHERE name LIKE '%%1%' "
                      "ORDER BY track_id)") {
    }

    TrackId addTrackByLocation(const QString& location) {
        const QFileInfo fileInfo(location);
        const TrackPointer pTrack = collection()->getTrackDAO().addSingleTrack(fileInfo, false);
        // A track that could not be added gives a default TrackId. Only the id is handed on; the
        // tests make their own Track objects with it.
        return pTrack ? pTrack->getId() : TrackId();
    }

    SearchQueryParser m_queryParser;
    const QString m_crateFilterQuery;
};

TEST_F(SearchQueryParserTest, EmptySearch) {
    // The arguments are the search text, the columns that plain words are looked up in, and an
    // extra SQL condition. With all of them empty there is nothing to test, so every track matches
    // and the SQL is empty.
    auto pQuery(m_queryParser.parseQuery("", QStringList(), ""));

    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    EXPECT_TRUE(pQuery->match(pTrack));

    EXPECT_STREQ(qPrintable(QString("")), qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, OneTermOneColumn) {
    QStringList searchColumns;
    searchColumns << "artist";

    auto pQuery(m_queryParser.parseQuery("asdf", searchColumns, ""));

    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setTitle("testASDFtest");
    // The word is in the title, but only artist is searched.
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setArtist("testASDFtest");
    // The match ignores case and finds the word anywhere in the text, which corresponds to the %
    // on both sides in the SQL.
    EXPECT_TRUE(pQuery->match(pTrack));

    // qPrintable gives C strings, so EXPECT_STREQ is needed to compare the characters; EXPECT_EQ
    // would compare two addresses.
    EXPECT_STREQ(qPrintable(QString("artist LIKE '%asdf%'")), qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, OneTermMultipleColumns) {
    QStringList searchColumns;
    searchColumns << "artist"
                  << "album";

    auto pQuery(m_queryParser.parseQuery("asdf", searchColumns, ""));

    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setTitle("testASDFtest");
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setAlbum("testASDFtest");
    // One matching column is enough: the artist is still empty here. The SQL joins the columns
    // with OR for the same reason.
    EXPECT_TRUE(pQuery->match(pTrack));

    EXPECT_STREQ(qPrintable(QString("(artist LIKE '%asdf%') OR (album LIKE '%asdf%')")),
            qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, OneTermMultipleColumnsNegation) {
    QStringList searchColumns;
    searchColumns << "artist"
                  << "album";

    // The minus sign negates the whole search for the word and not the single columns. A track
    // passes only if neither artist nor album contains it, hence the NOT around the bracketed OR.
    auto pQuery(m_queryParser.parseQuery("-asdf", searchColumns, ""));

    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setTitle("testASDFtest");
    // The title contains the word but is not a search column, so it does not exclude the track.
    EXPECT_TRUE(pQuery->match(pTrack));
    pTrack->setAlbum("testASDFtest");
    EXPECT_FALSE(pQuery->match(pTrack));

    EXPECT_STREQ(qPrintable(QString("NOT ((artist LIKE '%asdf%') OR (album LIKE '%asdf%'))")),
            qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, MultipleTermsOneColumn) {
    QStringList searchColumns;
    searchColumns << "artist";

    // A blank separates two words, and both have to be found. They become two conditions joined
    // with AND, in the order in which they were typed.
    auto pQuery(m_queryParser.parseQuery("asdf zxcv", searchColumns, ""));

    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setTitle("test zXcV test");
    // The artist is still empty, so the word in the title does not help.
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setArtist("test zXcV test asDf");
    // The words appear in the artist in the opposite order, with other text between them. Each is
    // searched on its own, so their order does not matter.
    EXPECT_TRUE(pQuery->match(pTrack));

    EXPECT_STREQ(qPrintable(QString("(artist LIKE '%asdf%') AND (artist LIKE '%zxcv%')")),
            qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, MultipleTermsMultipleColumns) {
    QStringList searchColumns;
    searchColumns << "artist"
                  << "album";

    auto pQuery(m_queryParser.parseQuery("asdf zxcv", searchColumns, ""));

    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setTitle("asdf zxcv");
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setArtist("zXcV");
    pTrack->setAlbum("asDF");
    // Each word may be found in a different column: asdf in the album, zxcv in the artist. The AND
    // is therefore outside and the OR over the columns inside.
    EXPECT_TRUE(pQuery->match(pTrack));
    pTrack->setArtist("");
    pTrack->setAlbum("ASDF ZXCV");
    // Both words in one column are accepted as well, after the artist has been cleared.
    EXPECT_TRUE(pQuery->match(pTrack));

    EXPECT_STREQ(qPrintable(QString("((artist LIKE '%asdf%') OR (album LIKE '%asdf%')) "
                                    "AND ((artist LIKE '%zxcv%') OR (album LIKE '%zxcv%'))")),
            qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, MultipleTermsMultipleColumnsNegation) {
    QStringList searchColumns;
    searchColumns << "artist"
                  << "album";

    // The minus sign belongs to the second word alone: asdf must be present and zxcv must not.
    auto pQuery(m_queryParser.parseQuery("asdf -zxcv", searchColumns, ""));

    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setTitle("asdf zxcv");
    // Both searched columns are empty, so the required word is missing.
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setAlbum("asDF");
    // The album now has asdf, and zxcv is in neither column.
    EXPECT_TRUE(pQuery->match(pTrack));
    pTrack->setArtist("zXcV");
    // The excluded word in any searched column is enough to reject the track, even though asdf is
    // still found in the album.
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setArtist("");
    pTrack->setAlbum("ASDF ZXCV");
    // The same holds when the wanted and the excluded word are in one column.
    EXPECT_FALSE(pQuery->match(pTrack));

    EXPECT_STREQ(qPrintable(QString("((artist LIKE '%asdf%') OR (album LIKE '%asdf%')) "
                                    "AND (NOT ((artist LIKE '%zxcv%') OR (album LIKE '%zxcv%')))")),
            qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, TextFilter) {
    QStringList searchColumns;
    searchColumns << "artist"
                  << "album";

    // A field name with a colon chooses the column itself. comment is not among the search columns
    // and is searched all the same, while the search columns play no part in this term.
    auto pQuery(m_queryParser.parseQuery("comment:asdf", searchColumns, ""));

    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setArtist("asdf");
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setComment("test ASDF test");
    EXPECT_TRUE(pQuery->match(pTrack));

    EXPECT_STREQ(qPrintable(QString("comment LIKE '%asdf%'")), qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, TextFilterEmpty) {
    QStringList searchColumns;
    searchColumns << "artist"
                  << "album";

    // An empty argument without anything after it adds no condition.
    auto pQuery(m_queryParser.parseQuery("comment:", searchColumns, ""));

    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setComment("test ASDF test");
    EXPECT_TRUE(pQuery->match(pTrack));

    EXPECT_STREQ(qPrintable(QString("")), qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, TextFilterQuote) {
    QStringList searchColumns;
    searchColumns << "artist"
                  << "album";

    // The quotes keep the blank inside the argument. Without them zxcv would be a word of its own,
    // looked up in artist and album.
    auto pQuery(m_queryParser.parseQuery("comment:\"asdf zxcv\"", searchColumns, ""));

    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setArtist("asdf zxcv");
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setComment("test ASDF zxcv test");
    EXPECT_TRUE(pQuery->match(pTrack));

    // One LIKE with the blank in it, so the two words must be next to each other in this order.
    EXPECT_STREQ(qPrintable(QString("comment LIKE '%asdf zxcv%'")), qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, TextFilterQuote_NoEndQuoteTakesWholeQuery) {
    QStringList searchColumns;
    searchColumns << "artist"
                  << "album";

    // Without a closing quote the argument runs to the end of the text, so zxcv and qwer belong to
    // the phrase too.
    auto pQuery(m_queryParser.parseQuery("comment:\"asdf zxcv qwer", searchColumns, ""));

    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setArtist("asdf zxcv qwer");
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setComment("test ASDF zxcv qwer test");
    EXPECT_TRUE(pQuery->match(pTrack));

    EXPECT_STREQ(qPrintable(QString("comment LIKE '%asdf zxcv qwer%'")),
            qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, TextFilterAllowsSpace) {
    QStringList searchColumns;
    searchColumns << "artist"
                  << "album";

    // The blank after the colon is skipped, and the next word becomes the argument. The SQL is the
    // same as for comment:asdf.
    auto pQuery(m_queryParser.parseQuery("comment: asdf", searchColumns, ""));

    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setArtist("asdf");
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setComment("test ASDF test");
    EXPECT_TRUE(pQuery->match(pTrack));

    EXPECT_STREQ(qPrintable(QString("comment LIKE '%asdf%'")), qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, TextFilterQuotes) {
    QStringList searchColumns;
    searchColumns << "artist"
                  << "album";

    auto pQuery(m_queryParser.parseQuery("comment:\"asdf ewe\"", searchColumns, ""));

    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setArtist("asdf");
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setComment("test ASDF ewetest");
    // The phrase may end in the middle of a word: "asdf ewe" is found in "ASDF ewetest".
    EXPECT_TRUE(pQuery->match(pTrack));

    EXPECT_STREQ(qPrintable(QString("comment LIKE '%asdf ewe%'")), qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, TextFilterDecoration) {
    QStringList searchColumns;
    searchColumns << "artist"
                  << "album";

    // C2 B0 is the degree sign in UTF-8. A hex escape takes in every hex digit that follows, so
    // the blank after \xB0 is needed to end it; a letter such as e directly behind it would become
    // part of the number.
    const QString query = QString::fromUtf8("comment:\"asdf\xC2\xB0 ewe\"");
    auto pQuery(m_queryParser.parseQuery(query, searchColumns, ""));

    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setArtist("asdf");
    EXPECT_FALSE(pQuery->match(pTrack));
    // The degree sign is no blank.
    pTrack->setComment("test ASDF  ewetest");
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setComment(query);
    // The comment is now the whole query text, which contains the phrase between its quotes,
    // degree sign included.
    EXPECT_TRUE(pQuery->match(pTrack));

    qDebug() << pQuery->toSql();
    EXPECT_STREQ(qPrintable(QString::fromUtf8("comment LIKE '%asdf\xC2\xB0 ewe%'")),
            qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, TextFilterTrailingSpace) {
    QStringList searchColumns;
    searchColumns << "artist"
                  << "album";

    // The blank before the closing quote is part of the phrase and must be found in the text as
    // well.
    auto pQuery(m_queryParser.parseQuery("comment:\"asdf \"", searchColumns, ""));

    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setArtist("asdf");
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setComment("test ASDF test");
    // "ASDF test" has a blank after ASDF, so the phrase with its trailing blank is present.
    EXPECT_TRUE(pQuery->match(pTrack));

    // In LIKE an underscore stands for exactly one character. A phrase that ends in a blank gets
    // one appended, so the SQL asks for at least one more character after that blank.
    EXPECT_STREQ(qPrintable(QString("comment LIKE '%asdf _%'")), qPrintable(pQuery->toSql()));

    auto pQuery2(m_queryParser.parseQuery("comment:\"  \"", searchColumns, ""));
    // The phrase consists of two blanks, and the comment has only single ones. An argument made of
    // blanks is thus still a condition, unlike an empty one.
    EXPECT_FALSE(pQuery2->match(pTrack));
    EXPECT_STREQ(qPrintable(QString("comment LIKE '%  _%'")), qPrintable(pQuery2->toSql()));
}

TEST_F(SearchQueryParserTest, TextFilterNegation) {
    QStringList searchColumns;
    searchColumns << "artist"
                  << "album";

    // The minus sign covers the filter together with its argument, even with a blank after the
    // colon.
    auto pQuery(m_queryParser.parseQuery("-comment: asdf", searchColumns, ""));

    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setArtist("asdf");
    // The comment is empty and so does not contain the word. The artist does not count, as the
    // filter looks at comment only.
    EXPECT_TRUE(pQuery->match(pTrack));
    pTrack->setComment("test ASDF test");
    EXPECT_FALSE(pQuery->match(pTrack));

    EXPECT_STREQ(qPrintable(QString("NOT (comment LIKE '%asdf%')")), qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, NumericFilter) {
    QStringList searchColumns;
    searchColumns << "artist"
                  << "album";

    auto pQuery(m_queryParser.parseQuery("bpm:127.12", searchColumns, ""));

    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setSampleRate(44100);
    pTrack->setBpm(127);
    // A number is compared for equality and not by its leading digits, so 127 is not accepted for
    // 127.12.
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setBpm(127.12);
    EXPECT_TRUE(pQuery->match(pTrack));

    EXPECT_STREQ(qPrintable(QString("bpm = 127.12")), qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, NumericFilterEmpty) {
    QStringList searchColumns;
    searchColumns << "artist"
                  << "album";

    // A numeric filter without a number adds no condition, just like a text filter without text:
    // the track matches with any tempo and the SQL is empty.
    auto pQuery(m_queryParser.parseQuery("bpm:", searchColumns, ""));

    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setSampleRate(44100);
    pTrack->setBpm(127);
    EXPECT_TRUE(pQuery->match(pTrack));

    EXPECT_STREQ(qPrintable(QString("")), qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, NumericFilterNegation) {
    QStringList searchColumns;
    searchColumns << "artist"
                  << "album";

    // Negation works as for text filters: the comparison stays as it is and gets a NOT around it.
    auto pQuery(m_queryParser.parseQuery("-bpm:127.12", searchColumns, ""));

    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setSampleRate(44100);
    pTrack->setBpm(127);
    EXPECT_TRUE(pQuery->match(pTrack));
    pTrack->setBpm(127.12);
    EXPECT_FALSE(pQuery->match(pTrack));

    EXPECT_STREQ(qPrintable(QString("NOT (bpm = 127.12)")), qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, NumericFilterAllowsSpace) {
    QStringList searchColumns;
    searchColumns << "artist"
                  << "album";

    // As with text filters, the number may follow after a blank.
    auto pQuery(m_queryParser.parseQuery("bpm: 127.12", searchColumns, ""));

    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setSampleRate(44100);
    pTrack->setBpm(127);
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setBpm(127.12);
    EXPECT_TRUE(pQuery->match(pTrack));

    EXPECT_STREQ(qPrintable(QString("bpm = 127.12")), qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, NumericFilterOperators) {
    QStringList searchColumns;
    searchColumns << "artist"
                  << "album";

    // An operator is written between the colon and the number. The four blocks below try each one
    // with values at or just beside 127.12, which tells the strict operators from those that
    // include the limit.
    auto pQuery(m_queryParser.parseQuery("bpm:>127.12", searchColumns, ""));
    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setSampleRate(44100);
    pTrack->setBpm(127.12);
    // Strictly greater: the limit itself is rejected.
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setBpm(127.13);
    EXPECT_TRUE(pQuery->match(pTrack));
    EXPECT_STREQ(qPrintable(QString("bpm > 127.12")), qPrintable(pQuery->toSql()));

    // The same track is used throughout with the tempo of the previous block still set, so each
    // block sets its own before it calls match().
    pQuery = m_queryParser.parseQuery("bpm:>=127.12", searchColumns, "");
    pTrack->setBpm(127.11);
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setBpm(127.12);
    // With >= the limit is accepted.
    EXPECT_TRUE(pQuery->match(pTrack));
    EXPECT_STREQ(qPrintable(QString("bpm >= 127.12")), qPrintable(pQuery->toSql()));

    pQuery = m_queryParser.parseQuery("bpm:<127.12", searchColumns, "");
    pTrack->setBpm(127.12);
    // Strictly less: again the limit is rejected.
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setBpm(127.11);
    EXPECT_TRUE(pQuery->match(pTrack));
    EXPECT_STREQ(qPrintable(QString("bpm < 127.12")), qPrintable(pQuery->toSql()));

    pQuery = m_queryParser.parseQuery("bpm:<=127.12", searchColumns, "");
    pTrack->setBpm(127.13);
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setBpm(127.12);
    // With <= the limit is accepted, while 127.13 above was not.
    EXPECT_TRUE(pQuery->match(pTrack));
    EXPECT_STREQ(qPrintable(QString("bpm <= 127.12")), qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, NumericRangeFilter) {
    QStringList searchColumns;
    searchColumns << "artist"
                  << "album";

    // A hyphen between two numbers makes a range. Both ends belong to it, as the checks with
    // 127.12 and 129 show, and the SQL is a pair of >= and <=.
    auto pQuery(m_queryParser.parseQuery("bpm:127.12-129", searchColumns, ""));

    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setSampleRate(44100);
    pTrack->setBpm(125);
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setBpm(127.12);
    EXPECT_TRUE(pQuery->match(pTrack));
    pTrack->setBpm(129);
    EXPECT_TRUE(pQuery->match(pTrack));

    EXPECT_STREQ(qPrintable(QString("(bpm >= 127.12) AND (bpm <= 129)")),
            qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, MultipleFilters) {
    QStringList searchColumns;
    searchColumns << "artist"
                  << "title";

    // Three kinds of terms in one text: a number range, a quoted text filter and a plain word.
    // They are joined with AND, so the track is completed step by step and matches only after the
    // last one.
    auto pQuery(m_queryParser.parseQuery(
            "bpm:127.12-129 artist:\"fen quorla\" Colorvision", searchColumns, ""));

    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setSampleRate(44100);
    pTrack->setBpm(128.0);
    // The tempo is in range, but artist and title are still empty.
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setArtist("Fen Quorla");
    // The artist filter is now met; the plain word is still missing from both artist and title.
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setTitle("Colorvision");
    EXPECT_TRUE(pQuery->match(pTrack));

    // The artist filter also looks at album_artist, which is not a search column here. The plain
    // word uses the search columns artist and title and appears in lower case in the SQL.
    EXPECT_STREQ(qPrintable(QString("((bpm >= 127.12) AND (bpm <= 129)) AND "
                                    "((artist LIKE '%fen quorla%') OR (album_artist LIKE '%fen quorla%')) AND "
                                    "((artist LIKE '%colorvision%') OR (title LIKE '%colorvision%'))")),
            qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, ExtraFilterAppended) {
    QStringList searchColumns;
    searchColumns << "artist";

    // "1 > 2" is false for every row, so in the database this query would find nothing.
    auto pQuery(m_queryParser.parseQuery("asdf", searchColumns, "1 > 2"));

    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setArtist("zxcv");
    EXPECT_FALSE(pQuery->match(pTrack));
    // The extra filter takes no part in the in-memory match.
    pTrack->setArtist("asdf");
    EXPECT_TRUE(pQuery->match(pTrack));

    // The extra condition goes in front, in brackets of its own, and is joined to the parsed
    // search with AND.
    EXPECT_STREQ(qPrintable(QString("(1 > 2) AND (artist LIKE '%asdf%')")),
            qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, HumanReadableDurationSearch) {
    QStringList searchColumns;
    searchColumns << "artist"
                  << "album";

    // Three notations for the same duration are tried: 1:30, 1m30s and plain seconds. All are
    // converted to seconds, 1 * 60 + 30 = 90, so the SQL is the same each time.
    auto pQuery(m_queryParser.parseQuery("duration:1:30", searchColumns, ""));
    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setSampleRate(44100);
    pTrack->setDuration(91.0);
    // One second more is already too much, as there is no operator and the values must be equal.
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setDuration(90.0);
    EXPECT_TRUE(pQuery->match(pTrack));
    EXPECT_STREQ(qPrintable(QString("duration = 90")), qPrintable(pQuery->toSql()));

    pQuery = m_queryParser.parseQuery("duration:1m30s", searchColumns, "");
    pTrack->setDuration(91.0);
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setDuration(90.0);
    EXPECT_TRUE(pQuery->match(pTrack));
    EXPECT_STREQ(qPrintable(QString("duration = 90")), qPrintable(pQuery->toSql()));

    pQuery = m_queryParser.parseQuery("duration:90", searchColumns, "");
    pTrack->setDuration(91.0);
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setDuration(90.0);
    EXPECT_TRUE(pQuery->match(pTrack));
    EXPECT_STREQ(qPrintable(QString("duration = 90")), qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, HumanReadableDurationSearchWithOperators) {
    QStringList searchColumns;
    searchColumns << "artist"
                  << "album";

    // The operator comes before the duration and is kept, while the notation is turned into
    // seconds: >1:30 becomes > 90.
    auto pQuery(m_queryParser.parseQuery("duration:>1:30", searchColumns, ""));
    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setSampleRate(44100);
    pTrack->setDuration(89.0);
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setDuration(91.0);
    EXPECT_TRUE(pQuery->match(pTrack));
    EXPECT_STREQ(qPrintable(QString("duration > 90")), qPrintable(pQuery->toSql()));

    pQuery = m_queryParser.parseQuery("duration:>=90", searchColumns, "");
    pTrack->setDuration(89.0);
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setDuration(90.0);
    // With >= the limit of 90 seconds itself is accepted.
    EXPECT_TRUE(pQuery->match(pTrack));
    EXPECT_STREQ(qPrintable(QString("duration >= 90")), qPrintable(pQuery->toSql()));

    pQuery = m_queryParser.parseQuery("duration:>=1:30", searchColumns, "");
    pTrack->setDuration(89.0);
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setDuration(90.0);
    EXPECT_TRUE(pQuery->match(pTrack));
    EXPECT_STREQ(qPrintable(QString("duration >= 90")), qPrintable(pQuery->toSql()));

    // 2:30 is 2 * 60 + 30 = 150 seconds, so 151 is too long and 89 is short enough.
    pQuery = m_queryParser.parseQuery("duration:<2:30", searchColumns, "");
    pTrack->setDuration(151.0);
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setDuration(89.0);
    EXPECT_TRUE(pQuery->match(pTrack));
    EXPECT_STREQ(qPrintable(QString("duration < 150")), qPrintable(pQuery->toSql()));

    pQuery = m_queryParser.parseQuery("duration:<=2:30", searchColumns, "");
    pTrack->setDuration(191.0);
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setDuration(150.0);
    // Exactly 150 seconds still passes with <=. The next two blocks repeat this limit as 150 and
    // as 2m30s.
    EXPECT_TRUE(pQuery->match(pTrack));
    EXPECT_STREQ(qPrintable(QString("duration <= 150")), qPrintable(pQuery->toSql()));

    pQuery = m_queryParser.parseQuery("duration:<=150", searchColumns, "");
    pTrack->setDuration(191.0);
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setDuration(150.0);
    EXPECT_TRUE(pQuery->match(pTrack));
    EXPECT_STREQ(qPrintable(QString("duration <= 150")), qPrintable(pQuery->toSql()));

    pQuery = m_queryParser.parseQuery("duration:<=2m30s", searchColumns, "");
    pTrack->setDuration(191.0);
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setDuration(150.0);
    EXPECT_TRUE(pQuery->match(pTrack));
    EXPECT_STREQ(qPrintable(QString("duration <= 150")), qPrintable(pQuery->toSql()));

    // Minutes may stand alone: 2m is 2 * 60 = 120 seconds.
    pQuery = m_queryParser.parseQuery("duration:<=2m", searchColumns, "");
    pTrack->setDuration(191.0);
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setDuration(110.0);
    EXPECT_TRUE(pQuery->match(pTrack));
    EXPECT_STREQ(qPrintable(QString("duration <= 120")), qPrintable(pQuery->toSql()));

    // A colon with nothing after it counts as zero seconds, so 2: is 120 as well.
    pQuery = m_queryParser.parseQuery("duration:<=2:", searchColumns, "");
    pTrack->setDuration(191.0);
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setDuration(110.0);
    EXPECT_TRUE(pQuery->match(pTrack));
    EXPECT_STREQ(qPrintable(QString("duration <= 120")), qPrintable(pQuery->toSql()));

    // The part after the colon is read as a number of seconds and not padded to two digits: 1:3 is
    // 60 + 3 = 63, not 90. A track of 60 seconds is therefore too short.
    pQuery = m_queryParser.parseQuery("duration:>=1:3", searchColumns, "");
    pTrack->setDuration(60.0);
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setDuration(150.0);
    EXPECT_TRUE(pQuery->match(pTrack));
    EXPECT_STREQ(qPrintable(QString("duration >= 63")), qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, HumanReadableDurationSearchwithRangeFilter) {
    QStringList searchColumns;
    searchColumns << "artist"
                  << "album";

    // Both ends of a range can be written as durations. 2:30 is 150 and 3:20 is 3 * 60 + 20 = 200,
    // so 80 is outside while 150 and 199 are inside.
    auto pQuery(m_queryParser.parseQuery("duration:2:30-3:20", searchColumns, ""));
    TrackPointer pTrack(Track::createUncached(QFileInfo(), SecurityTokenPointer()));
    pTrack->setSampleRate(44100);
    pTrack->setDuration(80.0);
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setDuration(150.0);
    EXPECT_TRUE(pQuery->match(pTrack));
    pTrack->setDuration(199.0);
    EXPECT_TRUE(pQuery->match(pTrack));
    EXPECT_STREQ(qPrintable(QString("(duration >= 150) AND (duration <= 200)")),
            qPrintable(pQuery->toSql()));

    // The ends are converted separately, so a range may mix notations. The blocks from here on
    // must all give the same SQL as the first.
    pQuery = m_queryParser.parseQuery("duration:2:30-200", searchColumns, "");
    pTrack->setSampleRate(44100);
    pTrack->setDuration(80.0);
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setDuration(150.0);
    EXPECT_TRUE(pQuery->match(pTrack));
    pTrack->setDuration(199.0);
    EXPECT_TRUE(pQuery->match(pTrack));
    EXPECT_STREQ(qPrintable(QString("(duration >= 150) AND (duration <= 200)")),
            qPrintable(pQuery->toSql()));

    pQuery = m_queryParser.parseQuery("duration:150-200", searchColumns, "");
    pTrack->setSampleRate(44100);
    pTrack->setDuration(80.0);
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setDuration(150.0);
    EXPECT_TRUE(pQuery->match(pTrack));
    pTrack->setDuration(199.0);
    EXPECT_TRUE(pQuery->match(pTrack));
    EXPECT_STREQ(qPrintable(QString("(duration >= 150) AND (duration <= 200)")),
            qPrintable(pQuery->toSql()));

    pQuery = m_queryParser.parseQuery("duration:2m30s-3m20s", searchColumns, "");
    pTrack->setSampleRate(44100);
    pTrack->setDuration(80.0);
    EXPECT_FALSE(pQuery->match(pTrack));
    pTrack->setDuration(150.0);
    EXPECT_TRUE(pQuery->match(pTrack));
    pTrack->setDuration(199.0);
    EXPECT_TRUE(pQuery->match(pTrack));
    EXPECT_STREQ(qPrintable(QString("(duration >= 150) AND (duration <= 200)")),
            qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, CrateFilter) {
    const QString searchTerm = "test";
    // The query is parsed before the crate and the tracks exist. That the checks below still
    // succeed shows that crate membership is not fixed at parse time.
    auto pQuery(m_queryParser.parseQuery(QString("crate: %1").arg(searchTerm), QStringList(), ""));

    // The paths start from the current directory, so the tests have to be run from the directory
    // that contains src/test.
    const QString locationA = QDir::currentPath() + "/src/test/id3-test-data/cover-test-jpg.mp3";
    const QString locationB = QDir::currentPath() + "/src/test/id3-test-data/cover-test-png.mp3";

    Crate testCrate;
    testCrate.setName(searchTerm);
    CrateId testCrateId;
    // insertCrate fills in testCrateId, which addCrateTracks needs further down, so the crate has
    // to be inserted first.
    collection()->insertCrate(testCrate, &testCrateId);

    const TrackId trackAId = addTrackByLocation(locationA);
    // A separate Track object with the id that the collection assigned. Crates list their tracks
    // by id, so the object needs the real one to be recognized as a member.
    TrackPointer pTrackA(Track::createUncachedWithId(QFileInfo(locationA), trackAId));
    const TrackId trackBId = addTrackByLocation(locationB);
    TrackPointer pTrackB(Track::createUncachedWithId(QFileInfo(locationB), trackBId));

    QList<TrackId> trackIds;
    trackIds << trackAId;
    // Only track A goes into the crate. Track B is in the collection too and serves as the
    // counterexample.
    collection()->addCrateTracks(testCrateId, trackIds);

    EXPECT_TRUE(pQuery->match(pTrackA));
    EXPECT_FALSE(pQuery->match(pTrackB));

    EXPECT_STREQ(qPrintable(m_crateFilterQuery.arg(searchTerm)), qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, ShortCrateFilter) {
    const QString crateName = "somecrate";
    const QString searchTerm = "ecrat";

    QStringList searchColumns;
    // With crate among the search columns, a plain word is also compared with crate names, without
    // a crate: filter.
    searchColumns << "crate"
                  << "artist"
                  << "comment";
    auto pQuery(m_queryParser.parseQuery(QString("%1").arg(searchTerm), searchColumns, ""));

    const QString locationA = QDir::currentPath() + "/src/test/id3-test-data/cover-test-jpg.mp3";
    const QString locationB = QDir::currentPath() + "/src/test/id3-test-data/cover-test-png.mp3";
    const QString locationC = QDir::currentPath() + "/src/test/id3-test-data/artist.mp3";

    Crate testCrate;
    testCrate.setName(crateName);
    CrateId testCrateId;
    collection()->insertCrate(testCrate, &testCrateId);

    const TrackId trackAId = addTrackByLocation(locationA);
    TrackPointer pTrackA(Track::createUncachedWithId(QFileInfo(locationA), trackAId));
    const TrackId trackBId = addTrackByLocation(locationB);
    TrackPointer pTrackB(Track::createUncachedWithId(QFileInfo(locationB), trackBId));
    const TrackId trackCId = addTrackByLocation(locationC);
    TrackPointer pTrackC(Track::createUncachedWithId(QFileInfo(locationC), trackCId));
    // Track C is in no crate and can be found only through its comment, which contains the word as
    // part of somecrate.
    pTrackC->setComment("garbage somecrate garbage");

    QList<TrackId> trackIds;
    trackIds << trackAId;
    collection()->addCrateTracks(testCrateId, trackIds);

    // Found through its crate: ecrat is a part of the name somecrate, so a piece of the name is
    // enough.
    EXPECT_TRUE(pQuery->match(pTrackA));
    // Track B is in no crate and has the word in none of the searched columns.
    EXPECT_FALSE(pQuery->match(pTrackB));
    EXPECT_TRUE(pQuery->match(pTrackC));
}

TEST_F(SearchQueryParserTest, CrateFilterEmpty) {
    // Only a blank follows the colon, which counts as no argument. The filter adds no condition,
    // and even a track that is in no crate matches.
    auto pQuery(m_queryParser.parseQuery("crate: ", QStringList(), ""));

    TrackPointer pTrackA(Track::createUncached(QFileInfo(), SecurityTokenPointer()));

    EXPECT_TRUE(pQuery->match(pTrackA));

    EXPECT_STREQ(qPrintable(QString("")), qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, CrateFilterQuote) {
    const QString searchTerm = "test with whitespace";
    // The quotes keep the blanks in the crate name; without them the name would end after the
    // first word. They do not appear in the SQL.
    auto pQuery(m_queryParser.parseQuery(
            QString("crate: \"%1\"").arg(searchTerm), QStringList(), ""));

    const QString locationA = QDir::currentPath() + "/src/test/id3-test-data/cover-test-jpg.mp3";
    const QString locationB = QDir::currentPath() + "/src/test/id3-test-data/cover-test-png.mp3";

    Crate testCrate;
    testCrate.setName(searchTerm);
    CrateId testCrateId;
    collection()->insertCrate(testCrate, &testCrateId);

    const TrackId trackAId = addTrackByLocation(locationA);
    TrackPointer pTrackA(Track::createUncachedWithId(QFileInfo(locationA), trackAId));
    const TrackId trackBId = addTrackByLocation(locationB);
    TrackPointer pTrackB(Track::createUncachedWithId(QFileInfo(locationB), trackBId));

    QList<TrackId> trackIds;
    trackIds << trackAId;
    collection()->addCrateTracks(testCrateId, trackIds);

    EXPECT_TRUE(pQuery->match(pTrackA));
    EXPECT_FALSE(pQuery->match(pTrackB));

    EXPECT_STREQ(qPrintable(m_crateFilterQuery.arg(searchTerm)), qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, CrateFilterWithOther) {
    const QString searchTerm = "test";
    // The crate name ends at the blank, and artist: starts a second filter. No search columns are
    // needed, since both terms name their field.
    auto pQuery(m_queryParser.parseQuery(
            QString("crate: %1 artist: asdf").arg(searchTerm), QStringList(), ""));

    const QString locationA = QDir::currentPath() + "/src/test/id3-test-data/cover-test-jpg.mp3";
    const QString locationB = QDir::currentPath() + "/src/test/id3-test-data/cover-test-png.mp3";

    Crate testCrate;
    testCrate.setName(searchTerm);
    CrateId testCrateId;
    collection()->insertCrate(testCrate, &testCrateId);

    const TrackId trackAId = addTrackByLocation(locationA);
    TrackPointer pTrackA(Track::createUncachedWithId(QFileInfo(locationA), trackAId));
    const TrackId trackBId = addTrackByLocation(locationB);
    TrackPointer pTrackB(Track::createUncachedWithId(QFileInfo(locationB), trackBId));

    QList<TrackId> trackIds;
    trackIds << trackAId;
    collection()->addCrateTracks(testCrateId, trackIds);

    // Both tracks get the same artist, so only the crate can make the difference. This changes the
    // objects in memory, which is what match() looks at.
    pTrackA->setArtist("asdf");
    pTrackB->setArtist("asdf");

    EXPECT_TRUE(pQuery->match(pTrackA));
    EXPECT_FALSE(pQuery->match(pTrackB));

    // The crate filter becomes a subquery in brackets, joined with AND. As in MultipleFilters, the
    // artist filter covers album_artist too.
    EXPECT_STREQ(qPrintable(QString("(") + m_crateFilterQuery.arg(searchTerm) +
                         ") AND ((artist LIKE '%asdf%') OR (album_artist LIKE '%asdf%'))"),
            qPrintable(pQuery->toSql()));
}

TEST_F(SearchQueryParserTest, CrateFilterWithCrateFilterAndNegation) {
    const QString searchTermA = "testA'1";
    // A single quote inside an SQL string has to be doubled, or it would end the string. The crate
    // is stored under the plain name, and the doubled form is expected only in the SQL.
    const QString searchTermAEsc = "testA''1";
    const QString searchTermB = "testB";

    auto pQueryA(m_queryParser.parseQuery(
            QString("crate: %1 crate: %2").arg(searchTermA, searchTermB), QStringList(), ""));

    const QString locationA = QDir::currentPath() + "/src/test/id3-test-data/cover-test-jpg.mp3";
    const QString locationB = QDir::currentPath() + "/src/test/id3-test-data/cover-test-png.mp3";

    Crate testCrateA;
    testCrateA.setName(searchTermA);
    CrateId testCrateAId;
    collection()->insertCrate(testCrateA, &testCrateAId);

    Crate testCrateB;
    testCrateB.setName(searchTermB);
    CrateId testCrateBId;
    collection()->insertCrate(testCrateB, &testCrateBId);

    const TrackId trackAId = addTrackByLocation(locationA);
    TrackPointer pTrackA(Track::createUncachedWithId(QFileInfo(locationA), trackAId));
    const TrackId trackBId = addTrackByLocation(locationB);
    TrackPointer pTrackB(Track::createUncachedWithId(QFileInfo(locationB), trackBId));

    QList<TrackId> trackIdsA;
    // Crate A gets both tracks and crate B only track A. That way each of the two queries below
    // picks out exactly one track.
    trackIdsA << trackAId << trackBId;
    collection()->addCrateTracks(testCrateAId, trackIdsA);

    QList<TrackId> trackIdsB;
    trackIdsB << trackAId;
    collection()->addCrateTracks(testCrateBId, trackIdsB);

    // Track A is in both crates. Track B fails the second condition, although it meets the first.
    EXPECT_TRUE(pQueryA->match(pTrackA));
    EXPECT_FALSE(pQueryA->match(pTrackB));

    // Each crate filter keeps its own subquery. A single one with both names would ask for one
    // crate that matches both, not for a track that is in two crates.
    EXPECT_STREQ(qPrintable(QString("(") + m_crateFilterQuery.arg(searchTermAEsc) + ") AND (" +
                         m_crateFilterQuery.arg(searchTermB) + ")"),
            qPrintable(pQueryA->toSql()));

    // Now crate A is wanted and crate B excluded, which swaps the results: track A drops out
    // because it is in crate B, and track B remains.
    auto pQueryB(m_queryParser.parseQuery(
            QString("crate: %1 -crate: %2").arg(searchTermA, searchTermB), QStringList(), ""));

    EXPECT_FALSE(pQueryB->match(pTrackA));
    EXPECT_TRUE(pQueryB->match(pTrackB));

    // The NOT stands outside the second subquery, so it excludes tracks that are in crate B.
    // Negating the name inside would instead select tracks that are in some other crate.
    EXPECT_STREQ(qPrintable(QString("(") + m_crateFilterQuery.arg(searchTermAEsc) +
                         ") AND (NOT (" + m_crateFilterQuery.arg(searchTermB) + "))"),
            qPrintable(pQueryB->toSql()));
}

} // namespace
