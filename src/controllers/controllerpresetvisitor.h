#pragma once

class HidControllerPreset;
class MidiControllerPreset;

// Double dispatch over the preset kinds for code that edits a preset.
class ControllerPresetVisitor {
  public:
    virtual ~ControllerPresetVisitor() = default;
    virtual void visit(HidControllerPreset* pPreset) = 0;
    virtual void visit(MidiControllerPreset* pPreset) = 0;
};

// Double dispatch over the preset kinds for code that only reads a preset
// (a controller takes a copy of the preset of its own kind).
class ConstControllerPresetVisitor {
  public:
    virtual ~ConstControllerPresetVisitor() = default;
    virtual void visit(const HidControllerPreset* pPreset) = 0;
    virtual void visit(const MidiControllerPreset* pPreset) = 0;
};
