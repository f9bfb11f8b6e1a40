/*
 * Adds a name to the typed id of DbEntity; the protected constructors leave creation to derived
 * classes, and the name is not checked here.
 */
#pragma once

#include <QString>

#include "library/crate/dbentity.h"

// A stored value with an id and a name.
template<typename T>
class DbNamedEntity : public DbEntity<T> {
  public:
    ~DbNamedEntity() override = default;

    const QString& getName() const {
        return m_name;
    }
    void setName(const QString& name) {
        m_name = name;
    }

  protected:
    DbNamedEntity() = default;
    explicit DbNamedEntity(T id)
            : DbEntity<T>(id) {
    }

  private:
    QString m_name;
};
