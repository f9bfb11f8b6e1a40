#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <thread>

#include "library/baseexternaltrackmodel.h"
#include "library/dao/playlistdao.h"
#include "library/dao/settingsdao.h"
#include "library/itunes/itunesfeature.h"
#include "library/trackcollection.h"
#include "library/treeitem.h"
#include "library/treeitemmodel.h"
#include "test/unit/ituneslibraryxml.h"
#include "test/unit/libraryhubfixture.h"
#include "track/track.h"
#include "util/db/dbconnectionpooled.h"
#include "util/db/dbconnectionpooler.h"

namespace {

const QString kItdbPathKey = QStringLiteral("tarvo.itunesfeature.itdbpath");
// The exporting machine's music folder, gone on this one.
const QByteArray kOldMusicFolder =
        "file://localhost/C:/Users/dj/Music/iTunes/iTunes%20Media/";

using Rows = QList<QStringList>;

// The feature on a library database file; the library files it reads are
// written into a folder that mirrors the exporting machine's layout below
// a root of its own.
class ITunesFeatureTest : public LibraryHubFixture {
  protected:
    ITunesFeatureTest()
            : m_root(m_dir.path() + QStringLiteral("/moved")),
              m_itunesFolder(m_root + QStringLiteral("/Users/dj/Music/iTunes")),
              m_mediaFolder(m_itunesFolder + QStringLiteral("/iTunes Media/Music")) {
        QDir().mkpath(m_mediaFolder);
        m_pFeature = std::make_unique<ITunesFeature>(
                nullptr, config(), dbConnectionPool(), collection());
    }

    // Writes the file, names it as the library in use and imports it.
    void import(const QByteArray& document, const QString& name = "iTunes Music Library.xml") {
        const QString path = writeLibrary(document, name);
        SettingsDAO(dbConnection()).setValue(kItdbPathKey, path);
        activateAndWait(true);
    }

    QString writeLibrary(const QByteArray& document, const QString& name) {
        const QString path = m_itunesFolder + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(document);
        return path;
    }

    void activateAndWait(bool forceReload) {
        QSignalSpy loading(m_pFeature.get(), &LibraryFeature::featureIsLoading);
        QSignalSpy finished(m_pFeature.get(), &LibraryFeature::featureLoadingFinished);
        m_pFeature->activate(forceReload);
        // A small file may be imported already; its end is reported through
        // the event loop all the same.
        ASSERT_EQ(1, loading.count());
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

    int count(const QString& table) const {
        const Rows rows = select(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        return rows.isEmpty() ? -1 : rows.first().first().toInt();
    }

    QStringList playlistLabels() const {
        QStringList labels;
        const TreeItem* pRoot =
                static_cast<TreeItemModel*>(m_pFeature->getChildModel())->getRootItem();
        for (const TreeItem* pChild : pRoot->children()) {
            labels.append(pChild->getLabel());
        }
        return labels;
    }

    QModelIndex playlistIndex(const QString& label) const {
        auto* pModel = static_cast<TreeItemModel*>(m_pFeature->getChildModel());
        for (int row = 0; row < pModel->rowCount(); ++row) {
            const QModelIndex index = pModel->index(row, 0);
            if (index.data().toString() == label) {
                return index;
            }
        }
        return QModelIndex();
    }

    // Right-clicks the playlist (closing its menu) and runs a menu slot.
    void runOnPlaylist(const QString& label, const char* slot) {
        const QModelIndex index = playlistIndex(label);
        ASSERT_TRUE(index.isValid()) << label.toStdString();
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget* pPopup = QApplication::activePopupWidget()) {
                pPopup->close();
            }
        });
        closer.start(5);
        m_pFeature->onRightClickChild(QPoint(), index);
        ASSERT_TRUE(QMetaObject::invokeMethod(m_pFeature.get(), slot, Qt::DirectConnection));
    }

    // A real audio file at the place the library names.
    void placeFile(const QString& name) {
        ASSERT_TRUE(QFile::copy(QStringLiteral("src/test/sine-30.wav"),
                m_mediaFolder + QLatin1Char('/') + name));
    }

    QTemporaryDir m_dir;
    const QString m_root;
    const QString m_itunesFolder;
    const QString m_mediaFolder;
    std::unique_ptr<ITunesFeature> m_pFeature;
};

// The hand-written library: a music folder that moved, four tracks of
// which one is a stream, a system playlist, two playlists of the same
// name, an empty one, one of a missing file and one whose id is taken.
QByteArray handWrittenLibrary() {
    using X = ITunesLibraryXml;
    ITunesLibraryXml xml;
    xml.musicFolder(kOldMusicFolder);
    xml.beginTracks();
    xml.track(101,
            X::text("Name", "First") + X::text("Artist", "Artist A") +
                    X::text("Album", "Album A") + X::text("Album Artist", "Various") +
                    X::text("Genre", "House") + X::text("Grouping", "Warm-up") +
                    X::integer("Year", 1999) + X::text("Comments", "one &amp; two") +
                    X::integer("Track Number", 3) + X::integer("BPM", 128) +
                    X::integer("Bit Rate", 320) + X::integer("Total Time", 215999) +
                    X::integer("Rating", 80) + X::key("Disabled") + "<true/>\n" +
                    X::text("Location", kOldMusicFolder + "Music/a.wav"));
    xml.track(102,
            X::text("Name", "Stream") + X::text("Track Type", "Remote") +
                    X::text("Location", "http://radio.invalid/stream"));
    xml.track(103,
            X::text("Name", "Second") + X::integer("Rating", 100) +
                    X::integer("Total Time", 1000) +
                    X::text("Location", kOldMusicFolder + "Music/b.wav"));
    xml.track(104, X::text("Name", "Gone") +
                    X::text("Location", kOldMusicFolder + "Music/missing.wav"));
    xml.endTracks();
    xml.beginPlaylists();
    xml.playlist(1, "Library", X::key("Master") + "<true/>\n", {101, 103, 104});
    xml.playlist(2, "Set", QByteArray(), {103, 101});
    xml.playlist(3, "Empty", QByteArray(), {}, false);
    xml.playlist(4, "Set", QByteArray(), {101});
    xml.playlist(5, "Films", X::key("Movies") + "<true/>\n", {103});
    xml.playlist(6, "Lost", QByteArray(), {104});
    // The id of "Set" again: neither stored nor added to "Set".
    xml.playlist(2, "Copy", QByteArray(), {104, 103});
    xml.endPlaylists();
    return xml.document();
}

TEST_F(ITunesFeatureTest, ImportsTracksAndPlaylistsWithTheTranslationRule) {
    QSignalSpy loading(m_pFeature.get(), &LibraryFeature::featureIsLoading);
    QSignalSpy shown(m_pFeature.get(), &LibraryFeature::showTrackModel);
    const QString path = writeLibrary(handWrittenLibrary(), "iTunes Music Library.xml");
    SettingsDAO(dbConnection()).setValue(kItdbPathKey, path);
    QSignalSpy finished(m_pFeature.get(), &LibraryFeature::featureLoadingFinished);
    m_pFeature->activate();
    EXPECT_EQ(QStringLiteral("(loading) iTunes"), m_pFeature->title().toString());
    ASSERT_EQ(1, loading.count());
    EXPECT_TRUE(loading.first().at(1).toBool());
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(QStringLiteral("iTunes"), m_pFeature->title().toString());

    // The old folder's part before the text it shares with the library
    // file's path is replaced by the library file's part before it.
    const QString media = m_mediaFolder + QLatin1Char('/');
    EXPECT_EQ((Rows{{"101", "First", "Artist A", "Album A", "Various", "1999", "House",
                      "Warm-up", "one & two", "3", "128", "320", "215", media + "a.wav", "4"},
                      {"103", "Second", "", "", "", "", "", "", "", "", "0", "0", "1",
                              media + "b.wav", "5"},
                      {"104", "Gone", "", "", "", "", "", "", "", "", "0", "0", "0",
                              media + "missing.wav", "0"}}),
            select("SELECT id, title, artist, album, album_artist, year, genre, grouping, "
                   "comment, tracknumber, bpm, bitrate, duration, location, rating FROM "
                   "itunes_library ORDER BY id"));
    // System playlists are neither stored nor shown; the second "Set" gets
    // its id; the empty one ends without taking the next one's items; the
    // one with a taken id is left out with its items.
    EXPECT_EQ((Rows{{"2", "Set"}, {"4", "Set #4"}, {"6", "Lost"}}),
            select("SELECT id, name FROM itunes_playlists ORDER BY id"));
    EXPECT_EQ((Rows{{"2", "103", "1"}, {"2", "101", "2"}, {"4", "101", "1"}, {"6", "104", "1"}}),
            select("SELECT playlist_id, track_id, position FROM itunes_playlist_tracks "
                   "ORDER BY playlist_id, position"));
    EXPECT_EQ((QStringList{"Set", "Set #4", "Lost"}), playlistLabels());

    // The imported tracks are shown, then one playlist in its order.
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(m_pFeature->trackModel(), shown.last().first().value<QAbstractItemModel*>());
    BaseExternalTrackModel* pModel = m_pFeature->trackModel();
    EXPECT_EQ(3, pModel->rowCount());
    m_pFeature->activateChild(playlistIndex("Set"));
    ASSERT_EQ(2, pModel->rowCount());
    EXPECT_EQ(media + "b.wav", pModel->getTrackLocation(pModel->index(0, 0)));
    EXPECT_EQ(media + "a.wav", pModel->getTrackLocation(pModel->index(1, 0)));
}

TEST_F(ITunesFeatureTest, AMusicFolderAfterTheTracksRewritesTheStoredLocations) {
    using X = ITunesLibraryXml;
    ITunesLibraryXml xml;
    xml.beginTracks();
    xml.track(7, X::text("Name", "Late") + X::text("Location", kOldMusicFolder + "Music/a.wav"));
    xml.endTracks();
    xml.beginPlaylists();
    xml.playlist(9, "Only", QByteArray(), {7});
    xml.endPlaylists();
    xml.musicFolder(kOldMusicFolder);
    import(xml.document());
    EXPECT_EQ((Rows{{m_mediaFolder + "/a.wav"}}), select("SELECT location FROM itunes_library"));
    EXPECT_EQ((QStringList{"Only"}), playlistLabels());
}

TEST_F(ITunesFeatureTest, LocationsWithoutATranslationRule) {
    struct Case {
        QByteArray url;
        QString location;
    };
    const Case cases[] = {
            {"file://localhost/C:/Music/a.mp3", "C:/Music/a.mp3"},
            // A path of this system keeps its root.
            {"file://localhost/home/dj/Music/b%20c.mp3", "/home/dj/Music/b c.mp3"},
            {"file:///srv/music/d.flac", "/srv/music/d.flac"},
    };
    using X = ITunesLibraryXml;
    ITunesLibraryXml xml;
    xml.beginTracks();
    int id = 1;
    for (const Case& c : cases) {
        xml.track(id++, X::text("Location", c.url));
    }
    xml.endTracks();
    xml.beginPlaylists();
    xml.endPlaylists();
    import(xml.document());
    Rows expected;
    for (const Case& c : cases) {
        expected.append(QStringList{c.location});
    }
    EXPECT_EQ(expected, select("SELECT location FROM itunes_library ORDER BY id"));
}

TEST_F(ITunesFeatureTest, AFileThatIsNoLibraryShowsTheErrorBox) {
    const QByteArray kBox = "Error Loading iTunes Library: There was an error loading your "
                            "iTunes library. Some of your iTunes tracks or playlists may not "
                            "have loaded.";
    const QByteArray documents[] = {
            // Not well-formed: the reader's error ends the import.
            handWrittenLibrary().left(handWrittenLibrary().size() / 2) + "</key></dict>",
            // Well-formed, but without a track list.
            "<plist><dict><key>Major Version</key><integer>1</integer></dict></plist>",
    };
    for (const QByteArray& document : documents) {
        DialogAnswerer answerer;
        import(document);
        EXPECT_EQ(QStringList{kBox}, answerer.m_boxes);
        EXPECT_EQ(QStringLiteral("iTunes"), m_pFeature->title().toString());
    }
}

TEST_F(ITunesFeatureTest, WithoutAUsableFileTheUserChoosesOne) {
    ASSERT_FALSE(QFile::exists(ITunesFeature::getiTunesMusicPath()));
    const QString path = writeLibrary(handWrittenLibrary(), "chosen.xml");
    {
        // Cancelled: nothing is imported and nothing is stored.
        DialogAnswerer answerer({QString()});
        QSignalSpy loading(m_pFeature.get(), &LibraryFeature::featureIsLoading);
        m_pFeature->activate();
        EXPECT_EQ(1, answerer.m_questions);
        EXPECT_TRUE(loading.isEmpty());
        EXPECT_FALSE(m_pFeature->isImporting());
        EXPECT_TRUE(SettingsDAO(dbConnection()).getValue(kItdbPathKey).isEmpty());
    }
    DialogAnswerer answerer({path, QString()});
    activateAndWait(false);
    EXPECT_EQ(1, answerer.m_questions);
    EXPECT_EQ(path, SettingsDAO(dbConnection()).getValue(kItdbPathKey));
    EXPECT_EQ(3, count("itunes_library"));

    // Shown again without importing; a forced reload reads the changed file.
    QSignalSpy loading(m_pFeature.get(), &LibraryFeature::featureIsLoading);
    m_pFeature->activate();
    EXPECT_TRUE(loading.isEmpty());
    using X = ITunesLibraryXml;
    ITunesLibraryXml xml;
    xml.beginTracks();
    xml.track(1, X::text("Name", "Only one"));
    xml.endTracks();
    writeLibrary(xml.document(), "chosen.xml");
    activateAndWait(true);
    EXPECT_EQ((Rows{{"Only one"}}), select("SELECT title FROM itunes_library"));
    EXPECT_EQ(0, count("itunes_playlists"));
    EXPECT_TRUE(playlistLabels().isEmpty());
    EXPECT_EQ(1, m_pFeature->trackModel()->rowCount());
}

TEST_F(ITunesFeatureTest, PlaylistsGoToAutoDJAndBecomeOwnPlaylists) {
    placeFile("a.wav");
    placeFile("b.wav");
    import(handWrittenLibrary());
    PlaylistDAO& playlists = collection()->getPlaylistDAO();
    int autoDJ = playlists.getPlaylistIdFromName("Auto DJ");
    if (autoDJ == -1) {
        autoDJ = playlists.createPlaylist("Auto DJ", PlaylistDAO::PLHT_AUTODJ);
    }
    ASSERT_NE(-1, autoDJ);

    // The tracks of a missing file give no ids: nothing changes.
    runOnPlaylist("Lost", "slotAddToAutoDJ");
    runOnPlaylist("Lost", "slotImportAsTarvoPlaylist");
    EXPECT_TRUE(playlistTracks(autoDJ).isEmpty());
    EXPECT_EQ(-1, playlists.getPlaylistIdFromName("Lost"));

    runOnPlaylist("Set", "slotImportAsTarvoPlaylist");
    const int own = playlists.getPlaylistIdFromName("Set");
    ASSERT_NE(-1, own);
    const QList<TrackId> ids = playlistTracks(own);
    ASSERT_EQ(2, ids.size());
    TrackDAO& tracks = collection()->getTrackDAO();
    EXPECT_EQ(m_mediaFolder + "/b.wav", tracks.getTrack(ids.at(0))->getLocation());
    EXPECT_EQ(m_mediaFolder + "/a.wav", tracks.getTrack(ids.at(1))->getLocation());
    // A second import of the same name gets a name of its own.
    runOnPlaylist("Set", "slotImportAsTarvoPlaylist");
    EXPECT_EQ(2, select("SELECT id FROM Playlists WHERE name LIKE 'Set%'").size());

    // The top of the queue is below the track that plays.
    runOnPlaylist("Set", "slotAddToAutoDJ");
    runOnPlaylist("Set", "slotAddToAutoDJ");
    runOnPlaylist("Set #4", "slotAddToAutoDJTop");
    const TrackId a = ids.at(1);
    const TrackId b = ids.at(0);
    EXPECT_EQ((QList<TrackId>{b, a, a, b, a}), playlistTracks(autoDJ));
}

// The import writes on a connection of its own while the GUI thread
// writes on the collection's.
TEST_F(ITunesFeatureTest, TheGuiWritesWhileTheLibraryIsImported) {
    constexpr int kTracks = 2000;
    const QString path = writeLibrary(
            ITunesLibraryXml::generated(kTracks, 20, 50), "iTunes Music Library.xml");
    SettingsDAO(dbConnection()).setValue(kItdbPathKey, path);
    QSignalSpy finished(m_pFeature.get(), &LibraryFeature::featureLoadingFinished);
    m_pFeature->activate();
    ASSERT_TRUE(m_pFeature->isImporting());
    PlaylistDAO& playlists = collection()->getPlaylistDAO();
    const int written = playlists.createPlaylist("Written meanwhile");
    EXPECT_NE(-1, written);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(kTracks, count("itunes_library"));
    EXPECT_EQ(20, count("itunes_playlists"));
    EXPECT_EQ(1000, count("itunes_playlist_tracks"));
    EXPECT_EQ(20, playlistLabels().size());
    EXPECT_EQ(written, playlists.getPlaylistIdFromName("Written meanwhile"));
    // Neither connection is left inside a transaction: a write of the
    // GUI's is seen by a connection of another thread.
    EXPECT_NE(-1, playlists.createPlaylist("After"));
    int seen = -1;
    std::thread reader([&] {
        const DbConnectionPooler pooler(dbConnectionPool());
        QSqlQuery query{QSqlDatabase(DbConnectionPooled(dbConnectionPool()))};
        if (query.exec("SELECT COUNT(*) FROM Playlists WHERE name = 'After'") && query.next()) {
            seen = query.value(0).toInt();
        }
    });
    reader.join();
    EXPECT_EQ(1, seen);
}

TEST_F(ITunesFeatureTest, DestroyingTheFeatureCancelsTheImport) {
    constexpr int kTracks = 20000;
    const QString path = writeLibrary(
            ITunesLibraryXml::generated(kTracks, 10, 10), "iTunes Music Library.xml");
    SettingsDAO(dbConnection()).setValue(kItdbPathKey, path);
    m_pFeature->activate();
    ASSERT_TRUE(m_pFeature->isImporting());
    m_pFeature.reset();
    // What was read before the cancel is committed, the rest is not read.
    const int imported = count("itunes_library");
    EXPECT_LT(imported, kTracks);
    EXPECT_GE(imported, 0);
    EXPECT_EQ(0, count("itunes_playlists"));
}

} // namespace
