#pragma once

#include <QList>
#include <QObject>

class Controller;

// Finds the devices of one transport and makes one controller for each.
// The enumerator owns the controllers it made; callers only point at
// them. Created, queried and deleted on the controller thread.
class ControllerEnumerator : public QObject {
    Q_OBJECT
  public:
    ControllerEnumerator();
    ~ControllerEnumerator() override;

    virtual QList<Controller*> queryDevices() = 0;
};
