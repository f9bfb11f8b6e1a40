#pragma once

#include <array>

// How well one deck's decoder reads the timecode, for the widgets that
// show the signal.
struct VinylSignalQualityReport {
    // Side of the square scope picture.
    static constexpr int kScopeSize = 100;

    int deck = -1;              // 0-based
    float timecodeQuality = 0;  // 0 (nothing) to 1 (perfect)
    // Brightness of the decoded signal, row by row.
    std::array<unsigned char, kScopeSize * kScopeSize> scope{};
};

// Receives the reports on the GUI thread while it is registered with the
// vinyl-control manager.
class VinylSignalQualityListener {
  public:
    virtual ~VinylSignalQualityListener() = default;
    virtual void onVinylSignalQualityUpdate(const VinylSignalQualityReport& report) = 0;
};
