#pragma once

// The most samples (two per stereo frame) that one engine callback passes,
// and the size of every mixer and channel buffer.
constexpr int MAX_BUFFER_LEN = 160000;

// "[Master]" "keylock_engine" while the settings hold none: 1, Rubber
// Band (0 is SoundTouch). The engine plays and the sound page shows it.
constexpr int kDefaultKeylockEngine = 1;
