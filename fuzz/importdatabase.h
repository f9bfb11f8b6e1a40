#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <initializer_list>

#include "library/tarvodb.h"

namespace fuzz {

// The program's one in-memory library database for the whole run (a
// fuzzer uses one connection name): the schema is applied once. The tables
// named are emptied for each input. Not open when the schema cannot be
// applied.
inline QSqlDatabase importDatabase(
        const QString& connectionName, std::initializer_list<const char*> tables) {
    static const bool kOpened = [&connectionName] {
        QSqlDatabase database =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        database.setDatabaseName(QStringLiteral(":memory:"));
        return database.open() && TarvoDb::initDatabaseSchema(database);
    }();
    if (!kOpened) {
        return QSqlDatabase();
    }
    QSqlDatabase database = QSqlDatabase::database(connectionName, false);
    QSqlQuery clear(database);
    for (const char* table : tables) {
        clear.exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    }
    return database;
}

} // namespace fuzz
