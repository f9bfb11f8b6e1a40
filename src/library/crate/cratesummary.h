#pragma once

#include "library/crate/crate.h"

// A crate with the number and total duration of its tracks that are not
// hidden in the library.
class CrateSummary : public Crate {
  public:
    explicit CrateSummary(CrateId id = CrateId())
            : Crate(id),
              m_trackCount(0),
              m_trackDuration(0.0) {
    }
    ~CrateSummary() override = default;

    uint getTrackCount() const {
        return m_trackCount;
    }
    void setTrackCount(uint trackCount) {
        m_trackCount = trackCount;
    }
    // Seconds.
    double getTrackDuration() const {
        return m_trackDuration;
    }
    void setTrackDuration(double trackDuration) {
        m_trackDuration = trackDuration;
    }

  private:
    uint m_trackCount;
    double m_trackDuration;
};
