#pragma once

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

// How every deck's Rubber Band stretcher starts, shared with the tool that
// measures its lags (tools/scaler-latency.cpp), so that the measured
// figures hold for what the deck plays through: the library keeps its
// resamplers' state across a reset, and that state moves what comes out.
//
// Its buffers are grown for slow play (a quarter of the speed covers a
// 44.1 kHz track on a 96 kHz mixer at half speed) and for pitch scales
// from 1/2 to 2^1.5 (the top of the measured lags), which need the
// resamplers; they build their filter tables for a ratio while they
// process, and keep two, so they are run over ratios of both ends and of
// fine steps in between, so that later pitch changes find room. Each
// table's buffer is at least as long as the one it follows, so a ratio
// after the top gives both the room of the top. Then reset, at speed and
// pitch scale 1.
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
    for (const double pitchScale :
            {0.5, 0.613, 0.7777, 0.9973, 1.0031, 1.3313, 1.6181, 2.0, 2.8284271247461903, 1.5}) {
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

// The pitch scale every deck hands the library, on a grid of 1/65,536. A
// resampler works on the nearest fraction to its ratio (the inverse of the
// pitch scale) with a denominator of up to 192,000, and reserves room for
// its numerator's worth of phases while it processes: for a ratio taken as
// it comes that is up to 192,000, past the 88,200 or more it reserves when
// made, and so an allocation in the callback. On this grid the numerator
// is at most 65,536. It rounds by at most 0.06 cent from a pitch scale of
// 1/4 up.
// The library plays a pitch scale just below 2 as it plays 2 and above
// (from 2 - 1/1024 at a 2048-frame window, from 2 - 1/2048 at 4096), and
// its lags jump there; such a pitch scale is handed as 2 (at most 0.9 cent
// higher), where they were measured.
inline double rubberBandPitchScale(double pitchScale) {
    constexpr double kSteps = 65536.0;
    const double onGrid = std::max(1.0, std::round(pitchScale * kSteps)) / kSteps;
    return onGrid > 2.0 - 1.0 / 1024 && onGrid < 2.0 ? 2.0 : onGrid;
}
