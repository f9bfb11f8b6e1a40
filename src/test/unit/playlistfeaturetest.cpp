/*
 * Runs the playlist feature and the session history through their slots, with a DialogAnswerer
 * replying to the dialogs. A test sets up playlists through the PlaylistDAO, selects one with pick
 * or a remembered index, puts an answerer in place where a dialog may open, and then calls the
 * slot. Results are read from the database, the sidebar tree, the shown table and the files
 * written. SetlogFeatureTest builds on the same fixture and adds tracks that it plays by emitting
 * the player's signal. Selection and answers have to be ready before the slot is called, because
 * it runs to its end within the call.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include "library/dao/playlistdao.h"
#include "library/library.h"
#include "library/playlistfeature.h"
#include "library/playlisttablemodel.h"
#include "library/setlogfeature.h"
#include "mixer/playerinfo.h"
#include "library/treeitem.h"
#include "test/unit/analyzertesthelpers.h"
#include "test/unit/libraryhubfixture.h"
#include "track/track.h"

namespace {

// The user's playlists through the feature, its dialogs answered by the
// test.
class PlaylistFeatureTest : public LibraryHubFixture {
  protected:
    // Three tracks with distinct artists and titles are enough to tell one playlist order from
    // another and to let a search by title match a single one.
    PlaylistFeatureTest()
            : m_pFeature(m_pLibrary->playlistFeature()),
              m_playlists(collection()->getPlaylistDAO()) {
        m_trackIds = FileLibrary::insertTracks(dbConnection(), 0, 3,
                [](int i, QString* pArtist, QString* pTitle, QString* pAlbum) {
                    *pArtist = QStringLiteral("Artist %1").arg(i);
                    *pTitle = QStringLiteral("Title %1").arg(i);
                    *pAlbum = QString();
                });
    }

    // Reads the labels of the sidebar tree and not the database, so a test that uses it also
    // checks that the feature refreshed its tree. Without a table model the list is empty.
    QStringList playlistNames() const {
        QStringList names;
        const TreeItem* pRoot = m_pFeature->tableModel() ? rootItem() : nullptr;
        for (int row = 0; pRoot && row < pRoot->childCount(); ++row) {
            names.append(pRoot->child(row)->getLabel());
        }
        return names;
    }

    const TreeItem* rootItem() const {
        // The cast is unchecked and relies on the feature's child model being a TreeItemModel.
        return static_cast<TreeItemModel*>(m_pFeature->getChildModel())->getRootItem();
    }

    // A menu action of the feature.
    void call(const char* slot) {
        // The slot is found by its name at run time, so a misspelt or renamed one fails here and
        // not in the compiler. The direct connection runs it before the call returns, dialogs
        // included. A failed ASSERT leaves just this helper; the test goes on.
        ASSERT_TRUE(QMetaObject::invokeMethod(m_pFeature, slot, Qt::DirectConnection)) << slot;
    }

    // Remembers the playlist's item, as opening its menu does.
    void pick(int playlistId) {
        const QModelIndex index = m_pFeature->indexOfPlaylist(playlistId);
        // An invalid index means that the tree has no item for the playlist; nothing is activated
        // then, and an earlier choice stays in force.
        ASSERT_TRUE(index.isValid());
        m_pFeature->activateChild(index);
    }

    int createWithTracks(const QString& name, const QList<TrackId>& trackIds) {
        const int playlistId = m_playlists.createPlaylist(name);
        m_playlists.appendTracksToPlaylist(trackIds, playlistId);
        return playlistId;
    }

    static QStringList readLines(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        // Splitting at runs of line ends and skipping empty parts makes files with \n and \r\n
        // read alike. A file that cannot be opened gives an empty list as well, which the export
        // test asserts against.
        return QString::fromUtf8(file.readAll()).split(QRegExp("[\r\n]+"), Qt::SkipEmptyParts);
    }

    PlaylistFeature* m_pFeature;
    // A reference to the collection's own DAO, not a second one, so the tests' changes are made
    // through the same object that the collection hands out.
    PlaylistDAO& m_playlists;
    QList<TrackId> m_trackIds;
};

TEST_F(PlaylistFeatureTest, CreatedNamesFollowTheRules) {
    m_playlists.createPlaylist(QStringLiteral("set"));
    struct Case {
        // Replies in the order in which the dialogs ask. In the second case set is taken and the
        // spaces are blank, so two boxes appear before Fresh is accepted; in the third the null
        // string stands for a cancelled dialog.
        QStringList answers;
        QString created;
        QStringList boxes;
    };
    const QString failed = QStringLiteral("Playlist Creation Failed: ");
    const QList<Case> cases = {
            {{QStringLiteral("  Warm up  ")}, QStringLiteral("Warm up"), {}},
            {{QStringLiteral("set"), QStringLiteral("   "), QStringLiteral("Fresh")},
                    QStringLiteral("Fresh"),
                    {failed + QStringLiteral("A playlist by that name already exists."),
                            failed + QStringLiteral("A playlist cannot have a blank name.")}},
            {{QString()}, QString(), {}},
    };
    for (const Case& c : cases) {
        // A new answerer for every case, so that boxes and unused replies do not carry over to the
        // next.
        DialogAnswerer answerer(c.answers);
        const QStringList before = playlistNames();
        m_pFeature->slotCreatePlaylist();
        QStringList added = playlistNames();
        // Playlists of earlier cases stay in the tree, so the old names are taken out and what is
        // left is what this case added: after the first case that is Warm up, although set is
        // listed too.
        for (const QString& name : before) {
            added.removeOne(name);
        }
        EXPECT_EQ(c.created.isNull() ? QStringList() : QStringList{c.created}, added)
                << c.answers.join('|').toStdString();
        EXPECT_EQ(c.boxes, answerer.m_boxes);
        if (!c.created.isNull()) {
            // The new playlist is shown.
            EXPECT_EQ(m_playlists.getPlaylistIdFromName(c.created),
                    m_pFeature->tableModel()->getPlaylist());
        }
    }
}

TEST_F(PlaylistFeatureTest, DuplicatingCopiesTheTracksAndTheOldNameEndsIt) {
    const int original = createWithTracks(QStringLiteral("House"), m_trackIds);
    // The original is locked so that the copy can be shown to start unlocked.
    m_playlists.setPlaylistLocked(original, true);
    pick(original);
    {
        DialogAnswerer answerer({QStringLiteral("House")});
        call("slotDuplicatePlaylist");
        // One question and no second try: the playlist's own name ends the duplication, while
        // creating a playlist asks again when the name is taken.
        EXPECT_EQ(1, answerer.m_questions);
    }
    EXPECT_EQ(QStringList{QStringLiteral("House")}, playlistNames());

    // Picked again, so that the second attempt starts from the original whatever the first one
    // left selected.
    pick(original);
    {
        // The proposed name is taken as it stands.
        DialogAnswerer answerer({QStringLiteral("House copy")});
        call("slotDuplicatePlaylist");
    }
    const int copy = m_playlists.getPlaylistIdFromName(QStringLiteral("House copy"));
    ASSERT_NE(-1, copy);
    // The lists are compared in order, so the copy must keep the sequence and not just the set of
    // tracks.
    EXPECT_EQ(m_trackIds, m_playlists.getTrackIds(copy));
    EXPECT_FALSE(m_playlists.isPlaylistLocked(copy));
    EXPECT_EQ(copy, m_pFeature->tableModel()->getPlaylist());
}

TEST_F(PlaylistFeatureTest, ALockedPlaylistIsNeitherRenamedNorDeleted) {
    const int playlistId = createWithTracks(QStringLiteral("Keep"), m_trackIds);
    pick(playlistId);
    call("slotTogglePlaylistLock");
    ASSERT_TRUE(m_playlists.isPlaylistLocked(playlistId));
    // A reply is ready although none should be used: if the lock were ignored, the rename would go
    // through and the name check below would fail.
    DialogAnswerer answerer({QStringLiteral("Other")});
    call("slotRenamePlaylist");
    call("slotDeletePlaylist");
    // The lock is respected silently, with neither a question nor a message box.
    EXPECT_EQ(0, answerer.m_questions);
    EXPECT_TRUE(answerer.m_boxes.isEmpty());
    EXPECT_EQ(QStringLiteral("Keep"), m_playlists.getPlaylistName(playlistId));

    call("slotTogglePlaylistLock");
    // Once unlocked, the same slots work on the item picked at the start; the spaces around the
    // new name are trimmed.
    answerer.setAnswers({QStringLiteral("  Other ")});
    call("slotRenamePlaylist");
    EXPECT_EQ(QStringLiteral("Other"), m_playlists.getPlaylistName(playlistId));
    EXPECT_EQ(QStringList{QStringLiteral("Other")}, playlistNames());
    call("slotDeletePlaylist");
    EXPECT_EQ(-1, m_playlists.getPlaylistIdFromName(QStringLiteral("Other")));
    EXPECT_TRUE(playlistNames().isEmpty());
}

// The name comes from the part before the first dot, so my.set.m3u becomes my. If that name is
// taken, a number is added: set and set1 exist, so set.m3u becomes set2.
TEST_F(PlaylistFeatureTest, ImportedFilesGetFreeNamesFromTheirBaseNames) {
    m_playlists.createPlaylist(QStringLiteral("set"));
    m_playlists.createPlaylist(QStringLiteral("set1"));
    QTemporaryDir folder;
    // A real file: a playlist imports the tracks it finds.
    const QString location = QDir(folder.path()).filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(analyzertest::writeWavFile(
            location, 44100, 2, 4410, [](int frame, int) { return 0.1f * (frame % 7); }));
    // The track is in the library before the import, so its id is known and can be compared with
    // what the playlists hold.
    const TrackPointer pTrack = collection()->getTrackDAO().getOrAddTrack(location, false, nullptr);
    ASSERT_NE(nullptr, pTrack);
    for (const char* name : {"set.m3u", "my.set.m3u"}) {
        QFile file(QDir(folder.path()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(location.toUtf8() + "\n");
    }
    // Two files are chosen at once, as quoted names without a folder; they are found only because
    // the last folder is set to the temporary one before the slot runs.
    DialogAnswerer answerer({QStringLiteral("\"set.m3u\" \"my.set.m3u\""), QString()});
    // The chooser starts in the last folder.
    config()->setValue(ConfigKey(QStringLiteral("[Library]"),
                               QStringLiteral("LastImportExportPlaylistDirectory")),
            folder.path());
    call("slotCreateImportPlaylist");
    const int set2 = m_playlists.getPlaylistIdFromName(QStringLiteral("set2"));
    const int my = m_playlists.getPlaylistIdFromName(QStringLiteral("my"));
    ASSERT_NE(-1, set2);
    ASSERT_NE(-1, my);
    EXPECT_EQ(QList<TrackId>{pTrack->getId()}, m_playlists.getTrackIds(set2));
    EXPECT_EQ(QList<TrackId>{pTrack->getId()}, m_playlists.getTrackIds(my));
    // The last one is shown.
    EXPECT_EQ(my, m_pFeature->tableModel()->getPlaylist());
}

TEST_F(PlaylistFeatureTest, ExportsTakeTheFilterSuffixAndEveryTrack) {
    // Third, first, second: an export sorted by id or by title would not match this order.
    const QList<TrackId> order{m_trackIds.at(2), m_trackIds.at(0), m_trackIds.at(1)};
    const int playlistId = createWithTracks(QStringLiteral("list"), order);
    pick(playlistId);
    // A search in the shown table does not limit the export.
    m_pFeature->tableModel()->search(QStringLiteral("Title 1"));
    // Makes sure that the search did narrow the table to one row; otherwise an export of all three
    // tracks would prove nothing.
    ASSERT_EQ(1, m_pFeature->tableModel()->rowCount());
    QStringList locations;
    for (const TrackId& trackId : order) {
        locations.append(collection()->getTrackDAO().getTrack(trackId)->getLocation());
    }

    QTemporaryDir folder;
    const QDir dir(folder.path());
    struct Case {
        // What the file dialog returns, then the file expected on disk. Without a suffix the
        // filter supplies it, list to list.pls; a known suffix is kept with its case, list.M3U8;
        // an unknown one is kept and extended, list.xyz to list.xyz.m3u.
        QString answer;
        QString filter;
        QString written;
        QString firstLine;
    };
    const QList<Case> cases = {
            {QStringLiteral("list"), QStringLiteral("PLS Playlist (*.pls)"),
                    QStringLiteral("list.pls"), QStringLiteral("[playlist]")},
            {QStringLiteral("list.M3U8"), QString(), QStringLiteral("list.M3U8"),
                    QStringLiteral("#EXTM3U")},
            {QStringLiteral("list.xyz"), QString(), QStringLiteral("list.xyz.m3u"),
                    QStringLiteral("#EXTM3U")},
    };
    for (const Case& c : cases) {
        DialogAnswerer answerer({dir.filePath(c.answer), c.filter});
        call("slotExportPlaylist");
        const QStringList lines = readLines(dir.filePath(c.written));
        // Stops before first() is called on an empty list, which is what a missing file gives.
        ASSERT_FALSE(lines.isEmpty()) << c.written.toStdString();
        EXPECT_EQ(c.firstLine, lines.first()) << c.written.toStdString();
        QStringList written;
        for (const QString& line : lines) {
            for (const QString& location : locations) {
                // Compares the end of the line because a PLS entry has a key before the path, as
                // in File1=, while an M3U entry is the path alone. Other lines match no location
                // and are passed over.
                if (line.endsWith(location)) {
                    written.append(location);
                }
            }
        }
        // Equal lists mean that each track was written once and in playlist order.
        EXPECT_EQ(locations, written) << c.written.toStdString();
    }
}

TEST_F(PlaylistFeatureTest, PlaylistsHoldingTheSelectedTrackAreBold) {
    const int withTrack = createWithTracks(QStringLiteral("A"), {m_trackIds.at(0)});
    createWithTracks(QStringLiteral("B"), {m_trackIds.at(1)});
    const TrackPointer pTrack = collection()->getTrackDAO().getTrack(m_trackIds.at(0));
    // Emitting the library's own signal stands in for a selection in the track table.
    emit m_pLibrary->trackSelected(pTrack);
    const TreeItem* pRoot = rootItem();
    ASSERT_EQ(2, pRoot->childCount());
    for (int row = 0; row < pRoot->childCount(); ++row) {
        // The item's data is the playlist id, so exactly the playlist with the track has to be
        // bold and the other one not.
        EXPECT_EQ(pRoot->child(row)->getData().toInt() == withTrack, pRoot->child(row)->isBold());
    }
    // A null track means that nothing is selected. The root pointer from above is used again,
    // which holds as long as a selection changes the items in place and does not rebuild the tree.
    emit m_pLibrary->trackSelected(TrackPointer());
    for (int row = 0; row < pRoot->childCount(); ++row) {
        EXPECT_FALSE(pRoot->child(row)->isBold());
    }
}

TEST_F(PlaylistFeatureTest, AnalysingAPlaylistQueuesItsTracks) {
    const int playlistId = createWithTracks(QStringLiteral("Batch"), m_trackIds);
    pick(playlistId);
    QSignalSpy requests(m_pFeature, &BasePlaylistFeature::analyzeTracks);
    call("slotAnalyzePlaylist");
    ASSERT_EQ(1, requests.count());
    // The signal carries the ids in one list, in playlist order, so a single request covers the
    // whole playlist.
    EXPECT_EQ(m_trackIds, requests.first().at(0).value<QList<TrackId>>());
}

// The session history.
class SetlogFeatureTest : public PlaylistFeatureTest {
  protected:
    SetlogFeatureTest()
            : m_pSetlog(m_pLibrary->setlogFeature()) {
        // Eight tracks: one to repeat, six to push it out of the recent ones and one to spare.
        // They are inserted one at a time from 100 on, apart from the three of the base fixture,
        // and kept as pointers so that the play counts can be read from them.
        for (int i = 0; i < 8; ++i) {
            m_tracks.append(collection()->getTrackDAO().getTrack(
                    FileLibrary::insertTracks(dbConnection(), 100 + i, 1,
                            [](int n, QString* pArtist, QString* pTitle, QString*) {
                                *pArtist = QStringLiteral("History");
                                *pTitle = QString::number(n);
                            })
                            .first()));
        }
    }

    // Every entry of the playlist in its order (the store's track ids are
    // distinct and unordered).
    QList<TrackId> entries(int playlistId) {
        QList<TrackId> trackIds;
        QSqlQuery query(dbConnection());
        query.prepare(QStringLiteral(
                "SELECT track_id FROM PlaylistTracks WHERE playlist_id = ? ORDER BY position"));
        query.addBindValue(playlistId);
        EXPECT_TRUE(query.exec());
        while (query.next()) {
            trackIds.append(TrackId(query.value(0)));
        }
        return trackIds;
    }

    static void play(const TrackPointer& pTrack) {
        // No deck is involved: the signal of the shared PlayerInfo is what the history listens to.
        // The tests read the result on the next line, so it has to be handled before emit returns.
        emit PlayerInfo::instance().currentPlayingTrackChanged(pTrack);
    }

    SetlogFeature* m_pSetlog;
    QList<TrackPointer> m_tracks;
};

TEST_F(SetlogFeatureTest, EachSessionGetsAPlaylistOfTheDay) {
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // The session has its playlist from the start, before a track is played.
    EXPECT_EQ(today, m_playlists.getPlaylistName(m_pSetlog->currentPlaylistId()));
    EXPECT_EQ(PlaylistDAO::PLHT_SETLOG, m_playlists.getHiddenType(m_pSetlog->currentPlaylistId()));
    m_pSetlog->slotGetNewPlaylist();
    EXPECT_EQ(today + QStringLiteral(" (2)"),
            m_playlists.getPlaylistName(m_pSetlog->currentPlaylistId()));
    m_pSetlog->slotGetNewPlaylist();
    EXPECT_EQ(today + QStringLiteral(" (3)"),
            m_playlists.getPlaylistName(m_pSetlog->currentPlaylistId()));
}

TEST_F(SetlogFeatureTest, ATrackPlayedAgainSoonIsAddedAndCountedOnce) {
    const TrackPointer pFirst = m_tracks.first();
    // Counts are compared with this value and not with zero, so the test does not depend on what
    // the track starts with.
    const int playsBefore = pFirst->getPlayCounter().getTimesPlayed();
    play(pFirst);
    play(pFirst);
    EXPECT_EQ(playsBefore + 1, pFirst->getPlayCounter().getTimesPlayed());
    EXPECT_EQ(QList<TrackId>{pFirst->getId()}, entries(m_pSetlog->currentPlaylistId()));
    // Six others push it out of the recent ones.
    for (int i = 1; i <= SetlogFeature::kRecentTracksCount; ++i) {
        play(m_tracks.at(i));
    }
    play(pFirst);
    EXPECT_EQ(playsBefore + 2, pFirst->getPlayCounter().getTimesPlayed());
    const QList<TrackId> history = entries(m_pSetlog->currentPlaylistId());
    // The first play, the six others and the repeat: 6 + 2 = 8 entries. The immediate repeat added
    // none.
    ASSERT_EQ(SetlogFeature::kRecentTracksCount + 2, history.size());
    EXPECT_EQ(pFirst->getId(), history.last());
    // No track: nothing.
    play(TrackPointer());
    EXPECT_EQ(history, entries(m_pSetlog->currentPlaylistId()));
}

TEST_F(SetlogFeatureTest, JoiningTheCurrentPlaylistMovesTheSessionAfterTheCopy) {
    const int older = m_pSetlog->currentPlaylistId();
    play(m_tracks.at(0));
    m_pSetlog->slotGetNewPlaylist();
    const int current = m_pSetlog->currentPlaylistId();
    play(m_tracks.at(1));
    // Taken after the track was played, so the comparison at the end shows whether joining counts
    // a play again.
    const int playsBefore = m_tracks.at(0)->getPlayCounter().getTimesPlayed();

    // Joining the oldest does nothing: it has no previous one.
    EXPECT_EQ(-1, m_playlists.getPreviousPlaylist(older, PlaylistDAO::PLHT_SETLOG));
    m_pSetlog->setRememberedIndex(m_pSetlog->indexOfPlaylist(older));
    m_pSetlog->slotJoinWithPrevious();
    EXPECT_EQ(current, m_pSetlog->currentPlaylistId());
    EXPECT_NE(-1, m_playlists.getPlaylistIdFromName(m_playlists.getPlaylistName(older)));

    // A locked one cannot be joined.
    m_playlists.setPlaylistLocked(current, true);
    m_pSetlog->setRememberedIndex(m_pSetlog->indexOfPlaylist(current));
    m_pSetlog->slotJoinWithPrevious();
    EXPECT_EQ(current, m_pSetlog->currentPlaylistId());
    // Unlocked again, or the lock would stop the next join before it reached the copy.
    m_playlists.setPlaylistLocked(current, false);

    // A copy that fails leaves the session where it was.
    QSqlQuery query(dbConnection());
    // Every insert into PlaylistTracks now aborts, so the copy into the older playlist fails. The
    // current one must then keep its entry and stay the session's playlist.
    ASSERT_TRUE(query.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON PlaylistTracks "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    m_pSetlog->setRememberedIndex(m_pSetlog->indexOfPlaylist(current));
    m_pSetlog->slotJoinWithPrevious();
    EXPECT_EQ(current, m_pSetlog->currentPlaylistId());
    EXPECT_EQ(QList<TrackId>{m_tracks.at(1)->getId()}, entries(current));
    // Dropped before the join that should succeed, which has to insert rows, as do the later
    // plays.
    ASSERT_TRUE(query.exec(QStringLiteral("DROP TRIGGER refuse")));

    m_pSetlog->setRememberedIndex(m_pSetlog->indexOfPlaylist(current));
    m_pSetlog->slotJoinWithPrevious();
    EXPECT_EQ(older, m_pSetlog->currentPlaylistId());
    // The older playlist's entry comes first and the joined one's after it.
    EXPECT_EQ((QList<TrackId>{m_tracks.at(0)->getId(), m_tracks.at(1)->getId()}),
            entries(older));
    // An unknown type shows that the joined playlist was deleted once its tracks were copied.
    EXPECT_EQ(PlaylistDAO::PLHT_UNKNOWN, m_playlists.getHiddenType(current));
    EXPECT_EQ(playsBefore, m_tracks.at(0)->getPlayCounter().getTimesPlayed());
    // The track still counts as played in this session after the join.
    EXPECT_TRUE(m_tracks.at(0)->getPlayCounter().isPlayed());
    // Later plays go to the joined playlist.
    play(m_tracks.at(2));
    EXPECT_EQ(m_tracks.at(2)->getId(), entries(older).last());
}

} // namespace
