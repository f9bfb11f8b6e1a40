#pragma once

class QSqlDatabase;

// The interface of the table access objects: each is bound to one thread's
// connection by initialize() before any other call.
class DAO {
  public:
    virtual ~DAO() = default;
    virtual void initialize(const QSqlDatabase& database) = 0;
};
