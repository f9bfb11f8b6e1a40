#pragma once

class QSqlDatabase;

// An object that lives on one database connection.
class SqlStorage {
  public:
    virtual ~SqlStorage() = default;

    // Fixes inconsistent rows before the storage is connected.
    virtual void repairDatabase(QSqlDatabase database) = 0;
    virtual void connectDatabase(QSqlDatabase database) = 0;
    virtual void disconnectDatabase() = 0;
};
