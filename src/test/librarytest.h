#pragma once

#include <QSqlDatabase>

#include <memory>

#include "library/tarvodb.h"
#include "library/trackcollection.h"
#include "test/tarvotest.h"
#include "track/globaltrackcache.h"
#include "util/db/dbconnectionpooler.h"

// The fixture of the library suites: an in-memory library database of its
// own per test with the current schema, a track collection connected to it
// and the process-wide track cache, whose evicted tracks it saves into that
// collection. Test thread only.
class LibraryTest : public TarvoTest, public virtual GlobalTrackCacheSaver {
  protected:
    LibraryTest();
    ~LibraryTest() override;

    const QSqlDatabase& dbConnection() const {
        return m_dbConnection;
    }
    DbConnectionPoolPtr dbConnectionPool() const {
        return m_db.connectionPool();
    }
    TrackCollection* collection() {
        return m_pTrackCollection.get();
    }

    void saveEvictedTrack(Track* pTrack) noexcept override;

  private:
    const TarvoDb m_db;
    const DbConnectionPooler m_dbConnectionPooler;
    QSqlDatabase m_dbConnection;
    std::unique_ptr<TrackCollection> m_pTrackCollection;
};
