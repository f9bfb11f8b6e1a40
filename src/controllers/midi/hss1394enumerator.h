#pragma once

#include <QList>

#include "controllers/midi/midienumerator.h"

class Hss1394Controller;

// Makes one controller per node of the FireWire bus. A rescan keeps the
// controller of each node still at its index with its GUID, makes new ones
// for new nodes and deletes the others. Deleting the enumerator deletes
// them and shuts the node layer down.
class Hss1394Enumerator : public MidiEnumerator {
    Q_OBJECT
  public:
    static constexpr unsigned int kNodeIndexes = 40;

    Hss1394Enumerator();
    ~Hss1394Enumerator() override;

    QList<Controller*> queryDevices() override;

  private:
    QList<Hss1394Controller*> m_devices; // owned, in index order
};
