#pragma once

#include <QList>
#include <QMetaType>
#include <QSet>

#include "util/db/dbid.h"

// The row id of a crate; negative is invalid (not stored yet).
class CrateId : public DbId {
  public:
    constexpr CrateId() = default;
    explicit constexpr CrateId(value_type value)
            : DbId(value) {
    }
    explicit CrateId(const QVariant& variant)
            : DbId(variant) {
    }
};

Q_DECLARE_METATYPE(CrateId)
Q_DECLARE_METATYPE(QList<CrateId>)
Q_DECLARE_METATYPE(QSet<CrateId>)
