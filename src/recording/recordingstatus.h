#pragma once

// The values of the recording status control "[Recording]" "status",
// through which the recording manager and the engine's recorder agree.
namespace tarvo {
namespace recording {

constexpr char kGroup[] = "[Recording]";
constexpr char kStatusItem[] = "status";
constexpr char kToggleItem[] = "toggle_recording";

// Set by the manager only: off (stop), ready (start), split (continue in
// the file that "Path" names now). The recorder only reads it, so that a
// stop can never be overwritten.
constexpr double kStatusOff = 0.0;
constexpr double kStatusReady = 1.0;
constexpr double kStatusSplit = 3.0;

} // namespace recording
} // namespace tarvo
