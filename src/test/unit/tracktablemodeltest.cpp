/*
 * Runs the library, playlist, crate and analysis table models on a database of five known tracks
 * and compares what they show with plain SQL or with lists worked out by hand. The fixture stores
 * the tracks through TrackDAO and keeps their ids in m_trackIds, so a test names a track by its
 * index in kTracks and idsOf turns it into an id. A typical test changes a model's sort, search or
 * table, reads the rows back with rowIds and compares. Where row order is left open, the shown ids
 * are sorted first. Further tests cover the track cache, the column cache, the exports and the
 * cell delegates.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QCoreApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>

#include <memory>
#include <vector>

#include "library/analysislibrarytablemodel.h"
#include "library/basetrackcache.h"
#include "library/columncache.h"
#include "library/coverartdelegate.h"
#include "library/parsercsv.h"
#include "library/crate/crate.h"
#include "library/cratetablemodel.h"
#include "library/librarytablemodel.h"
#include "library/playlisttablemodel.h"
#include "test/librarytest.h"
#include "test/unit/showntext.h"
#include "track/track.h"
#include "util/db/dbconnection.h"

namespace {

// The texts are read as UTF-8, the duration is in seconds, and an empty string stands for a tag
// without a value.
struct TrackFields {
    const char* artist;
    const char* title;
    const char* album;
    const char* tracknumber;
    const char* year;
    double bpm;
    double duration;
    int bitrate;
    int rating;
};

// Ties, accents, case and numbers that sort differently as text.
const TrackFields kTracks[] = {
        {"beta", "Zulu", "x", "10", "1999", 128.0, 90.0, 320, 5},
        {"Alpha", "yankee", "x", "9", "2000", 99.5, 300.0, 192, 0},
        {"Ölsen", "Café", "y", "1", "1999", 140.0, 45.0, 128, 3},
        {"alpha", "asdf", "", "", "", 0.0, 200.0, 256, 1},
        {"Zed", "Asdf two", "z", "2", "2010", 127.0, 60.0, 320, 2},
};

// Every test starts with the rows of kTracks stored anew, at the locations /library/track0.mp3 to
// /library/track4.mp3. Changing a row, or the order of the rows, changes the expected lists
// throughout the tests below.
class TrackTableModelTest : public LibraryTest {
  protected:
    TrackTableModelTest() {
        TrackDAO& trackDao = collection()->getTrackDAO();
        // Adding is bracketed: prepare comes before the first track and finish after the last, and
        // the tests read the tracks only after that.
        trackDao.addTracksPrepare();
        int index = 0;
        for (const TrackFields& fields : kTracks) {
            TrackPointer pTrack = Track::createUncached(
                    QFileInfo(QStringLiteral("/library/track%1.mp3").arg(index++)));
            pTrack->setArtist(QString::fromUtf8(fields.artist));
            pTrack->setTitle(QString::fromUtf8(fields.title));
            pTrack->setAlbum(QString::fromUtf8(fields.album));
            pTrack->setTrackNumber(QString::fromUtf8(fields.tracknumber));
            pTrack->setYear(QString::fromUtf8(fields.year));
            pTrack->setSampleRate(44100);
            pTrack->setBpm(fields.bpm);
            pTrack->setDuration(fields.duration);
            pTrack->setBitrate(fields.bitrate);
            pTrack->setRating(fields.rating);
            const TrackId trackId = trackDao.addTracksAddTrack(pTrack, false);
            // A constructor cannot use the ASSERT macros, since they return a value-less return
            // from the enclosing function. An id that fails to be valid is recorded and still
            // appended, which keeps the later indices aligned.
            EXPECT_TRUE(trackId.isValid());
            m_trackIds.append(trackId);
        }
        trackDao.addTracksFinish();
    }

    // Gives the ids from the top row to the bottom one, so comparing the result directly also
    // checks the order. Column 0 serves for every model, as the id belongs to the row.
    QList<TrackId> rowIds(const BaseSqlTableModel& model) const {
        QList<TrackId> ids;
        for (int row = 0; row < model.rowCount(); ++row) {
            ids.append(model.getTrackId(model.index(row, 0)));
        }
        return ids;
    }

    // Keeps the order of the indices. Tests that sort only the shown ids must therefore list their
    // indices in ascending order, and they rely on ids that grow from one added track to the next.
    QList<TrackId> idsOf(const QList<int>& indices) const {
        QList<TrackId> ids;
        for (int index : indices) {
            ids.append(m_trackIds.at(index));
        }
        return ids;
    }

    // Reads the first column of the result straight from the database, past the model and its
    // cache. A statement that fails is recorded as a test failure and yields an empty list, on
    // which the callers' value(0) gives an invalid QVariant instead of going out of range.
    QList<QVariant> sqlColumn(const QString& sql) const {
        QSqlQuery query(dbConnection());
        EXPECT_TRUE(query.exec(sql)) << qPrintable(sql) << qPrintable(query.lastError().text());
        QList<QVariant> values;
        while (query.next()) {
            values.append(query.value(0));
        }
        return values;
    }

    // The order of the indices becomes the order of the playlist, and an index may occur more than
    // once. Like the other helpers that return a value, it can only use EXPECT, so a failure does
    // not stop the calling test.
    int createPlaylist(const QString& name, const QList<int>& trackIndices,
            PlaylistDAO::HiddenType type = PlaylistDAO::PLHT_VISIBLE) {
        PlaylistDAO& playlistDao = collection()->getPlaylistDAO();
        const int playlistId = playlistDao.createPlaylist(name, type);
        EXPECT_GE(playlistId, 0);
        for (int index : trackIndices) {
            EXPECT_TRUE(playlistDao.appendTrackToPlaylist(m_trackIds.at(index), playlistId));
        }
        return playlistId;
    }

    // A locked crate is stored as locked before its tracks go in, so this counts on addCrateTracks
    // accepting tracks for a locked crate. The lock is checked on the model's side, in
    // removeTracks.
    CrateId createCrate(const QString& name, const QList<int>& trackIndices, bool locked) {
        Crate crate;
        crate.setName(name);
        crate.setLocked(locked);
        CrateId crateId;
        EXPECT_TRUE(collection()->insertCrate(crate, &crateId));
        EXPECT_TRUE(collection()->addCrateTracks(crateId, idsOf(trackIndices)));
        return crateId;
    }

    // Parallel to kTracks: the id at position i belongs to the track in row i.
    QList<TrackId> m_trackIds;
};

TEST_F(TrackTableModelTest, EachColumnSortsAsTheRawOrderBy) {
    // The values of a column in the model's row order equal the values that
    // a hand-written ORDER BY gives; ties may come in either order.
    struct Case {
        const char* column;
        const char* orderBy;
    };
    // Track numbers show why the expression matters: as text the five values sort as "", 1, 10, 2,
    // 9, but cast to integers they sort as 0 (the empty one), 1, 2, 9, 10.
    const Case cases[] = {
            {"artist", "lower(artist)"},
            {"title", "lower(title)"},
            {"album", "lower(album)"},
            {"year", "lower(year)"},
            {"tracknumber", "cast(tracknumber as integer)"},
            {"location", "lower(location)"},
            {"bpm", "bpm"},
            {"duration", "duration"},
            {"bitrate", "bitrate"},
            {"rating", "rating"},
            {"genre", "lower(genre)"},
            {"comment", "lower(comment)"},
            {"timesplayed", "timesplayed"},
            {"datetime_added", "datetime_added"},
            {"filetype", "lower(filetype)"},
    };
    LibraryTableModel model(nullptr, collection());
    for (const Case& c : cases) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            SCOPED_TRACE(std::string(c.column) + (order == Qt::AscendingOrder ? " asc" : " desc"));
            const int column = model.fieldIndex(QString::fromLatin1(c.column));
            ASSERT_GE(column, 0);
            // No select call comes before this, so sort itself has to fill the model, unlike
            // setSort, which the next test uses for the stored order alone.
            model.sort(column, order);
            ASSERT_EQ(static_cast<int>(std::size(kTracks)), model.rowCount());
            QList<QVariant> shown;
            // The values are fetched by id from the database and not through the model's data,
            // because the model formats some columns for display, such as a duration of 200 as
            // 03:20.
            for (const TrackId& trackId : rowIds(model)) {
                shown.append(sqlColumn(QStringLiteral("SELECT %1 FROM library_view WHERE id=%2")
                                               .arg(c.column, trackId.toString()))
                                     .value(0));
            }
            const QString sql = QStringLiteral("SELECT %1 FROM library_view ORDER BY %2 %3")
                                        .arg(QString::fromLatin1(c.column),
                                                tarvo::DbConnection::collateLexicographically(
                                                        QString::fromLatin1(c.orderBy)),
                                                order == Qt::AscendingOrder ? "ASC" : "DESC");
            // Comparing values and not ids lets ties pass: "Alpha" and "alpha" are equal under
            // lower(), but other columns tie with fully equal values, whose ids may come in either
            // order.
            EXPECT_EQ(sqlColumn(sql), shown);
        }
    }
}

// The setting is a list of column name and direction, newest first, with 1 for ascending, -1 for
// descending and a space after each entry. It holds at most three entries, and no column twice.
TEST_F(TrackTableModelTest, ColumnsSortingKeepsTheLastThree) {
    LibraryTableModel model(nullptr, collection());
    struct Step {
        const char* column;
        Qt::SortOrder order;
        const char* stored;
    };
    // The steps build on each other and on the default sort by artist. The third pushes artist out
    // as the oldest; the fourth finds album in the list and only turns its direction; the fifth
    // moves title from last place to first, so nothing is dropped.
    const Step steps[] = {
            {"title", Qt::AscendingOrder, "title 1 artist 1 "},
            {"bpm", Qt::DescendingOrder, "bpm -1 title 1 artist 1 "},
            {"album", Qt::AscendingOrder, "album 1 bpm -1 title 1 "},
            {"album", Qt::DescendingOrder, "album -1 bpm -1 title 1 "},
            {"title", Qt::AscendingOrder, "title 1 album -1 bpm -1 "},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.stored);
        model.setSort(model.fieldIndex(QString::fromLatin1(step.column)), step.order);
        EXPECT_EQ(QString::fromLatin1(step.stored), model.getModelSetting("ColumnsSorting"));
        // The same text must be in the settings table at once, because the second model below
        // learns the order from there and not from the first model.
        EXPECT_EQ(QString::fromLatin1(step.stored),
                sqlColumn("SELECT value FROM settings WHERE name="
                          "'tarvo.db.model.library.ColumnsSorting'")
                        .value(0)
                        .toString());
    }
    // A fresh model reads the stored list back and puts its default sort
    // (the artist) in front, dropping the oldest.
    LibraryTableModel second(nullptr, collection());
    EXPECT_EQ(QStringLiteral("artist 1 title 1 album -1 "), second.getModelSetting("ColumnsSorting"));
    second.setSort(second.fieldIndex(QStringLiteral("year")), Qt::AscendingOrder);
    EXPECT_EQ(QStringLiteral("year 1 artist 1 title 1 "), second.getModelSetting("ColumnsSorting"));
    ASSERT_EQ(3, second.sortColumns().size());

    const int before = second.sortColumns().size();
    // columnCount() is one past the last column. Such a sort is ignored as a whole: neither the
    // list in memory nor the stored setting changes.
    second.setSort(second.columnCount(), Qt::AscendingOrder);
    EXPECT_EQ(before, second.sortColumns().size());
    EXPECT_EQ(QStringLiteral("year 1 artist 1 title 1 "), second.getModelSetting("ColumnsSorting"));
}

TEST_F(TrackTableModelTest, SearchSelectsTheMatchingRows) {
    struct Case {
        const char* search;
        QList<int> tracks; // in artist order
    };
    // Search ignores case and accents: "asdf" finds the titles "asdf" and "Asdf two", and "olsen"
    // finds "Ölsen". A leading minus turns a word round, so "-alpha" leaves tracks 0, 2 and 4.
    // "bpm:>120" keeps 128, 140 and 127 and drops 99.5 and 0. The SQL fragment is plain text that
    // no track contains.
    const Case cases[] = {
            {"", {1, 3, 0, 4, 2}},
            {"asdf", {3, 4}},
            {"ALPHA", {1, 3}},
            {"-alpha", {0, 4, 2}},
            {"bpm:>120", {0, 4, 2}},
            {"olsen", {2}},
            {"nothing-matches-this", {}},
            {"'; DROP TABLE library; --", {}},
    };
    LibraryTableModel model(nullptr, collection());
    model.sort(model.fieldIndex(QStringLiteral("artist")), Qt::AscendingOrder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        // The search refreshes the rows by itself, so no select follows, and it replaces the
        // previous search instead of narrowing it.
        model.search(QString::fromUtf8(c.search));
        QList<TrackId> expected = idsOf(c.tracks);
        QList<TrackId> shown = rowIds(model);
        // "alpha" and "Alpha" tie.
        std::sort(expected.begin(), expected.end());
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(expected, shown);
    }
    // Counted in the library table itself, since the model could still show its rows from the
    // cache after the table had changed.
    EXPECT_EQ(static_cast<int>(std::size(kTracks)),
            sqlColumn("SELECT COUNT(*) FROM library").value(0).toInt());
}

TEST_F(TrackTableModelTest, BpmLockThroughTheCheckState) {
    LibraryTableModel model(nullptr, collection());
    model.select();
    const int bpmColumn = model.fieldIndex(ColumnCache::Bpm);
    const QModelIndex cell = model.index(0, bpmColumn);
    ASSERT_TRUE(cell.isValid());
    const TrackId trackId = model.getTrackId(cell);
    EXPECT_TRUE(model.flags(cell) & Qt::ItemIsEditable);
    EXPECT_EQ(Qt::Unchecked, model.data(cell, Qt::CheckStateRole));

    // The test keeps this pointer so that it can see setData change the very object that the rest
    // of the program shares, and so that the unsaved change stays alive for the checks below.
    TrackPointer pTrack = collection()->getTrackDAO().getTrack(trackId);
    ASSERT_TRUE(pTrack);
    EXPECT_TRUE(model.setData(cell, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(pTrack->isBpmLocked());
    // The live track decides while it is not saved.
    EXPECT_EQ(Qt::Checked, model.data(cell, Qt::CheckStateRole));
    // Locking takes away editing of the value but must leave the check box usable, or the user
    // could not unlock the BPM again.
    EXPECT_FALSE(model.flags(cell) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(cell) & Qt::ItemIsUserCheckable);

    // The check state is refused for a column without a check box, even though the role and the
    // value are valid ones.
    EXPECT_FALSE(model.setData(model.index(0, model.fieldIndex(ColumnCache::Title)),
            Qt::Checked, Qt::CheckStateRole));
}

TEST_F(TrackTableModelTest, DisplayFormats) {
    LibraryTableModel model(nullptr, collection());
    model.sort(model.fieldIndex(QStringLiteral("artist")), Qt::AscendingOrder);
    // The search keeps the sort set just before, which the fixed row numbers below depend on.
    model.search(QStringLiteral("asdf"));
    // Artist order: "alpha" (track 3) then "Zed" (track 4).
    ASSERT_EQ(2, model.rowCount());
    const auto shown = [&model](int row, ColumnCache::Column column) {
        return model.data(model.index(row, model.fieldIndex(column))).toString();
    };
    // A track number that was never given shows as nothing, not as 0. The duration of 200 seconds
    // is 3 * 60 + 20, hence 03:20 with a padded minute, and a play count stands in parentheses
    // even when it is zero.
    EXPECT_EQ(QString(""), shown(0, ColumnCache::TrackNumber));
    EXPECT_EQ(QString("2"), shown(1, ColumnCache::TrackNumber));
    EXPECT_EQ(QString("03:20"), shown(0, ColumnCache::Duration));
    EXPECT_EQ(QString("(0)"), shown(0, ColumnCache::TimesPlayed));
    EXPECT_EQ(QStringLiteral("/library/track3.mp3"), model.getTrackLocation(model.index(0, 0)));
}

// Tags and locations are outside text: the tooltip shows them as they
// are, the markup neither applied nor followed; the cell shows the tag.
TEST_F(TrackTableModelTest, TagsShowAsTheyAreInTooltips) {
    const QString title = QStringLiteral("<b>x</b>");
    const QString artist = QStringLiteral("<img src=\"/dev/zero\"> y");
    // Holds the characters that HTML escapes but no tag. Escaping it without need would put "&lt;"
    // before the user, as a tooltip without tags is taken for plain text.
    const QString album = QStringLiteral("a < b & c");
    const QString location = QStringLiteral("/library/<i>odd.mp3");
    TrackDAO& trackDao = collection()->getTrackDAO();
    trackDao.addTracksPrepare();
    TrackPointer pTrack = Track::createUncached(QFileInfo(location));
    pTrack->setTitle(title);
    pTrack->setArtist(artist);
    pTrack->setAlbum(album);
    ASSERT_TRUE(trackDao.addTracksAddTrack(pTrack, false).isValid());
    trackDao.addTracksFinish();

    LibraryTableModel model(nullptr, collection());
    model.select();
    int row = 0;
    // The new row is looked up by its location, as no sort has been set and its place is not
    // known. If it is not found, row ends at rowCount() and the assertion below stops the test
    // before any index is used.
    while (row < model.rowCount() && model.getTrackLocation(model.index(row, 0)) != location) {
        ++row;
    }
    ASSERT_LT(row, model.rowCount());
    struct Case {
        ColumnCache::Column column;
        QString text;
    };
    for (const Case& c : {Case{ColumnCache::Title, title}, Case{ColumnCache::Artist, artist},
                 Case{ColumnCache::Album, album}, Case{ColumnCache::Location, location}}) {
        SCOPED_TRACE(c.text.toStdString());
        const QModelIndex index = model.index(row, model.fieldIndex(c.column));
        EXPECT_EQ(c.text, model.data(index).toString());
        // The tooltip may be escaped, so it is compared by the text it comes out as, while the
        // cell must hold the raw tag.
        EXPECT_EQ(c.text, shownText(model.data(index, Qt::ToolTipRole).toString()));
    }
    // Text that no tooltip takes for markup stays as it is.
    EXPECT_EQ(album,
            model.data(model.index(row, model.fieldIndex(ColumnCache::Album)), Qt::ToolTipRole)
                    .toString());
}

TEST_F(TrackTableModelTest, OneUrlPerRow) {
    LibraryTableModel model(nullptr, collection());
    model.select();
    ASSERT_GE(model.rowCount(), 2);
    // Three cells of row 0 and one of row 1, as a selection of whole rows delivers them. Dragging
    // must carry two files, not four.
    const QModelIndexList indices = {model.index(0, 0),
            model.index(0, 3),
            model.index(0, 5),
            model.index(1, 2)};
    // The caller of mimeData owns the object, hence the unique_ptr.
    std::unique_ptr<QMimeData> pMimeData(model.mimeData(indices));
    ASSERT_EQ(2, pMimeData->urls().size());
    EXPECT_EQ(QUrl::fromLocalFile(model.getTrackLocation(model.index(0, 0))),
            pMimeData->urls().at(0));
}

TEST_F(TrackTableModelTest, PlaylistPositions) {
    const int playlistId = createPlaylist("set", {0, 1, 2});
    PlaylistTableModel model(nullptr, collection(), "tarvo.db.model.playlist");
    // The table must be chosen before the select; without it the model stays empty, as SelectEdges
    // shows.
    model.setTableModel(playlistId);
    model.select();
    EXPECT_EQ(idsOf({0, 1, 2}), rowIds(model));

    // Appended below the last row.
    EXPECT_EQ(2,
            model.addTracks(QModelIndex(),
                    {QStringLiteral("/library/track3.mp3"), QStringLiteral("/library/track4.mp3")}));
    EXPECT_EQ(idsOf({0, 1, 2, 3, 4}), rowIds(model));

    struct Move {
        int from;
        int to; // -1: below the last row
        QList<int> tracks;
    };
    // Each move starts from the result of the one before. A track lands in front of the row it is
    // dropped on: moving row 0 to row 3 takes track 0 out and puts it before track 3, which gives
    // 1, 2, 0, 3, 4. The second move undoes the first.
    const Move moves[] = {
            {0, 3, {1, 2, 0, 3, 4}},
            {2, 0, {0, 1, 2, 3, 4}},
            {1, -1, {0, 2, 3, 4, 1}},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.from);
        model.moveTrack(model.index(move.from, 0),
                move.to < 0 ? QModelIndex() : model.index(move.to, 0));
        EXPECT_EQ(idsOf(move.tracks), rowIds(model));
    }
    // Positions count from 1 and stay without gaps after the moves, while rows count from 0.
    const int positionColumn = model.fieldIndex(ColumnCache::PlaylistPosition);
    for (int row = 0; row < model.rowCount(); ++row) {
        EXPECT_EQ(row + 1, model.index(row, positionColumn).data().toInt());
    }

    // Both rows refer to the list before the removal: 0, 2, 3, 4, 1 loses tracks 0 and 3. Removing
    // row 0 first and then counting again would take track 4 instead of 3.
    model.removeTracks({model.index(0, 0), model.index(2, 0)});
    EXPECT_EQ(idsOf({2, 4, 1}), rowIds(model));
    // An invalid id is turned down and reported by the return value.
    EXPECT_FALSE(model.appendTrack(TrackId()));
}

TEST_F(TrackTableModelTest, CratesShowNoHiddenTracksAndLockedCratesKeepTheirs) {
    const CrateId crateId = createCrate("open", {0, 1, 2}, false);
    const CrateId lockedId = createCrate("locked", {3, 4}, true);
    // The track is hidden in the library but not taken out of the crate, so the crate model has to
    // filter it out itself.
    ASSERT_TRUE(collection()->hideTracks({m_trackIds.at(1)}));

    CrateTableModel model(nullptr, collection());
    model.selectCrate(crateId);
    model.select();
    QList<TrackId> shown = rowIds(model);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(idsOf({0, 2}), shown);

    CrateTableModel locked(nullptr, collection());
    locked.selectCrate(lockedId);
    locked.select();
    ASSERT_EQ(2, locked.rowCount());
    locked.removeTracks({locked.index(0, 0)});
    EXPECT_EQ(2, locked.rowCount());
    // The row count alone could be out of date, so the stored crate is counted as well.
    EXPECT_EQ(2, collection()->crates().countCrateTracks(lockedId));

    // The open crate showed two tracks, so one must be left, and the model has to refresh itself
    // for that, as the test does not select again.
    model.removeTracks({model.index(0, 0)});
    EXPECT_EQ(1, model.rowCount());
}

TEST_F(TrackTableModelTest, CapabilityValues) {
    const int plain = createPlaylist("plain", {0});
    const int locked = createPlaylist("locked", {0});
    ASSERT_TRUE(collection()->getPlaylistDAO().setPlaylistLocked(locked, true));
    const int history = createPlaylist("2027-01-01", {0}, PlaylistDAO::PLHT_SETLOG);
    // The playlist is looked up first because one of this name may exist already; it is then used
    // with whatever entries it has. The capabilities are expected to follow from the playlist
    // itself and not from its tracks.
    const int autoDj = collection()->getPlaylistDAO().getPlaylistIdFromName("Auto DJ") >= 0
            ? collection()->getPlaylistDAO().getPlaylistIdFromName("Auto DJ")
            : createPlaylist("Auto DJ", {0}, PlaylistDAO::PLHT_AUTODJ);
    const CrateId openCrate = createCrate("open", {0}, false);
    const CrateId lockedCrate = createCrate("locked", {0}, true);

    struct PlaylistCase {
        int playlistId;
        int capabilities;
    };
    // The masks are written as plain numbers so that a changed flag value or a flag added or lost
    // shows up here. Locking an ordinary playlist adds CapLocked and leaves the other bits as they
    // were.
    const PlaylistCase playlistCases[] = {
            {plain, 140255},
            {locked, 140255 | TrackModel::CapLocked},
            {history, 9182},
            {autoDj, 10191},
    };
    for (const PlaylistCase& c : playlistCases) {
        PlaylistTableModel model(nullptr, collection(), "tarvo.db.model.playlist");
        model.setTableModel(c.playlistId);
        // The capabilities are read without a select; setting the table is enough.
        EXPECT_EQ(c.capabilities, model.getCapabilities()) << c.playlistId;
    }
    struct CrateCase {
        CrateId crateId;
        int capabilities;
    };
    // With no crate chosen the model reports the same as for an open crate. The locked one differs
    // by 271358 - 271326 = 32, a single bit.
    const CrateCase crateCases[] = {
            {CrateId(), 271326},
            {openCrate, 271326},
            {lockedCrate, 271358},
    };
    for (const CrateCase& c : crateCases) {
        CrateTableModel model(nullptr, collection());
        if (c.crateId.isValid()) {
            model.selectCrate(c.crateId);
        }
        EXPECT_EQ(c.capabilities, model.getCapabilities()) << qPrintable(c.crateId.toString());
    }
}

TEST_F(TrackTableModelTest, UnsavedEditsDecideTheSearch) {
    // An edited track that is not saved yet matches by its live values.
    LibraryTableModel model(nullptr, collection());
    model.select();
    // The pointer is held to the end of the test, so the edit stays on the live track while the
    // database row still says "beta".
    TrackPointer pTrack = collection()->getTrackDAO().getTrack(m_trackIds.at(0));
    ASSERT_TRUE(pTrack);
    pTrack->setArtist(QStringLiteral("Renamed"));
    ASSERT_TRUE(pTrack->isDirty());
    // Lets queued notices of the edit arrive before the searches, in case the model or its cache
    // is told through the event loop.
    QCoreApplication::processEvents();
    struct Case {
        const char* search;
        QList<int> tracks;
    };
    // The live value has to work in both directions: it adds track 0 to "renamed", removes it from
    // "beta" although the stored artist still matches, and keeps it out of "-renamed".
    const Case cases[] = {
            {"renamed", {0}},
            {"beta", {}},
            {"-renamed", {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        model.search(QString::fromLatin1(c.search));
        QList<TrackId> shown = rowIds(model);
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(idsOf(c.tracks), shown);
    }
    model.search(QStringLiteral("renamed"));
    ASSERT_EQ(1, model.rowCount());
    // The displayed cell must follow the live track too, not just the choice of rows.
    EXPECT_EQ(QStringLiteral("Renamed"),
            model.index(0, model.fieldIndex(ColumnCache::Artist)).data().toString());
}

TEST_F(TrackTableModelTest, SelectEdges) {
    // Before its table is set a model selects nothing.
    PlaylistTableModel unset(nullptr, collection(), "tarvo.db.model.playlist");
    unset.select();
    EXPECT_EQ(0, unset.rowCount());
    EXPECT_EQ(0, unset.columnCount());

    // A search that matches nothing announces no insertion.
    LibraryTableModel model(nullptr, collection());
    model.select();
    int inserted = 0;
    // Connected after the first select, so the rows inserted there are not counted.
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&inserted] { ++inserted; });
    model.search(QStringLiteral("no-such-word"));
    EXPECT_EQ(0, model.rowCount());
    EXPECT_EQ(0, inserted);
    model.search(QString());
    // The five rows come back in one announcement, not one for each row.
    EXPECT_EQ(1, inserted);

    // The preview column of the table sorts at random, in SQL.
    model.setSort(model.fieldIndex(ColumnCache::Preview), Qt::AscendingOrder);
    EXPECT_EQ(QStringLiteral("ORDER BY RANDOM()"), model.tableOrderClause());
    EXPECT_TRUE(model.trackSourceOrderClause().isEmpty());
    model.setSort(model.fieldIndex(ColumnCache::Artist), Qt::AscendingOrder);
    EXPECT_TRUE(model.tableOrderClause().isEmpty());
    // The earlier preview sort stays second.
    EXPECT_EQ(QStringLiteral("ORDER BY ") +
                    tarvo::DbConnection::collateLexicographically("lower(artist)") +
                    QStringLiteral(" ASC, ") +
                    tarvo::DbConnection::collateLexicographically("RANDOM()") +
                    QStringLiteral(" ASC"),
            model.trackSourceOrderClause());
}

TEST_F(TrackTableModelTest, TrackCacheIndex) {
    // The cache belongs to the collection and is shared with the models, so the changes made here
    // reach whatever else reads it.
    std::shared_ptr<BaseTrackCache> pCache = collection()->getTrackSource();
    ASSERT_TRUE(pCache);
    QSignalSpy changed(pCache.get(), &BaseTrackCache::tracksChanged);

    // An empty set does no work and sends no signal, so listeners do not refresh for nothing.
    pCache->updateTracksInIndex(QSet<TrackId>());
    EXPECT_EQ(0, changed.count());
    EXPECT_FALSE(pCache->updateIndexWithQuery("SELECT no_such_column FROM library_view"));

    // Added tracks were read when the storage reported them.
    const TrackId trackId = m_trackIds.at(2);
    EXPECT_TRUE(pCache->isCached(trackId));
    // Takes the track out of the cache only. The row stays in the database, which is why the next
    // update can read it back.
    pCache->slotTracksRemoved({trackId});
    EXPECT_FALSE(pCache->isCached(trackId));
    pCache->updateTracksInIndex({trackId});
    // Exactly one signal up to here also means that neither the failed query nor the removal
    // emitted tracksChanged.
    ASSERT_EQ(1, changed.count());
    EXPECT_TRUE(pCache->isCached(trackId));
    EXPECT_EQ(QStringLiteral("/library/track2.mp3"),
            pCache->data(trackId, pCache->fieldIndex(QStringLiteral("location"))).toString());
    EXPECT_EQ(QString::fromUtf8("Ölsen"),
            pCache->data(trackId, pCache->fieldIndex(QStringLiteral("artist"))).toString());

    // A track without an id writes no record.
    EXPECT_TRUE(pCache->updateTrackInIndex(
            Track::createUncached(QFileInfo(QStringLiteral("/elsewhere/x.mp3")))));
    EXPECT_FALSE(pCache->updateTrackInIndex(TrackPointer()));

    pCache->slotTracksRemoved({trackId});
    EXPECT_FALSE(pCache->isCached(trackId));
}

TEST_F(TrackTableModelTest, AnalysisModelShowsRecentTracks) {
    QSqlQuery query(dbConnection());
    // Tracks 0 and 3 get an old date and so fall out of the recent ones, while the other three
    // keep the date of their insertion. This is done before the model exists, so its first read
    // already sees the old dates.
    ASSERT_TRUE(query.exec(QStringLiteral("UPDATE library SET datetime_added='2000-01-01 10:00:00' "
                                          "WHERE id IN (%1,%2)")
                                   .arg(m_trackIds.at(0).toString(), m_trackIds.at(3).toString())));
    AnalysisLibraryTableModel model(nullptr, collection());
    struct Step {
        void (AnalysisLibraryTableModel::*show)();
        const char* search;
        QList<int> tracks;
    };
    // The view and the search have to combine. "alpha" matches tracks 1 and 3, but 3 is old, so
    // the recent view shows only 1 and the full view shows both.
    const Step steps[] = {
            {&AnalysisLibraryTableModel::showRecentSongs, "", {1, 2, 4}},
            {&AnalysisLibraryTableModel::showAllSongs, "", {0, 1, 2, 3, 4}},
            {&AnalysisLibraryTableModel::showRecentSongs, "alpha", {1}},
            {&AnalysisLibraryTableModel::showAllSongs, "alpha", {1, 3}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.search);
        model.search(QString::fromLatin1(step.search));
        (model.*step.show)();
        EXPECT_EQ(QString::fromLatin1(step.search), model.currentSearch());
        QList<TrackId> shown = rowIds(model);
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(idsOf(step.tracks), shown);
    }
}

TEST_F(TrackTableModelTest, HostileSearchesLeaveTheLibraryAlone) {
    const QString nul = QStringLiteral("a") + QChar(QChar::Null) + QStringLiteral("b");
    // Quotes, comment openers, a null character inside the text, a very long word and incomplete
    // filters. 1e400 is beyond the range of a double, and 99999999 minutes would be about 6
    // billion seconds, more than a 32-bit int holds.
    const QStringList searches = {
            QStringLiteral("'"),
            QStringLiteral("\""),
            QStringLiteral("'; DELETE FROM library; --"),
            QStringLiteral("/* x"),
            QStringLiteral("\\' OR 1=1"),
            nul,
            QString(10000, QLatin1Char('x')),
            QStringLiteral("bpm:1e400"),
            QStringLiteral("duration:99999999:99"),
            QStringLiteral("artist:"),
            QStringLiteral("- -- ---"),
            QStringLiteral("crate:\"a'b\""),
    };
    LibraryTableModel model(nullptr, collection());
    model.sort(model.fieldIndex(ColumnCache::Title), Qt::DescendingOrder);
    for (const QString& search : searches) {
        // Cut to 40 characters, so that the word of 10000 letters does not flood a failure
        // message.
        SCOPED_TRACE(search.left(40).toStdString());
        model.search(search);
        // Only an upper limit, since the test does not fix what such a text matches. What it
        // demands is that the search returns, invents no rows and leaves the tables whole.
        EXPECT_LE(model.rowCount(), static_cast<int>(std::size(kTracks)));
        EXPECT_EQ(static_cast<int>(std::size(kTracks)),
                sqlColumn("SELECT COUNT(*) FROM library").value(0).toInt());
        EXPECT_EQ(QStringLiteral("ok"), sqlColumn("PRAGMA integrity_check").value(0).toString());
    }
    // An empty search afterwards must show all tracks again, so no earlier text may leave the
    // model stuck.
    model.search(QString());
    EXPECT_EQ(static_cast<int>(std::size(kTracks)), model.rowCount());
}

// Needs no database: the cache is built from a bare list of names, and the position of a name in
// that list is its field index.
TEST(ColumnCacheTest, PositionsNamesAndSorts) {
    ColumnCache cache({"id", "artist", "bpm", "location", "tracknumber"});
    struct Case {
        int column;
        int position;
        const char* sort;
    };
    // PlaylistLocation and Location share one name and thus one position. A column whose name is
    // not in the list gives -1, and so does a number cast to the enum that stands for none of the
    // listed columns.
    const Case cases[] = {
            {ColumnCache::Artist, 1, "lower(artist)"},
            {ColumnCache::Bpm, 2, "bpm"},
            {ColumnCache::Location, 3, "lower(location)"},
            {ColumnCache::PlaylistLocation, 3, "lower(location)"},
            {ColumnCache::TrackNumber, 4, "cast(tracknumber as integer)"},
            {ColumnCache::Title, -1, ""},
            {45, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const int position = cache.fieldIndex(static_cast<ColumnCache::Column>(c.column));
        EXPECT_EQ(c.position, position);
        // A sort is asked for only where a position exists, so the empty strings in the table are
        // never compared.
        if (position >= 0) {
            EXPECT_EQ(QString::fromLatin1(c.sort), cache.columnSortForFieldIndex(position));
        }
    }
    // The list has five names, so 5 is the first position past the end and gives an empty name.
    EXPECT_EQ(QString(), cache.columnNameForFieldIndex(5));
    EXPECT_EQ(QStringLiteral("bpm"), cache.columnName(ColumnCache::Bpm));

    // A key sorts by its key_id and not by its text, so both names are in the list. The expression
    // has 26 branches: NULL, 0 and 24 further ids.
    ColumnCache withKey({"id", "key", "key_id"});
    const QString keySort = withKey.columnSortForFieldIndex(1);
    EXPECT_TRUE(keySort.startsWith("CASE key_id WHEN NULL THEN 0 WHEN 0 THEN ")) << qPrintable(keySort);
    EXPECT_TRUE(keySort.endsWith("END"));
    EXPECT_EQ(26, keySort.count("WHEN "));
}

} // namespace

namespace {

// Opened without the Text flag, so "\r\n" arrives unchanged and the tests can check line ends. If
// the file does not open, the failure is recorded and the result is empty.
QString readText(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    return QString::fromUtf8(file.readAll());
}

} // namespace

TEST_F(TrackTableModelTest, CsvExportReadsBack) {
    const int playlistId = createPlaylist("set", {0, 2, 4});
    PlaylistTableModel model(nullptr, collection(), "tarvo.db.model.playlist");
    model.setTableModel(playlistId);
    model.select();
    // Delimiters, quotes and line ends in a value survive.
    const TrackPointer pTrack = collection()->getTrackDAO().getTrack(m_trackIds.at(2));
    ASSERT_TRUE(pTrack);
    pTrack->setTitle(QStringLiteral("Caf\u00e9, \"live\"\nencore"));
    // Selecting again after the edit lets the model take up the new title before the export.
    model.select();

    QTemporaryDir dir;
    struct Case {
        const char* name;
        bool relative;
    };
    for (const Case c : {Case{"absolute", false}, Case{"relative", true}}) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("%1.csv").arg(c.name));
        ASSERT_TRUE(ParserCsv::writeCSVFile(path, &model, c.relative));
        const QString text = readText(path);
        EXPECT_TRUE(text.endsWith(QStringLiteral("\"\r\n")));
        // Reading back with the parser's own tokenizer checks writer and reader together. If the
        // line break in the title split its record, the row count below would be off.
        const QList<QStringList> rows = ParserCsv::tokenize(text.toUtf8(), ',');
        ASSERT_EQ(1 + model.rowCount(), rows.size());

        // Shown columns only, under their headers.
        QStringList header;
        for (int column = 0; column < model.columnCount(); ++column) {
            // Built by the same rule the export is held to: internal columns and the preview
            // column are left out, and the rest keep their order. The fields are therefore looked
            // up by header, as their positions differ from the model's.
            if (!model.isColumnInternal(column) &&
                    column != model.fieldIndex(ColumnCache::Preview)) {
                header.append(model.headerData(column, Qt::Horizontal).toString());
            }
        }
        EXPECT_EQ(header, rows.first());
        const int titleField = header.indexOf(QStringLiteral("Title"));
        ASSERT_GE(titleField, 0);
        // Row 0 is the header, so row 2 is the second playlist entry, the edited track 2, and row
        // 3 is track 4.
        EXPECT_EQ(pTrack->getTitle(), rows.at(2).at(titleField));

        const int locationField = header.indexOf(QStringLiteral("Location"));
        ASSERT_GE(locationField, 0);
        const QString expected = QStringLiteral("/library/track4.mp3");
        // A relative location is counted from the folder of the CSV file, not from the working
        // directory.
        EXPECT_EQ(c.relative ? QDir(dir.path()).relativeFilePath(expected) : expected,
                rows.at(3).at(locationField));
    }

    // Unwritable: a failure, and nothing written.
    EXPECT_FALSE(ParserCsv::writeCSVFile(dir.filePath(QStringLiteral("no/such/dir.csv")), &model,
            false));
}

TEST_F(TrackTableModelTest, ReadableTextExport) {
    // 101 entries: positions from 100 on take three digits.
    QList<int> entries;
    for (int i = 0; i < 101; ++i) {
        // Entry i is track i % 5, so every line can be predicted: positions 10 and 100 are track
        // 4, "Zed", and position 101 starts over with "beta".
        entries.append(i % 5);
    }
    const int playlistId = createPlaylist("long", entries);
    PlaylistTableModel model(nullptr, collection(), "tarvo.db.model.playlist");
    model.setTableModel(playlistId);
    model.select();
    ASSERT_EQ(101, model.rowCount());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    ASSERT_TRUE(ParserCsv::writeReadableTextFile(path, &model, false));
    const QStringList lines = readText(path).split(QLatin1Char('\n'));
    // 101 entries and one empty piece, because the last line ends with a line break too.
    ASSERT_EQ(102, lines.size());
    // Positions are padded to two digits, and the list having more than 99 entries does not widen
    // the earlier ones.
    EXPECT_EQ(QStringLiteral("01. beta - Zulu"), lines.at(0));
    EXPECT_EQ(QStringLiteral("02. Alpha - yankee"), lines.at(1));
    EXPECT_EQ(QStringLiteral("10. Zed - Asdf two"), lines.at(9));
    EXPECT_EQ(QStringLiteral("100. Zed - Asdf two"), lines.at(99));
    EXPECT_EQ(QStringLiteral("101. beta - Zulu"), lines.at(100));
    EXPECT_TRUE(lines.at(101).isEmpty());

    // With the time added, counted from the first row's.
    ASSERT_TRUE(ParserCsv::writeReadableTextFile(path, &model, true));
    const QStringList timed = readText(path).split(QLatin1Char('\n'));
    ASSERT_EQ(102, timed.size());
    EXPECT_EQ(QStringLiteral("01. 0:00:00 beta - Zulu"), timed.at(0));
    // Only the first time is known to be zero. The other lines are checked for their form: a
    // position of two or three digits, a one-digit hour, padded minutes and seconds, then artist
    // and title.
    const QRegularExpression line(QStringLiteral("^\\d{2,3}\\. \\d:\\d\\d:\\d\\d .+ - .+$"));
    for (int i = 0; i < 101; ++i) {
        EXPECT_TRUE(line.match(timed.at(i)).hasMatch()) << qPrintable(timed.at(i));
    }
}

TEST_F(TrackTableModelTest, DelegatesForTheirColumns) {
    LibraryTableModel model(nullptr, collection());
    model.select();
    // Declared after the model, so it is destroyed first, and the delegates, which are its
    // children, go with it.
    QTableView view;
    view.setModel(&model);
    struct Case {
        ColumnCache::Column column;
        const char* delegateClass; // null: none
    };
    // No preview deck exists here: the preview column has none.
    for (const Case c : {Case{ColumnCache::Rating, "StarDelegate"},
                 Case{ColumnCache::Bpm, "BPMDelegate"}, Case{ColumnCache::Preview, nullptr},
                 Case{ColumnCache::CoverArt, "CoverArtDelegate"},
                 Case{ColumnCache::Title, nullptr}}) {
        SCOPED_TRACE(c.column);
        const int column = model.fieldIndex(c.column);
        ASSERT_GE(column, 0);
        QAbstractItemDelegate* pDelegate = model.delegateForColumn(column, &view);
        if (!c.delegateClass) {
            EXPECT_FALSE(pDelegate);
            continue;
        }
        ASSERT_TRUE(pDelegate);
        // The exact class name is compared, so a subclass put in its place would fail here.
        EXPECT_STREQ(c.delegateClass, pDelegate->metaObject()->className());
        EXPECT_EQ(&view, pDelegate->parent());
    }

    // The cover delegate's repaint request becomes a change of that cell.
    auto* pCover = qobject_cast<CoverArtDelegate*>(
            model.delegateForColumn(model.fieldIndex(ColumnCache::CoverArt), &view));
    ASSERT_TRUE(pCover);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const int coverColumn = model.fieldIndex(ColumnCache::CoverArt);
    // Row 2 exists, as the library has five tracks. The signal is emitted by hand, so no cover
    // needs to be loaded.
    emit pCover->coverReadyForCell(2, coverColumn);
    ASSERT_EQ(1, changed.count());
    // Both corners of the changed range are the same cell, so the view repaints that cell and not
    // the whole column or row.
    EXPECT_EQ(model.index(2, coverColumn), changed[0][0].toModelIndex());
    EXPECT_EQ(model.index(2, coverColumn), changed[0][1].toModelIndex());
}

// A column the user can show has a title, not its index.
TEST_F(TrackTableModelTest, EveryColumnTheUserCanShowHasATitle) {
    const int playlistId = createPlaylist("set", {0, 1});
    PlaylistTableModel playlist(nullptr, collection(), "tarvo.db.model.playlist");
    playlist.setTableModel(playlistId);
    playlist.select();
    LibraryTableModel library(nullptr, collection(), "tarvo.db.model.library");
    library.select();
    const CrateId crateId = createCrate("open", {0}, false);
    CrateTableModel crate(nullptr, collection());
    crate.selectCrate(crateId);
    // QAbstractItemModel heads a section with a plain number when nothing else is set, so digits
    // alone mean that no title was given.
    const QRegularExpression bareNumber(QStringLiteral("^[0-9]+$"));
    for (BaseSqlTableModel* pModel :
            std::initializer_list<BaseSqlTableModel*>{&playlist, &library, &crate}) {
        SCOPED_TRACE(pModel->metaObject()->className());
        // Without columns the loop below would pass with nothing checked.
        ASSERT_GT(pModel->columnCount(), 0);
        for (int column = 0; column < pModel->columnCount(); ++column) {
            if (pModel->isColumnInternal(column)) {
                continue;
            }
            const QString title = pModel->headerData(column, Qt::Horizontal).toString();
            EXPECT_FALSE(title.isEmpty() || bareNumber.match(title).hasMatch())
                    << column << " "
                    << qPrintable(pModel->headerData(column, Qt::Horizontal,
                                                     TrackModel::kHeaderNameRole)
                                          .toString())
                    << " is headed \"" << qPrintable(title) << '"';
        }
    }
}
