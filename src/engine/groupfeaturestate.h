#pragma once

// What is known of one channel's audio in the current callback; handed to
// the effects together with the channel's buffer.
struct GroupFeatureState {
    bool beatLengthValid = false;
    double beatLengthSeconds = 0.0;
    bool beatFractionValid = false;
    // 0 on the beat, rising towards 1 just before the next one.
    double beatFraction = 0.0;
    bool gainValid = false;
    double gain = 1.0;
};
