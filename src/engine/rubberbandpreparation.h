#pragma once

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cstddef>
#include <vector>

// How every deck's Rubber Band stretcher starts, shared with the tool that
// measures its lags (tools/scaler-latency.cpp), so that the measured
// figures hold for what the deck plays through: the library keeps its
// resamplers' state across a reset, and that state moves what comes out.
//
// Its buffers are grown for slow play (a quarter of the speed covers a
// 44.1 kHz track on a 96 kHz mixer at half speed) and for pitch scales
// between 1/2 and 2, which need the resamplers; they build their filter
// tables for a ratio while they process, and keep two, so they are run
// over ratios of both ends and of fine steps in between, so that later
// pitch changes find room. Then reset, at speed and pitch scale 1.
// Allocates.
inline void prepareRubberBandStretcher(
        RubberBand::RubberBandStretcher* pStretcher, int channels, std::size_t maxProcessFrames) {
    pStretcher->setMaxProcessSize(maxProcessFrames);
    pStretcher->setTimeRatio(4.0);
    pStretcher->setPitchScale(0.5);
    pStretcher->setPitchScale(2.0);
    std::vector<std::vector<float>> silence(
            static_cast<std::size_t>(channels), std::vector<float>(maxProcessFrames, 0.0f));
    std::vector<float*> buffers;
    for (std::vector<float>& channel : silence) {
        buffers.push_back(channel.data());
    }
    for (const double pitchScale : {0.5, 0.613, 0.7777, 0.9973, 1.0031, 1.3313, 1.6181, 2.0}) {
        for (int round = 0; round < 2; ++round) {
            pStretcher->setPitchScale(pitchScale);
            pStretcher->process(buffers.data(), maxProcessFrames, false);
            while (pStretcher->available() > 0) {
                pStretcher->retrieve(buffers.data(),
                        std::min<std::size_t>(
                                static_cast<std::size_t>(pStretcher->available()), maxProcessFrames));
            }
            for (std::vector<float>& channel : silence) {
                std::fill(channel.begin(), channel.end(), 0.0f);
            }
        }
    }
    pStretcher->reset();
    pStretcher->setPitchScale(1.0);
    pStretcher->setTimeRatio(1.0);
}
