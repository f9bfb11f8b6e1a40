#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include "library/tarvodb.h"
#include "test/tarvotest.h"
#include "util/db/dbconnectionpooled.h"
#include "util/db/dbconnectionpooler.h"

// An in-memory library database with the full schema on the test thread,
// without the track collection: for the storage objects that need no Track.
class LibraryDbFixture : public TarvoTest {
  protected:
    LibraryDbFixture()
            : m_db(config(), true),
              m_pooler(m_db.connectionPool()),
              m_database(DbConnectionPooled(m_db.connectionPool())) {
        m_schemaCreated = TarvoDb::initDatabaseSchema(m_database);
    }

    QSqlDatabase database() const {
        return m_database;
    }

    // Runs a statement that must succeed; returns the first value of the
    // first row (invalid when there is none).
    QVariant exec(const QString& statement) const {
        QSqlQuery query(m_database);
        EXPECT_TRUE(query.exec(statement)) << qPrintable(statement);
        return query.next() ? query.value(0) : QVariant();
    }

    // A library row with its location row; returns the library id.
    int insertTrackRow(const QString& location, double duration = 0.0) const {
        QSqlQuery query(m_database);
        query.prepare("INSERT INTO track_locations (location, filename, directory, "
                      "fs_deleted, needs_verification) VALUES (:location, :filename, "
                      ":directory, 0, 0)");
        const int slash = location.lastIndexOf('/');
        query.bindValue(":location", location);
        query.bindValue(":filename", location.mid(slash + 1));
        query.bindValue(":directory", location.left(slash));
        EXPECT_TRUE(query.exec());
        const QVariant locationId = query.lastInsertId();
        query.prepare("INSERT INTO library (location, duration, tarvo_deleted) "
                      "VALUES (:location, :duration, 0)");
        query.bindValue(":location", locationId);
        query.bindValue(":duration", duration);
        EXPECT_TRUE(query.exec());
        return query.lastInsertId().toInt();
    }

    bool m_schemaCreated = false;

  private:
    const TarvoDb m_db;
    const DbConnectionPooler m_pooler;
    QSqlDatabase m_database;
};
