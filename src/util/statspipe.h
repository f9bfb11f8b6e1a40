#pragma once

#include <atomic>

#include "util/fifo.h"
#include "util/statreport.h"

class StatsManager;

// The pipe of one reporting thread: that thread writes, only the manager
// reads. Destroying it (at the thread's exit) hands its remaining reports
// to the manager first.
class StatsPipe : public FIFO<StatReport> {
  public:
    static constexpr SINT kCapacity = 1024;

    explicit StatsPipe(StatsManager* pManager);
    ~StatsPipe() override;

  private:
    friend class StatsManager;
    // Set by the constructor, cleared by the manager's destructor; both
    // under the manager's pipe-list mutex.
    std::atomic<StatsManager*> m_pManager;
};
