/*
 * Builds the library environment of a test, from schema to connected collection to track cache,
 * and takes it down starting with the cache, which hands evicted tracks to saveEvictedTrack.
 */
#include "test/librarytest.h"

#include <QCoreApplication>
#include <QEvent>

#include "util/db/dbconnectionpooled.h"

namespace {

void deleteTrack(Track* pTrack) {
    delete pTrack;
}

} // namespace

LibraryTest::LibraryTest()
        : m_db(config(), true),
          m_dbConnectionPooler(m_db.connectionPool()),
          m_dbConnection(DbConnectionPooled(m_db.connectionPool())),
          m_pTrackCollection(std::make_unique<TrackCollection>(config())) {
    TarvoDb::initDatabaseSchema(m_dbConnection, TarvoDb::kDefaultSchemaFile, 28);
    m_pTrackCollection->connectDatabase(m_dbConnection);
    GlobalTrackCache::createInstance(this, deleteTrack);
}

LibraryTest::~LibraryTest() {
    // The cache goes first: its pending evictions are saved through the
    // collection while the collection and its connection still exist.
    GlobalTrackCache::destroyInstance();
    // Runs pending deleteLater calls now, while the collection still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_pTrackCollection->disconnectDatabase();
    m_pTrackCollection.reset();
    // Drops this handle before the pooler and database members are destroyed.
    m_dbConnection = QSqlDatabase();
}

void LibraryTest::saveEvictedTrack(Track* pTrack) noexcept {
    m_pTrackCollection->exportTrackMetadata(pTrack);
    m_pTrackCollection->saveTrack(pTrack);
}
