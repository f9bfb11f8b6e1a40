#pragma once

#include <QList>
#include <QMetaType>
#include <QSet>

#include "util/db/dbid.h"

// The row id of a track in the library's track table. The default value is
// the invalid id -1.
class TrackId : public DbId {
  public:
    constexpr TrackId() = default;
    explicit constexpr TrackId(value_type value)
            : DbId(value) {
    }
    explicit TrackId(const QVariant& variant)
            : DbId(variant) {
    }
};

Q_DECLARE_METATYPE(TrackId)
Q_DECLARE_METATYPE(QList<TrackId>)
Q_DECLARE_METATYPE(QSet<TrackId>)
