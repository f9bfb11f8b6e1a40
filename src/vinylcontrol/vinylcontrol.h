#pragma once

// One deck's timecode decoder as the processor and the manager see it:
// an enable switch and whether it is on. Called from the GUI thread and
// the processor's thread; implementations guard their own state.
class VinylControl {
  public:
    virtual ~VinylControl() = default;

    virtual bool isEnabled() const = 0;
    virtual void toggleVinylControl(bool enable) = 0;
};
