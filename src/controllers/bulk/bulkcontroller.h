#pragma once

#include "controllers/controller.h"

// A controller that talks over USB bulk transfers. Its presets are read
// and written as HID presets; the device side belongs to each subclass.
class BulkController : public Controller {
    Q_OBJECT
  public:
    void accept(ControllerVisitor* pVisitor) override;
};
