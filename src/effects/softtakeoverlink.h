#pragma once

class ControlObject;
class SoftTakeover;

// The soft-takeover state of one effect control, over the controllers'
// SoftTakeover. Where the controllers library is not part of the build,
// no value is ever held back. GUI thread.
class SoftTakeoverLink {
  public:
    SoftTakeoverLink();
    ~SoftTakeoverLink();
    SoftTakeoverLink(const SoftTakeoverLink&) = delete;
    SoftTakeoverLink& operator=(const SoftTakeoverLink&) = delete;

    // 3/128 of the parameter range.
    static constexpr double kDefaultThreshold = 0.0234375;

    // True when the new parameter must be dropped; remembers it either way.
    bool ignore(ControlObject* pControl, double newParameter);
    void ignoreNext();
    void setThreshold(double threshold);

  private:
    SoftTakeover* m_pSoftTakeover;
};
