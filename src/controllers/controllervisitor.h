#pragma once

class BulkController;
class HidController;
class MidiController;

// Double dispatch over the controller kinds (the mapping interface picks
// the page of a controller's kind).
class ControllerVisitor {
  public:
    virtual ~ControllerVisitor() = default;
    virtual void visit(BulkController* pController) = 0;
    virtual void visit(HidController* pController) = 0;
    virtual void visit(MidiController* pController) = 0;
};
