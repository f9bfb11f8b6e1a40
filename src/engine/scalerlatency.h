#pragma once

// How late the time-stretchers let out what they took, measured: see
// tools/scaler-latency.cpp. Engine thread safe: looks up tables only.
namespace scalerlatency {

// Source frames Rubber Band's real-time stretcher, unpadded, lets a click
// out behind the line of its speed (input per output frame), at a
// 2048-frame window. Read along the ratio of speed to pitch scale, which
// the lag follows, and between pitch scales on the same side of 1 and 2,
// where it jumps. Speed and pitch scale beyond the table take its edge.
double rubberBandFrames(double speed, double pitchScale);

// The same behind the end of the window it analyses next, less what it
// holds made (x speed): a figure that holds after a change of speed.
double rubberBandStateFrames(double speed, double pitchScale);

// The same for SoundTouch at a tempo, in milliseconds.
double soundTouchMs(double tempo);

} // namespace scalerlatency
