#pragma once

// The most samples (two per stereo frame) that one engine callback passes,
// and the size of every mixer and channel buffer.
constexpr int MAX_BUFFER_LEN = 160000;
