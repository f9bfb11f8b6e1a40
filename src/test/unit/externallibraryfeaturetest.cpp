/*
 * Small XML files and an SQLite database, written into a temporary folder, are run through the
 * features that show other players' libraries. The outcome is checked in the import tables, in the
 * labels of the feature's tree and in its track model. For the XML imports, load() activates the
 * feature and waits for the end; after that a list of labels picks the child to activate or
 * right-click. The menu actions then carry a playlist's tracks into the application's own library
 * and playlists, which are read back by track id.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "library/banshee/bansheefeature.h"
#include "library/banshee/bansheeplaylistmodel.h"
#include "library/baseexternaltrackmodel.h"
#include "library/dao/playlistdao.h"
#include "library/rhythmbox/rhythmboxfeature.h"
#include "library/trackcollection.h"
#include "library/traktor/traktorfeature.h"
#include "library/traktor/traktorimporter.h"
#include "library/treeitem.h"
#include "library/treeitemmodel.h"
#include "test/unit/libraryhubfixture.h"
#include "track/track.h"

namespace {

using Rows = QList<QStringList>;

// The Traktor and Rhythmbox features on hand-written files.
class ExternalLibraryFeatureTest : public LibraryHubFixture {
  protected:
    // Creates or overwrites the file and returns its full path, so the input can be written inside
    // a feature's constructor call. The QFile is flushed and closed when the function returns,
    // before the feature gets the path.
    QString write(const QString& name, const QByteArray& content) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    // Activates the feature and waits for its import to end.
    template<typename Feature>
    void load(Feature* pFeature) {
        // Both spies must exist before activate(), or signals sent during the call would be
        // missed.
        QSignalSpy loading(pFeature, &LibraryFeature::featureIsLoading);
        QSignalSpy finished(pFeature, &LibraryFeature::featureLoadingFinished);
        pFeature->activate();
        // No events run between activate() and this check, so the start has to be signalled by the
        // call itself. A failed ASSERT leaves only load(), not the test that called it.
        ASSERT_EQ(1, loading.count());
        // Runs an event loop until the signal arrives, for 30 seconds at most.
        ASSERT_TRUE(finished.wait(30000));
    }

    // The tracks of an own playlist in its order.
    QList<TrackId> playlistTracks(int playlistId) const {
        QList<TrackId> ids;
        for (const QStringList& row :
                select(QStringLiteral("SELECT track_id FROM PlaylistTracks WHERE playlist_id "
                                      "= %1 ORDER BY position")
                                .arg(playlistId))) {
            ids.append(TrackId(row.first().toInt()));
        }
        return ids;
    }

    // Returns each value as text, so rows can be compared with string literals. NULL and empty
    // text both compare equal to "", and the real number 128.0 from round() reads "128".
    Rows select(const QString& statement) const {
        QSqlQuery query(dbConnection());
        EXPECT_TRUE(query.exec(statement)) << statement.toStdString();
        Rows rows;
        while (query.next()) {
            QStringList row;
            for (int i = 0; i < query.record().count(); ++i) {
                row.append(query.value(i).toString());
            }
            rows.append(row);
        }
        return rows;
    }

    // The labels of the tree, children indented below their parents.
    static QStringList labels(LibraryFeature* pFeature) {
        QStringList labels;
        // Visits each parent before its children, adding two spaces per level, so a list Set
        // inside Gigs comes out as "  Set" right after "Gigs". The std::function gives the lambda
        // a name through which it can call itself.
        const std::function<void(const TreeItem*, const QString&)> walk =
                [&](const TreeItem* pItem, const QString& indent) {
                    for (const TreeItem* pChild : pItem->children()) {
                        labels.append(indent + pChild->getLabel());
                        walk(pChild, indent + QStringLiteral("  "));
                    }
                };
        // The cast is not checked at run time: it holds only for features whose child model is a
        // TreeItemModel.
        walk(static_cast<TreeItemModel*>(pFeature->getChildModel())->getRootItem(), QString());
        return labels;
    }

    // Goes down one level per label, starting at the root: {"Gigs", "Set"} finds Gigs among the
    // top rows and then Set among its children. An unknown label gives an invalid index. If
    // siblings share a label, the last of them is taken.
    static QModelIndex childIndex(LibraryFeature* pFeature, const QStringList& path) {
        auto* pModel = static_cast<TreeItemModel*>(pFeature->getChildModel());
        QModelIndex index;
        for (const QString& label : path) {
            QModelIndex found;
            for (int row = 0; row < pModel->rowCount(index); ++row) {
                if (pModel->index(row, 0, index).data().toString() == label) {
                    found = pModel->index(row, 0, index);
                }
            }
            if (!found.isValid()) {
                return QModelIndex();
            }
            index = found;
        }
        return index;
    }

    // Right-clicks the child (closing its menu) and runs a menu slot.
    static void runOnChild(LibraryFeature* pFeature, const QStringList& path, const char* slot) {
        const QModelIndex index = childIndex(pFeature, path);
        ASSERT_TRUE(index.isValid());
        // A menu that runs its own event loop returns only when it is closed. The timer fires
        // inside that loop every 5 ms and closes whatever popup is open, so the right click cannot
        // hang the test.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget* pPopup = QApplication::activePopupWidget()) {
                pPopup->close();
            }
        });
        closer.start(5);
        pFeature->onRightClickChild(QPoint(), index);
        // The slot takes no index, so the right click before it tells the feature which child is
        // meant. invokeMethod() finds the slot by name and returns false if there is none; the
        // direct connection runs it before the call returns.
        ASSERT_TRUE(QMetaObject::invokeMethod(pFeature, slot, Qt::DirectConnection));
    }

    // Keeps the model's row order, so the result also shows whether a playlist's order was
    // respected.
    static QStringList locations(BaseExternalTrackModel* pModel) {
        QStringList locations;
        for (int row = 0; row < pModel->rowCount(); ++row) {
            locations.append(pModel->getTrackLocation(pModel->index(row, 0)));
        }
        return locations;
    }

    // Deleted with its contents when the fixture goes, which is after the features local to a test
    // body.
    QTemporaryDir m_dir;
};

// Two of the four entries can be imported: "Twice" repeats the file of "First", and "No file" has
// no location. The first entry shows the conversions: bitrate 320000 becomes 320, the date
// 1999/6/1 becomes the year 1999, and ranking 204 becomes 4 stars, as 255 becomes 5, at 51 per
// star. The playlists hold two lists called Set in different folders, a key that is not in the
// collection, a smart list that must not appear in the tree, and an empty list that must.
const QByteArray kCollection = R"(<?xml version="1.0" encoding="UTF-8" standalone="no" ?>
<NML VERSION="19"><HEAD COMPANY="www.native-instruments.com" PROGRAM="Traktor"></HEAD>
<COLLECTION ENTRIES="4">
<ENTRY TITLE="First" ARTIST="Artist A">
<LOCATION DIR="/:Music/:House/:" FILE="a.mp3" VOLUME="C:" VOLUMEID="c1"></LOCATION>
<ALBUM TRACK="3" TITLE="Album A"></ALBUM>
<INFO BITRATE="320000" GENRE="House" COMMENT="one &amp; two" KEY="8A" PLAYTIME="215" RANKING="204" RELEASE_DATE="1999/6/1"></INFO>
<TEMPO BPM="127.999" BPM_QUALITY="100"></TEMPO>
</ENTRY>
<ENTRY TITLE="Second" ARTIST="Artist B">
<LOCATION DIR="/:Users/:dj/:Music/:" FILE="b.mp3" VOLUME="Macintosh HD"></LOCATION>
<INFO PLAYTIME="61" RANKING="255"></INFO>
</ENTRY>
<ENTRY TITLE="Twice">
<LOCATION DIR="/:Music/:House/:" FILE="a.mp3" VOLUME="C:"></LOCATION>
</ENTRY>
<ENTRY TITLE="No file"></ENTRY>
</COLLECTION>
<PLAYLISTS><NODE TYPE="FOLDER" NAME="$ROOT"><SUBNODES COUNT="3">
<NODE TYPE="PLAYLIST" NAME="Set"><PLAYLIST ENTRIES="3" TYPE="LIST" UUID="u1">
<ENTRY><PRIMARYKEY TYPE="TRACK" KEY="Macintosh HD/:Users/:dj/:Music/:b.mp3"></PRIMARYKEY></ENTRY>
<ENTRY><PRIMARYKEY TYPE="TRACK" KEY="C:/:Unknown/:x.mp3"></PRIMARYKEY></ENTRY>
<ENTRY><PRIMARYKEY TYPE="TRACK" KEY="C:/:Music/:House/:a.mp3"></PRIMARYKEY></ENTRY>
</PLAYLIST></NODE>
<NODE TYPE="FOLDER" NAME="Gigs"><SUBNODES COUNT="2">
<NODE TYPE="PLAYLIST" NAME="Set"><PLAYLIST ENTRIES="1" TYPE="LIST" UUID="u2">
<ENTRY><PRIMARYKEY TYPE="TRACK" KEY="C:/:Music/:House/:a.mp3"></PRIMARYKEY></ENTRY>
</PLAYLIST></NODE>
<NODE TYPE="SMARTLIST" NAME="Smart"><SMARTLIST UUID="u3"><SEARCH_EXPRESSION VERSION="1" QUERY="$RANKING &gt; 1"></SEARCH_EXPRESSION></SMARTLIST></NODE>
</SUBNODES></NODE>
<NODE TYPE="PLAYLIST" NAME="Empty"><PLAYLIST ENTRIES="0" TYPE="LIST" UUID="u4"></PLAYLIST></NODE>
</SUBNODES></NODE></PLAYLISTS>
</NML>
)";

// The "/:" separators become "/", and the volume is put in front only when it is a drive: "C:",
// "/:Music/:" and "a.mp3" give C:/Music/a.mp3, while "Macintosh HD" is left out of the result. An
// empty folder still gets its slash, as in D:/e.mp3.
TEST_F(ExternalLibraryFeatureTest, TraktorLocationsFromVolumeFolderAndFile) {
    struct Case {
        const char* volume;
        const char* dir;
        const char* file;
        const char* location;
    };
    for (const Case& c : {Case{"C:", "/:Music/:", "a.mp3", "C:/Music/a.mp3"},
                 Case{"Macintosh HD", "/:Users/:dj/:", "b c.mp3", "/Users/dj/b c.mp3"},
                 Case{"", "/:", "d.mp3", "/d.mp3"}, Case{"D:", "", "e.mp3", "D:/e.mp3"}}) {
        EXPECT_EQ(QString(c.location), TraktorImporter::locationOf(c.volume, c.dir, c.file))
                << c.location;
    }
}

TEST_F(ExternalLibraryFeatureTest, TraktorImportsTheCollectionAndItsPlaylistTree) {
    auto pFeature = std::make_unique<TraktorFeature>(nullptr, config(), dbConnectionPool(),
            collection(), write("collection.nml", kCollection));
    // Listens before load(), so that a model shown during the import is recorded too.
    QSignalSpy shown(pFeature.get(), &LibraryFeature::showTrackModel);
    load(pFeature.get());
    EXPECT_EQ(QStringLiteral("Traktor"), pFeature->title().toString());
    // The second entry of a file and one without a location are dropped.
    EXPECT_EQ((Rows{{"First", "Artist A", "Album A", "1999", "House", "one & two", "3", "128",
                      "320", "215", "C:/Music/House/a.mp3", "4", "8A"},
                      {"Second", "Artist B", "", "", "", "", "", "0", "0", "61",
                              "/Users/dj/Music/b.mp3", "5", ""}}),
            select("SELECT title, artist, album, year, genre, comment, tracknumber, "
                   "round(bpm), bitrate, duration, location, rating, key FROM "
                   "traktor_library ORDER BY id"));
    // Playlists keep their folder in the stored name, so that equal names
    // in two folders are both kept; entries not in the collection drop.
    EXPECT_EQ((QStringList{"Set", "Gigs", "  Set", "Empty"}), labels(pFeature.get()));
    // Positions count only the entries that were kept: the unknown x.mp3 stood second in Set, yet
    // First follows at 2 without a gap. The nested list is stored as Gigs/Set, while the tree
    // labels it just Set.
    EXPECT_EQ((Rows{{"Set", "Second", "1"}, {"Set", "First", "2"}, {"Gigs/Set", "First", "1"}}),
            select("SELECT p.name, l.title, t.position FROM traktor_playlist_tracks t JOIN "
                   "traktor_playlists p ON p.id = t.playlist_id JOIN traktor_library l ON "
                   "l.id = t.track_id ORDER BY p.id, t.position"));
    // The model may be shown more than once during the import, so only the last signal is looked
    // at.
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(pFeature->trackModel(), shown.last().first().value<QAbstractItemModel*>());
    EXPECT_EQ(2, pFeature->trackModel()->rowCount());

    // This list has b.mp3 before a.mp3, the reverse of the collection, so the expected order can
    // only come from the playlist's positions.
    pFeature->activateChild(childIndex(pFeature.get(), {"Set"}));
    EXPECT_EQ((QStringList{"/Users/dj/Music/b.mp3", "C:/Music/House/a.mp3"}),
            locations(pFeature->trackModel()));
    // A folder shows nothing of its own.
    shown.clear();
    pFeature->activateChild(childIndex(pFeature.get(), {"Gigs"}));
    EXPECT_TRUE(shown.isEmpty());
    // Two lists carry the label Set; the path picks the one in Gigs, which has a single track.
    pFeature->activateChild(childIndex(pFeature.get(), {"Gigs", "Set"}));
    EXPECT_EQ(QStringList{"C:/Music/House/a.mp3"}, locations(pFeature->trackModel()));
}

// The file is cut before the closing tag of the collection and ended with that of the root, so the
// parser fails on a mismatched tag after it has read good entries. Those entries must not stay in
// the table, and the feature must still report the end of loading, or load() would fail.
TEST_F(ExternalLibraryFeatureTest, ABrokenTraktorCollectionShowsTheBoxAndKeepsNothing) {
    auto pFeature = std::make_unique<TraktorFeature>(nullptr, config(), dbConnectionPool(),
            collection(), write("broken.nml", kCollection.left(kCollection.indexOf("</COLLECTION>"))
                                                      + "</NML>"));
    // Must be in place before load(), since the box opens during it. Each recorded entry is the
    // box's title, a colon and its text.
    DialogAnswerer answerer;
    load(pFeature.get());
    EXPECT_EQ(QStringList{"Error Loading Traktor Library: There was an error loading your "
                          "Traktor library. Some of your Traktor tracks or playlists may not "
                          "have loaded."},
            answerer.m_boxes);
    EXPECT_EQ(QStringLiteral("Traktor"), pFeature->title().toString());
    EXPECT_TRUE(select("SELECT id FROM traktor_library").isEmpty());
}

// A playlist without a name at the top is a playlist, not a folder.
TEST_F(ExternalLibraryFeatureTest, ANamelessTraktorPlaylistCanBeShown) {
    auto pFeature = std::make_unique<TraktorFeature>(nullptr, config(), dbConnectionPool(),
            collection(),
            write("nameless.nml",
                    "<NML><COLLECTION><ENTRY TITLE=\"a\"><LOCATION DIR=\"/:\" FILE=\"a.mp3\" "
                    "VOLUME=\"C:\"/></ENTRY></COLLECTION><PLAYLISTS><NODE TYPE=\"FOLDER\" "
                    "NAME=\"$ROOT\"><SUBNODES><NODE TYPE=\"PLAYLIST\" NAME=\"\"><PLAYLIST>"
                    "<ENTRY><PRIMARYKEY TYPE=\"TRACK\" KEY=\"C:/:a.mp3\"/></ENTRY></PLAYLIST>"
                    "</NODE></SUBNODES></NODE></PLAYLISTS></NML>"));
    load(pFeature.get());
    ASSERT_EQ(QStringList{""}, labels(pFeature.get()));
    // Created after load(), so it counts only the activation of the playlist.
    QSignalSpy shown(pFeature.get(), &LibraryFeature::showTrackModel);
    // A path with one empty label means the nameless child; a path without labels would mean the
    // root.
    pFeature->activateChild(childIndex(pFeature.get(), {""}));
    EXPECT_EQ(1, shown.count());
    EXPECT_EQ(QStringList{"C:/a.mp3"}, locations(pFeature->trackModel()));
}

// Only two of the four entries are imported: the radio entry has another type, and the stream has
// an http location instead of a local file. The encoded "b%20c.wav" has to come out as "b c.wav".
// The date is a count of days: 1998 full years take about 729754 of the 729936, and the remaining
// 180 or so lie in 1999.
QByteArray rhythmboxDatabase(const QString& folder) {
    const QByteArray url = QUrl::fromLocalFile(folder).toEncoded();
    return R"(<?xml version="1.0" standalone="yes"?>
<rhythmdb version="2.0">
  <entry type="song">
    <title>First</title><genre>House</genre><artist>Artist A</artist><album>Album A</album>
    <track-number>3</track-number><duration>215</duration><file-size>1</file-size>
    <location>)" + url + R"(/a.wav</location><date>729936</date><bitrate>320</bitrate>
    <rating>4</rating><comment>one &amp; two</comment><beats-per-minute>128</beats-per-minute>
  </entry>
  <entry type="iradio"><title>Radio</title><location>http://radio.invalid/</location></entry>
  <entry type="song"><title>Second</title><location>)" + url + R"(/b%20c.wav</location></entry>
  <entry type="song"><title>Stream</title><location>http://music.invalid/x.mp3</location></entry>
</rhythmdb>
)";
}

// Only the two static lists are imported; the automatic one and the queue are left out. Set names
// its songs in the reverse order of the database, with an unknown file between them. Lost names
// nothing but the unknown file and so becomes an empty playlist.
QByteArray rhythmboxPlaylists(const QString& folder) {
    const QByteArray url = QUrl::fromLocalFile(folder).toEncoded();
    return R"(<?xml version="1.0"?>
<rhythmdb-playlists>
  <playlist name="My Top Rated" show-browser="false" type="automatic"><conjunction/></playlist>
  <playlist name="Set" show-browser="true" type="static">
    <location>)" + url + R"(/b%20c.wav</location>
    <location>)" + url + R"(/missing.wav</location>
    <location>)" + url + R"(/a.wav</location>
  </playlist>
  <playlist name="Play Queue" type="queue"><location>)" + url + R"(/a.wav</location></playlist>
  <playlist name="Lost" type="static"><location>)" + url + R"(/missing.wav</location></playlist>
</rhythmdb-playlists>
)";
}

TEST_F(ExternalLibraryFeatureTest, RhythmboxImportsSongsAndStaticPlaylists) {
    const QString folder = m_dir.path();
    auto pFeature = std::make_unique<RhythmboxFeature>(nullptr, config(), dbConnectionPool(),
            collection(), write("rhythmdb.xml", rhythmboxDatabase(folder)),
            write("playlists.xml", rhythmboxPlaylists(folder)));
    QSignalSpy shown(pFeature.get(), &LibraryFeature::showTrackModel);
    load(pFeature.get());
    EXPECT_EQ(QStringLiteral("Rhythmbox"), pFeature->title().toString());
    // 729936 days from 1 January of the year 1 is in 1999.
    EXPECT_EQ((Rows{{"First", "Artist A", "Album A", "1999", "House", "one & two", "3", "128",
                      "320", "215", folder + "/a.wav", "4"},
                      {"Second", "", "", "", "", "", "", "0", "0", "0", folder + "/b c.wav",
                              "0"}}),
            select("SELECT title, artist, album, year, genre, comment, tracknumber, "
                   "round(bpm), bitrate, duration, location, rating FROM rhythmbox_library "
                   "ORDER BY id"));
    // Lost keeps its place in the tree although none of its entries could be matched to a song.
    EXPECT_EQ((QStringList{"Set", "Lost"}), labels(pFeature.get()));
    // The import's end shows the tracks through the final activation.
    ASSERT_EQ(1, shown.count());
    // The unknown file stood between these two and is skipped; the others keep their order.
    pFeature->activateChild(childIndex(pFeature.get(), {"Set"}));
    EXPECT_EQ((QStringList{folder + "/b c.wav", folder + "/a.wav"}),
            locations(pFeature->trackModel()));
    pFeature->activateChild(childIndex(pFeature.get(), {"Lost"}));
    EXPECT_EQ(0, pFeature->trackModel()->rowCount());
}

// The first 300 bytes end inside the first song, so not one entry is complete. Unlike the failed
// collection import above, this opens no message box. The playlists file is intact, yet the tree
// must stay empty as well.
TEST_F(ExternalLibraryFeatureTest, ABrokenRhythmboxDatabaseIsOnlyLogged) {
    const QString folder = m_dir.path();
    auto pFeature = std::make_unique<RhythmboxFeature>(nullptr, config(), dbConnectionPool(),
            collection(), write("rhythmdb.xml", rhythmboxDatabase(folder).left(300)),
            write("playlists.xml", rhythmboxPlaylists(folder)));
    DialogAnswerer answerer;
    load(pFeature.get());
    EXPECT_TRUE(answerer.m_boxes.isEmpty());
    EXPECT_TRUE(labels(pFeature.get()).isEmpty());
    EXPECT_TRUE(select("SELECT id FROM rhythmbox_library").isEmpty());
}

// The actions of every external feature on the tracks of a playlist.
TEST_F(ExternalLibraryFeatureTest, APlaylistGoesToAutoDJOrBecomesAnOwnPlaylist) {
    const QString folder = m_dir.path();
    // The actions below add tracks to the application's own library, so both songs get a real
    // audio file here. The source path is relative: the test has to run from the folder that
    // contains src/test.
    for (const char* name : {"a.wav", "b c.wav"}) {
        ASSERT_TRUE(QFile::copy(QStringLiteral("src/test/sine-30.wav"), m_dir.filePath(name)));
    }
    auto pFeature = std::make_unique<RhythmboxFeature>(nullptr, config(), dbConnectionPool(),
            collection(), write("rhythmdb.xml", rhythmboxDatabase(folder)),
            write("playlists.xml", rhythmboxPlaylists(folder)));
    load(pFeature.get());
    PlaylistDAO& playlists = collection()->getPlaylistDAO();
    // The Auto DJ playlist may already exist in the fixture's database; -1 means that there is
    // none by that name.
    int autoDJ = playlists.getPlaylistIdFromName("Auto DJ");
    if (autoDJ == -1) {
        autoDJ = playlists.createPlaylist("Auto DJ", PlaylistDAO::PLHT_AUTODJ);
    }
    ASSERT_NE(-1, autoDJ);

    // With an empty playlist both actions must do nothing: Auto DJ stays empty, and no own
    // playlist called Lost appears.
    runOnChild(pFeature.get(), {"Lost"}, "slotAddToAutoDJ");
    runOnChild(pFeature.get(), {"Lost"}, "slotImportAsTarvoPlaylist");
    EXPECT_TRUE(playlistTracks(autoDJ).isEmpty());
    EXPECT_EQ(-1, playlists.getPlaylistIdFromName("Lost"));

    runOnChild(pFeature.get(), {"Set"}, "slotImportAsTarvoPlaylist");
    const QList<TrackId> ids = playlistTracks(playlists.getPlaylistIdFromName("Set"));
    // The checks below index both entries, so the test has to stop here if one is absent.
    ASSERT_EQ(2, ids.size());
    TrackDAO& tracks = collection()->getTrackDAO();
    EXPECT_EQ(folder + "/b c.wav", tracks.getTrack(ids.at(0))->getLocation());
    EXPECT_EQ(folder + "/a.wav", tracks.getTrack(ids.at(1))->getLocation());
    // Adding at the top must keep the order b, a instead of turning it round. Equal ids also show
    // that the tracks now in the library are found again and not added a second time.
    runOnChild(pFeature.get(), {"Set"}, "slotAddToAutoDJTop");
    EXPECT_EQ(ids, playlistTracks(autoDJ));

    // Loading an imported row adds its file to the library.
    pFeature->activateChild(childIndex(pFeature.get(), {"Set"}));
    // Row 1 of Set is a.wav, which the playlist import has already added, so the track must come
    // back under that same id.
    const TrackPointer pTrack =
            pFeature->trackModel()->getTrack(pFeature->trackModel()->index(1, 0));
    ASSERT_TRUE(pTrack);
    EXPECT_EQ(ids.at(1), pTrack->getId());
}

// A feature gone while its import runs stops and waits for it.
TEST_F(ExternalLibraryFeatureTest, AFeatureGoneWhileImportingWaitsForTheImport) {
    // So many entries keep the import busy long enough to be caught running, both by the
    // isImporting() check and by the destruction of the feature. On a much faster importer the
    // number would have to grow.
    QByteArray database = "<rhythmdb version=\"2.0\">\n";
    for (int i = 0; i < 50000; ++i) {
        database += "<entry type=\"song\"><title>T</title><location>file:///m/" +
                QByteArray::number(i) + ".mp3</location></entry>\n";
    }
    database += "</rhythmdb>\n";
    auto pFeature = std::make_unique<RhythmboxFeature>(nullptr, config(), dbConnectionPool(),
            collection(), write("rhythmdb.xml", database), m_dir.filePath("none.xml"));
    // Called directly, because load() would wait for the end of the import.
    pFeature->activate();
    ASSERT_TRUE(pFeature->isImporting());
    // The destructor returns only after the import has stopped, so the query below reads a table
    // that no longer changes. Fewer than 50000 rows mean that the import was cut short and not run
    // to its end.
    pFeature.reset();
    const Rows rows = select("SELECT COUNT(*) FROM rhythmbox_library");
    ASSERT_EQ(1, rows.size());
    EXPECT_LT(rows.first().first().toInt(), 50000);
}

// A Banshee database written here: its tracks, artists, albums and two
// playlists, the entries of one out of their order of insertion.
QString writeBansheeDatabase(const QString& path, const QString& folder) {
    {
        // The inner block destroys the query and the database handle before removeDatabase() is
        // called; Qt requires that nothing uses a connection any more when it is removed. The
        // connection's own name keeps it apart from the others in the process.
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "banshee-writer");
        database.setDatabaseName(path);
        EXPECT_TRUE(database.open());
        QSqlQuery query(database);
        const QString url = QUrl::fromLocalFile(folder).toString();
        // Durations are in milliseconds: 215999 has to show as 215 seconds, cut and not rounded.
        // In playlist 5 the first entry inserted has ViewOrder 2 and the second has 1, so its
        // order is b c.wav, then a.wav. Playlist 6 has no entries. The second track has neither
        // artist nor album, and must still be listed.
        for (const QString& statement : QStringList{
                     "CREATE TABLE CoreArtists (ArtistID INTEGER PRIMARY KEY, Name TEXT)",
                     "CREATE TABLE CoreAlbums (AlbumID INTEGER PRIMARY KEY, Title TEXT, "
                     "ArtistName TEXT)",
                     "CREATE TABLE CoreTracks (TrackID INTEGER PRIMARY KEY, ArtistID INTEGER, "
                     "AlbumID INTEGER, Title TEXT, Uri TEXT, Duration INTEGER, BitRate "
                     "INTEGER, BPM INTEGER, Year INTEGER, Genre TEXT, Comment TEXT, Rating "
                     "INTEGER, TrackNumber INTEGER)",
                     "CREATE TABLE CorePlaylists (PlaylistID INTEGER PRIMARY KEY, Name TEXT)",
                     "CREATE TABLE CorePlaylistEntries (EntryID INTEGER PRIMARY KEY, "
                     "PlaylistID INTEGER, TrackID INTEGER, ViewOrder INTEGER)",
                     "INSERT INTO CoreArtists VALUES (1, 'Artist A')",
                     "INSERT INTO CoreAlbums VALUES (1, 'Album A', 'Various')",
                     "INSERT INTO CoreTracks VALUES (1, 1, 1, 'First', '" + url +
                             "/a.wav', 215999, 320, 128, 1999, 'House', 'c', 4, 3)",
                     "INSERT INTO CoreTracks VALUES (2, NULL, NULL, 'Second', '" + url +
                             "/b%20c.wav', 1000, 0, 0, 0, NULL, NULL, 0, 0)",
                     "INSERT INTO CorePlaylists VALUES (5, 'Set')",
                     "INSERT INTO CorePlaylists VALUES (6, 'Lost')",
                     "INSERT INTO CorePlaylistEntries VALUES (1, 5, 1, 2)",
                     "INSERT INTO CorePlaylistEntries VALUES (2, 5, 2, 1)"}) {
            EXPECT_TRUE(query.exec(statement)) << statement.toStdString();
        }
        database.close();
    }
    QSqlDatabase::removeDatabase("banshee-writer");
    return path;
}

// Hashes the whole content, so that two calls tell whether the file changed in between.
QByteArray hashOf(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

TEST_F(ExternalLibraryFeatureTest, BansheeIsReadWithoutBeingChanged) {
    const QString folder = m_dir.path();
    // Only this song gets a real file. For a.wav there is just the entry in the database, which is
    // enough to list it but not to load it.
    ASSERT_TRUE(QFile::copy(QStringLiteral("src/test/sine-30.wav"), m_dir.filePath("b c.wav")));
    const QString path = writeBansheeDatabase(m_dir.filePath("banshee.db"), folder);
    // Taken after the writer has closed the database and before the feature is given its path.
    const QByteArray hash = hashOf(path);
    auto pFeature =
            std::make_unique<BansheeFeature>(nullptr, config(), collection(), path);
    BansheePlaylistModel* pModel = pFeature->playlistModel();
    QSignalSpy playlists(pFeature.get(), &BansheeFeature::playlistsLoaded);
    QSignalSpy loaded(pModel, &BansheePlaylistModel::playlistLoaded);
    QSignalSpy shown(pFeature.get(), &LibraryFeature::showTrackModel);
    // The model is shown during this call, while its tracks and the list of playlists arrive later
    // through their own signals, in either order.
    pFeature->activate();
    EXPECT_EQ(1, shown.count());
    ASSERT_TRUE(loaded.wait(10000));
    // The playlists may have arrived while the loop above waited for the tracks. wait() only
    // notices new signals, so waiting regardless could run into the timeout.
    if (playlists.isEmpty()) {
        ASSERT_TRUE(playlists.wait(10000));
    }
    // Lost comes before Set although Set has the lower id and was inserted first.
    EXPECT_EQ((QStringList{"Lost", "Set"}), labels(pFeature.get()));
    ASSERT_EQ(2, pModel->rowCount());
    EXPECT_EQ(folder + "/a.wav", pModel->getTrackLocation(pModel->index(0, 0)));
    // Asks the model for its column numbers instead of fixing them in the test.
    const int title = pModel->fieldIndex(ColumnCache::Title);
    const int artist = pModel->fieldIndex(ColumnCache::Artist);
    const int duration = pModel->fieldIndex(ColumnCache::Duration);
    // The edit role asks for the value itself rather than its display form, so the duration below
    // can be compared as a plain number.
    EXPECT_EQ("First", pModel->index(0, title).data(Qt::EditRole).toString());
    EXPECT_EQ("Artist A", pModel->index(0, artist).data(Qt::EditRole).toString());
    EXPECT_EQ(215, pModel->index(0, duration).data(Qt::EditRole).toInt());

    // A playlist in its own order.
    pFeature->activateChild(childIndex(pFeature.get(), {"Set"}));
    ASSERT_TRUE(loaded.wait(10000));
    // The signal carries the id of the loaded playlist, 5 for Set. The spy still holds the earlier
    // load, hence last().
    EXPECT_EQ(5, loaded.last().first().toInt());
    ASSERT_EQ(2, pModel->rowCount());
    EXPECT_EQ(folder + "/b c.wav", pModel->getTrackLocation(pModel->index(0, 0)));
    EXPECT_EQ(folder + "/a.wav", pModel->getTrackLocation(pModel->index(1, 0)));
    // Only the file that exists loads.
    EXPECT_FALSE(pModel->getTrack(pModel->index(1, 0)));
    const TrackPointer pTrack = pModel->getTrack(pModel->index(0, 0));
    ASSERT_TRUE(pTrack);

    runOnChild(pFeature.get(), {"Set"}, "slotImportAsTarvoPlaylist");
    PlaylistDAO& ownPlaylists = collection()->getPlaylistDAO();
    // The entry for a.wav has no file and drops out, so the own playlist holds a single track,
    // under the id that getTrack() gave it.
    EXPECT_EQ(QList<TrackId>{pTrack->getId()},
            playlistTracks(ownPlaylists.getPlaylistIdFromName("Set")));
    runOnChild(pFeature.get(), {"Lost"}, "slotImportAsTarvoPlaylist");
    EXPECT_EQ(-1, ownPlaylists.getPlaylistIdFromName("Lost"));
    // The feature has to be gone before the hash is taken, so that anything it does to the file up
    // to its end is covered by the comparison.
    pFeature.reset();
    EXPECT_EQ(hash, hashOf(path));
}

} // namespace
