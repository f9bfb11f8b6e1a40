#pragma once

#include <QList>

#include "controllers/midi/midienumerator.h"

// Makes one controller per node of the FireWire bus. The list only grows:
// a second query appends controllers for the same nodes. Deleting the
// enumerator deletes them and shuts the node layer down.
class Hss1394Enumerator : public MidiEnumerator {
    Q_OBJECT
  public:
    static constexpr unsigned int kNodeIndexes = 40;

    Hss1394Enumerator();
    ~Hss1394Enumerator() override;

    QList<Controller*> queryDevices() override;

  private:
    QList<Controller*> m_devices; // owned
};
