#pragma once

#include <QDebug>
#include <QString>

#include "track/coverinforelative.h"

// A cover description completed with the absolute location of the track's
// file, so that a relative cover location can be resolved.
class CoverInfo : public CoverInfoRelative {
  public:
    CoverInfo() = default;
    CoverInfo(const CoverInfoRelative& relative, const QString& trackLocation)
            : CoverInfoRelative(relative),
              trackLocation(trackLocation) {
    }
    CoverInfo(const CoverInfo&) = default;
    CoverInfo& operator=(const CoverInfo&) = default;
    ~CoverInfo() override = default;

    // The relative text, then ",trackLocation,".
    QString toText() const;

    QString trackLocation;
};

bool operator==(const CoverInfo& lhs, const CoverInfo& rhs);
bool operator!=(const CoverInfo& lhs, const CoverInfo& rhs);
QDebug operator<<(QDebug dbg, const CoverInfo& info);
