#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include "preferences/usersettings.h"
#include "util/db/dbconnectionpool.h"

// The one SQLite database of the track library and the pool from which
// every thread takes its own connection to it.
class TarvoDb : public QObject {
  public:
    static const QString kDefaultSchemaFile;
    static const int kRequiredSchemaVersion;

    // Opens nothing: each thread opens its connection through the pool.
    TarvoDb(UserSettingsPointer pConfig, bool inMemoryConnection);
    ~TarvoDb() override;

    DbConnectionPoolPtr connectionPool() const {
        return m_pDbConnectionPool;
    }

    // Brings the schema of the open connection to the version and adds the
    // lookup indexes; on failure tells the user why and returns false.
    // Main thread only.
    static bool initDatabaseSchema(const QSqlDatabase& database,
            const QString& schemaFile = kDefaultSchemaFile,
            int schemaVersion = kRequiredSchemaVersion);

  private:
    DbConnectionPoolPtr m_pDbConnectionPool;
};
