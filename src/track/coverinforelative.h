#pragma once

#include <QDebug>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

// Where a track's cover comes from and how it was chosen, with the 16-bit
// checksum of the image. The numeric values of the enumerations are what
// the library database keeps.
class CoverInfoRelative {
  public:
    enum Source : qint32 {
        UNKNOWN = 0,
        GUESSED = 1,
        USER_SELECTED = 2,
    };

    enum Type : qint32 {
        NONE = 0,
        METADATA = 1,
        FILE = 2,
    };

    CoverInfoRelative() = default;
    CoverInfoRelative(const CoverInfoRelative&) = default;
    CoverInfoRelative& operator=(const CoverInfoRelative&) = default;
    virtual ~CoverInfoRelative() = default;

    // "type,source,location,0xhash", for log output.
    QString toRelativeText() const;

    Source source = UNKNOWN;
    Type type = NONE;
    // For FILE: the image file relative to the track's folder (or absolute);
    // empty for METADATA and NONE.
    QString coverLocation;
    quint16 hash = 0;
};

bool operator==(const CoverInfoRelative& lhs, const CoverInfoRelative& rhs);
bool operator!=(const CoverInfoRelative& lhs, const CoverInfoRelative& rhs);
QDebug operator<<(QDebug dbg, const CoverInfoRelative& info);

Q_DECLARE_METATYPE(CoverInfoRelative)
