/*
 * Adds two flags, locked and Auto DJ source, to an entity with an id and a name.
 */
#pragma once

#include "library/crate/crateid.h"
#include "library/crate/dbnamedentity.h"

// A named, unordered set of library tracks.
class Crate : public DbNamedEntity<CrateId> {
  public:
    // Both flags start off, whatever id is given.
    explicit Crate(CrateId id = CrateId())
            : DbNamedEntity(id),
              m_locked(false),
              m_autoDjSource(false) {
    }
    ~Crate() override = default;

    bool isLocked() const {
        return m_locked;
    }
    // Called without an argument it locks; unlocking needs an explicit false.
    void setLocked(bool locked = true) {
        m_locked = locked;
    }
    // The crate feeds the Auto DJ.
    bool isAutoDjSource() const {
        return m_autoDjSource;
    }
    void setAutoDjSource(bool autoDjSource = true) {
        m_autoDjSource = autoDjSource;
    }

  private:
    bool m_locked;
    bool m_autoDjSource;
};
